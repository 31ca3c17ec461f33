// SPDX-License-Identifier: MIT
// What the tool says when no one is there to read it (a rollback by the
// waiter or by recover, and what its reload command prints): syslog(3)'s
// lines, "<PRIORITY>brelconfig[PID]: text", sent as datagrams to /dev/log,
// or to the socket that BRELCONFIG_SYSLOG names (a system whose logger
// listens elsewhere; the tests). Without a logger, the lines are lost.
#ifndef BRELCONFIG_TOOL_SYSTEM_LOG_H
#define BRELCONFIG_TOOL_SYSTEM_LOG_H

// priority as syslog(3)'s LOG_NOTICE or LOG_ERR; text as printf formats it,
// made printable by the caller.
[[gnu::format(printf, 2, 3)]] void log_line(int priority, const char *format, ...) noexcept;

#endif
