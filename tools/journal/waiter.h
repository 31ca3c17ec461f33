// SPDX-License-Identifier: MIT
// The waiter of a change that awaits confirmation: the deadline must hold
// after its caller has gone (a CGI answers its request and ends), so a
// process is left behind that waits for it. It is detached: a session of
// its own and never a terminal, its standard streams on /dev/null, every
// other descriptor of its caller's closed (a web server's connection, the
// files' locks), holding only the journal folder and the record, whose
// lock tells a recovery that the change is still waited for. At the
// deadline it takes the folder's lock, and unless the change was confirmed
// or rolled back first, rolls it back and runs its reload command, all
// into the system log; it leaves at once when the record stops pending.
#ifndef BRELCONFIG_TOOL_WAITER_H
#define BRELCONFIG_TOOL_WAITER_H

#include "journal_folder.h"
#include "record.h"

// Leaves the waiter of r, pending, its record open at r.fd: 0, or errno
// when none could be started.
int start_waiter(const journal_folder &folder, journal_record &r) noexcept;

#endif
