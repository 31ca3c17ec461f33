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
#include "edit.h"
#include "findings_json.h"
#include "judge_changes.h"
#include "schema.h"

#include <cstddef>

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

#endif
