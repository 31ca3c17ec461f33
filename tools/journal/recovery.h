// SPDX-License-Identifier: MIT
// What becomes of the records in the journal folder (record.h): each step
// that takes a change on towards its end, as the change itself takes it and
// as a recovery does for a change whose process died, and the recovery of
// every record, which each changing command runs first and `brelconfig
// recover` runs at boot. Every step may be cut off at any system call and
// taken again: a rename whose source is gone was made. The caller holds
// the folder's lock, exclusive.
#ifndef BRELCONFIG_TOOL_RECOVERY_H
#define BRELCONFIG_TOOL_RECOVERY_H

#include "byte_buffer.h"
#include "heap.h"
#include "journal_folder.h"
#include "record.h"

// Every record in the folder, read and parsed.
struct record_set {
    object_array<journal_record> records;

    // 0, or the exit status after the message: a record that is not its
    // caller's own, or that others may write, refuses the whole set.
    int load(const journal_folder &folder) noexcept;
};

// The message for a record that is not whole (a damaged disk, an edit by
// hand) in a state past prepare, where no one can tell how far its change
// got: the not-loaded status.
int refuse_damaged(const journal_folder &folder, const journal_record &r) noexcept;

// Renames the record to state, the folder synced after: 0, or the status
// after the message (r.state tells whether the rename was made).
int move_record(const journal_folder &folder, journal_record &r, record_state to) noexcept;

// What a step does to each file of a record.
enum class file_step {
    sync,      // their folders synced, so that the names made there last
    forward,   // a committed change: the new version renamed over it
    back,      // a change rolled back: the old version renamed over it
    discard,   // a change never committed: its new and old versions removed
    drop_old,  // a confirmed change: its old version removed
};

// Takes each file of r that the step concerns through it, then (sync,
// forward and back) syncs their folders: 0, or the status after the
// message.
int step_files(const journal_record &r, file_step step) noexcept;

// A change made and not confirmed (commit, pending or rollback): each file
// back to its old version, all of them or, when cut off, none until a
// recovery ends it; then rolled-back, with reload_due set for its command.
int roll_back(const journal_folder &folder, journal_record &r) noexcept;

// Recovers each record that no live process holds: a commit goes forward,
// a prepare away, a pending change whose waiter is gone (killed, or the
// device restarted) back. 0, or the status of the first record that could
// not be recovered; each action goes to the system log.
int recover(const journal_folder &folder, record_set &records, bool loaded = false) noexcept;

// The reload command's input for a record: "FILE SECTION" a line; or with
// list, the files that it changes, one after another, for a message.
void list_files(const journal_record &r, byte_buffer &out, bool list = true) noexcept;

// Runs the reload command of each record rolled back, once the folder's
// lock is let go (a command may change a file itself): logged, or in the
// foreground where its caller asked for the rollback. 0, or the exit status
// of the last that failed in the foreground.
int run_due_reloads(record_set &records) noexcept;

#endif
