// SPDX-License-Identifier: MIT
// What the commands that change a file share: one commit of a list of
// changes to a file, which lands whole or not at all. The file must load
// first; the changes are made to its store's entries (which entries change,
// and how), then to its text by the editor; the new text, loaded through
// the library with the parser in use, must give exactly the old store with
// those changes, and then replaces the file (commit_file). Changes that
// leave the store as it was write nothing.
#ifndef BRELCONFIG_TOOL_CHANGE_FILE_H
#define BRELCONFIG_TOOL_CHANGE_FILE_H

#include "brelconfig.h"
#include "commit_file.h"
#include "edit.h"
#include "findings_json.h"
#include "handle.h"
#include "judge_changes.h"
#include "schema.h"

#include <cstddef>
#include <cstdio>

enum class change_mode {
    set,             // set each change's key to its value (set, merge)
    remove,          // remove each change's key; all must exist (unset)
    keep,            // set only the keys that the file lacks (merge --keep)
    replace,         // set each change, and remove every other key of the
                     // sections that they name (merge --replace)
    remove_sections, // remove each change's section, lines and all; all
                     // must exist (remove-section)
    rename_section,  // rename the one change's section to its key
                     // (rename-section OLD NEW: section OLD, key NEW)
};

struct change_request {
    const char *operand; // FILE as given
    // Texts NUL-terminated at their ends (they are looked up in the library).
    const change *changes;
    std::size_t count;
    change_mode mode;
    bool creates;          // a FILE that does not exist is made (set, merge)
    bool report;           // print "changed" or "unchanged"
    bool changed_sections; // print each section whose entries changed
    // For replace: the store that changes were listed from, which holds
    // every key that a section named keeps.
    const config_t *replacing = nullptr;
    // With a schema, the changes must pass it (judge_changes.h) before
    // anything is written, and with whole, the rest of FILE too.
    const schema *rules = nullptr;
    bool whole = false;
    change_origin origin = {};
    // FILE as messages name it; null: the operand (a batch names its line).
    const char *shown = nullptr;
    // For remove and remove_sections: what does not exist (a key, a
    // section, the file) is left out, rather than refusing the change.
    bool if_exists = false;
    // With json, what refuses the changes (exit 3) is its findings, and a
    // change made or not made is {"changed":...,"sections":[...]} on
    // standard output, for --report and --changed-sections.
    findings_json *json = nullptr;
};

// Makes the changes, with messages on standard error (with json, the
// refusals as findings); the exit status:
// ok, not_found (a key or section to remove, or the section to rename,
// does not exist), not_loaded (FILE does not load), no_input (FILE, or the
// folder of one to make, does not exist), not_passed (a name or value that
// the syntax or the parser in use cannot hold, a section to rename to that
// exists, or changes that do not pass the schema), not_permitted,
// try_again (another writer changed FILE meanwhile, or the lock failed),
// not_written, or changed_unreported (the change is made, but its report or
// its folder's sync failed).
int change_file(const change_request &request) noexcept;

// A name or value that no file can hold (or a section to rename to that none
// can), refused before any file is read: 0, or the exit status after the
// message.
int refuse_unwritable(const change_request &request) noexcept;

// One file changed by a list of requests, each applied to the text that the
// one before left, as one commit: change_file's steps, for a caller that
// commits several files together (a batch). Each step returns 0 or the exit
// status after the message, as change_file does.
class file_change {
public:
    file_change() noexcept = default;
    file_change(const file_change &) = delete;
    file_change &operator=(const file_change &) = delete;

    // Follows operand to its file (commit_file's resolve); shown names it in
    // messages, and a FILE that does not exist is made when creates. With
    // absent_ok, a FILE whose folder does not exist either is absent(), not
    // an error: it is neither locked nor changed, and requests that remove
    // only what exists find nothing there.
    int resolve(const char *operand, const char *shown, bool creates, bool absent_ok) noexcept;
    bool absent() const noexcept { return absent_; }
    // Locks the file and loads it, with lines for a schema's findings; held
    // as file_commit's lock takes it.
    int lock(bool with_lines, const int *held = nullptr, std::size_t count = 0) noexcept;
    // Makes the request's changes to the file as the requests before left
    // it; the text goes to the new file, synced, which must load as intended
    // (a next request reads it there).
    int apply(const change_request &request) noexcept;
    // Whether the requests changed the file's text.
    bool changed() const noexcept;
    // Renames the new file over the old (for one file alone).
    int replace() noexcept;
    // The sections whose entries changed, each once: NUL-terminated names
    // one after another, sections() of them, in the order of the changes.
    const byte_buffer &sections() const noexcept { return sections_; }
    std::size_t section_count() const noexcept { return section_count_; }
    // The message and exit status for a step of commit that failed.
    int not_written() const noexcept;

    file_commit commit;
    const char *shown = nullptr;

    // The file as the requests so far leave it; all empty while there is
    // none.
    struct version {
        byte_buffer text;
        handle_ptr store;
        listing names;
    };

private:
    int lock_failed() noexcept;

    version now_;
    byte_buffer first_; // the old text, once a request changed it
    const char *operand_ = nullptr;
    bool creates_ = false;
    bool absent_ = false;
    bool exists_ = false;    // as the requests so far leave it
    bool edited_ = false;
    byte_buffer sections_;
    std::size_t section_count_ = 0;
};

// One file's change as JSON, on out: {"changed":B,"sections":[...]}, the
// sections only when the text changed, after "id" and "file" members where
// they are not null (brelconfig(1), JSON).
void write_change_json(std::FILE *out, const file_change &f, const char *id, const char *file) noexcept;

// The end of a command that changed a file: standard output flushed, 0, or
// changed_unreported after "SHOWN: changed, but cannot write output" (shown
// null: no file named).
int finish_changed(const char *shown) noexcept;

#endif
