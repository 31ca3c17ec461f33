// SPDX-License-Identifier: MIT
// The changes of a command, or of a batch's lines, as one commit. Every
// changing command comes here: the journal folder's lock first, and the
// recovery of what a killed change left, then the files, locked in the
// order of their paths; a file with a change awaiting confirmation is
// refused; then each request is made in turn on the file it names.
//
// One file alone is renamed over as it always was. Several files, or a
// change that awaits confirmation, make a transaction (record.h): the new
// versions are written and synced beside their files, each checked for a
// writer that took no lock, their folders synced; then the record commits
// the change (a rename, and the folder synced), and only after that are
// the new versions renamed over the files: a process killed at any point
// leaves every file old, or a committed record that any recovery finishes.
// A change that awaits confirmation keeps each old version beside its file
// and leaves a waiter (waiter.h) that rolls it back at the deadline.
#ifndef BRELCONFIG_TOOL_COMMIT_CHANGES_H
#define BRELCONFIG_TOOL_COMMIT_CHANGES_H

#include "change_file.h"

#include <cstddef>

struct commit_options {
    const char *journal = nullptr; // --journal DIR, or null
    const char *reload = nullptr;  // --reload COMMAND, or null
    bool confirm = false;          // --confirm-within SECONDS
    unsigned long within = 0;
    bool report = false;           // --report
    bool changed_sections = false; // --changed-sections
    bool batch = false;            // each file's lines: "changed FILE", "FILE SECTION"
    // --json: the requests' refusals go to it as findings (each request
    // names it too), and what changed is one document on standard output.
    findings_json *json = nullptr;
};

// Makes the requests (each a file's, as change_file takes them; several may
// name one file, in any spelling) as one commit, with messages on standard
// error: change_file's statuses, and pending when a file has a change that
// awaits confirmation, changed_unreported when the reload command fails.
// A change that awaits confirmation prints its ID first. With json, what
// changed is {"changed":B,"sections":[...]} (write_change_json), or for a
// batch {"files":[...]}, each file's object with its "file", led by the
// change's "id" where it awaits confirmation.
int commit_changes(const change_request *requests, std::size_t count,
                   const commit_options &options) noexcept;

#endif
