// SPDX-License-Identifier: MIT
// The record of one change in the journal folder (journal_folder.h): a file
// named ID.STATE, ID sixteen hex digits, renamed from state to state, each
// rename a step that survives a power cut once the folder is synced:
//
//   prepare      written before any new file: the files are untouched, and
//                a recovery removes the new files (and kept old versions)
//                that it names, and then the record
//   commit       the change is committed: a recovery renames each new file
//                still there over its file (and rolls a change that awaits
//                confirmation back at once: its waiter never started)
//   pending      made, and awaiting `confirm ID` before its deadline: the
//                old version of each file is kept beside it
//   rollback     being rolled back: a recovery renames each old version
//                still there over its file
//   confirmed    confirmed: its old versions are removed
//   rolled-back  rolled back
//
// The last two stay, so that a late confirm can say what became of the
// change, until the next change that awaits confirmation. Beside each file
// FILE, in its own folder, .FILE.brelconfig-ID is the new version and
// .FILE.brelconfig-ID-old the old one. The text is a series of strings,
// each ended by a NUL (tr '\0' '\n' shows them a line each), each a letter
// and what it tells:
//
//   brelconfig-journal 1
//   FPATH         each file, in the order they were locked
//   CINDEX        written at the commit: each file that changes, by its place
//                 among the F strings (MINDEX: one that did not exist)
//   SSECTION      that file's sections whose entries change
//   WSECONDS DEADLINE  a change that awaits confirmation (deadline.h)
//   RCOMMAND      its reload command
//   ECHECKSUM     FNV-1a of every byte before it, 8 hex digits
//
// No path, section or command holds a NUL, so every byte of them is read
// as written.
#ifndef BRELCONFIG_TOOL_RECORD_H
#define BRELCONFIG_TOOL_RECORD_H

#include "byte_buffer.h"
#include "heap.h"

#include <climits>
#include <cstddef>
#include <string_view>

enum class record_state : unsigned char { prepare, commit, pending, rollback, confirmed, rolled_back };

inline constexpr std::size_t id_size = 16;

struct record_file {
    const char *path;          // its real path
    bool changed;
    bool made;                 // it did not exist before the change
    std::size_t first_section; // its sections, in the record's
    std::size_t section_count;
};

struct journal_record {
    journal_record() noexcept = default;
    journal_record(const journal_record &) = delete;
    journal_record &operator=(const journal_record &) = delete;
    ~journal_record();

    int fd = -1; // the record open, for its lock: a waiter holds it
    char id[id_size + 1] = "";
    record_state state = record_state::prepare;
    byte_buffer text; // NUL-terminated in place: the fields point into it
    malloc_ptr<record_file[]> files;
    std::size_t file_count = 0;
    malloc_ptr<const char *[]> sections;
    const char *reload = nullptr; // null: none
    bool confirm = false;
    unsigned long within = 0;     // its seconds
    long long deadline = 0;
    bool complete = false;        // it ends as a record does, its checksum right
    bool reload_due = false;      // rolled back: its reload command is to run,
    bool asked = false;           // in the foreground, for its caller
};

// The name of the record of id in state, into out.
void record_name(const char *id, record_state state, char (&out)[32]) noexcept;

// Whether name is a record's: then id and state are set.
bool read_record_name(const char *name, char (&id)[id_size + 1], record_state &state) noexcept;

// The paths beside a record's file of its new version and of its old one.
bool new_version_path(const char *path, const char *id, char (&out)[PATH_MAX]) noexcept;
bool old_version_path(const char *path, const char *id, char (&out)[PATH_MAX]) noexcept;

// The first string of a record's text.
void begin_record(byte_buffer &out) noexcept;
// A string of a record's text, its letter first.
void add_field(byte_buffer &out, char letter, std::string_view text) noexcept;
// Its end, over what out holds.
void add_end(byte_buffer &out) noexcept;

// Reads record.text (state and id already set) into its fields; complete
// tells whether all of it was there. false when memory ran out.
bool parse_record(journal_record &record) noexcept;

#endif
