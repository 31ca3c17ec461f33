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
    // The record of id, or null.
    journal_record *find(const char *id) noexcept;
};

// The message for a record that is not whole (a damaged disk, an edit by
// hand) in a state past prepare, where no one can tell how far its change
// got: the not-loaded status.
int refuse_damaged(const journal_folder &folder, const journal_record &r) noexcept;

// Renames the record to state, the folder synced after: 0, or the status.
int move_record(const journal_folder &folder, journal_record &r, record_state to) noexcept;

// A record in prepare: its new files and old versions removed, then itself.
void discard(const journal_folder &folder, journal_record &r) noexcept;

// Fsyncs the folder of each file that the record changes, each once: 0, or
// the status after the message.
int sync_folders(const journal_record &r) noexcept;

// A committed record: each new file still there renamed over its file, and
// their folders synced: 0, or the status after the message.
int roll_forward(const journal_record &r) noexcept;

// A change made and not confirmed (commit, pending or rollback): each file
// back to its old version, all of them or, when cut off, none until a
// recovery ends it; then rolled-back, with reload_due set for its command.
int roll_back(const journal_folder &folder, journal_record &r) noexcept;

// A confirmed change: its old versions removed.
void drop_old_versions(const journal_record &r) noexcept;

// Recovers each record that no live process holds, as above: a commit goes
// forward, a prepare away, a pending change whose waiter is gone (killed,
// or the device restarted) back. 0, or the status of the first record that
// could not be recovered; each action goes to the system log.
int recover(const journal_folder &folder, record_set &records) noexcept;
// The same for records loaded already.
int recover_loaded(const journal_folder &folder, record_set &records) noexcept;

// The reload command's input for a record: "FILE SECTION" a line.
void reload_input(const journal_record &r, byte_buffer &out) noexcept;

// Runs the reload command of each record rolled back, once the folder's
// lock is let go (a command may change a file itself): logged, or in the
// foreground where its caller asked for the rollback. 0, or the exit status
// of the last that failed in the foreground.
int run_due_reloads(record_set &records) noexcept;

// brelconfig recover: every record of the journal folder that option names
// recovered, under its lock, and the reload commands of those rolled back
// run after it: 0, or the status of the first that could not be.
int recover_journal(const char *option) noexcept;

// The files of a record, for a message: their paths one after another.
void list_files(const journal_record &r, byte_buffer &out) noexcept;

#endif
