// SPDX-License-Identifier: MIT
// The journal folder: the records of the changes that span several files
// while they are made, and of the changes that await confirmation with the
// old versions that they keep (record.h). It must live where the files'
// own file systems are durable, not on a RAM disk, since a record lost in
// a power cut is a half-made change: /etc/brelconfig-journal (the build's
// BRELCONFIG_JOURNAL_DIR) unless --journal DIR or the environment's
// BRELCONFIG_JOURNAL names another.
//
// Its records hold a command that root runs later, at boot too: the folder
// and every record in it must be its caller's own, writable by no one else,
// or they are refused and nothing in them is run; the folder is made
// private to its owner (0700). Every change takes the folder's lock,
// exclusive, for its whole run, so that one change runs at a time and a
// recovery never meets a live one; readers of the records take it shared.
#ifndef BRELCONFIG_TOOL_JOURNAL_FOLDER_H
#define BRELCONFIG_TOOL_JOURNAL_FOLDER_H

#include "printable.h"

class journal_folder {
public:
    journal_folder() noexcept = default;
    journal_folder(const journal_folder &) = delete;
    journal_folder &operator=(const journal_folder &) = delete;
    ~journal_folder();

    // Opens the folder that option (--journal, or null) names, making it
    // when make says so: 0, or the exit status after one line on standard
    // error. A folder that does not exist is none (present() is false); so,
    // where optional, is one that is another user's or that its caller may
    // not enter: a change that needs no record goes on without one, as a
    // user's own file beside root's records does.
    int open(const char *option, bool make, bool optional = false) noexcept;
    bool present() const noexcept { return fd_ >= 0; }

    // Waits for the folder's lock, exclusive or shared: 0, or the exit
    // status after the message.
    int lock(bool exclusive) noexcept;
    void unlock() noexcept;

    // Whether the folder, which did not exist at open, exists by now: a
    // batch may have made it since.
    bool appeared() const noexcept;

    int fd() const noexcept { return fd_; }
    int lock_fd() const noexcept { return lock_fd_; } // -1 while not locked
    const char *path() const noexcept { return path_; }
    const char *shown() const noexcept { return shown_.c_str(); }

private:
    int fd_ = -1;      // for the records, by name
    int lock_fd_ = -1; // a description of its own, locked: a waiter leaves it behind
    const char *path_ = nullptr;
    bool missing_ = false;
    printable shown_;
};

// Whether a record or the folder (from fstat) may be trusted: its caller's
// own, writable by no one else. 0, or the not-permitted status after one
// line on standard error naming it as shown.
int refuse_unsafe(const char *shown, unsigned uid, unsigned mode) noexcept;

#endif
