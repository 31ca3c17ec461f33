// SPDX-License-Identifier: MIT
// The one shape of the tool's messages about a file: "PROGRAM: FILE: what",
// one line on standard error. FILE is the name as messages show it
// (printable.h), and so must be every name or value in what.
#ifndef BRELCONFIG_TOOL_MESSAGE_H
#define BRELCONFIG_TOOL_MESSAGE_H

// "PROGRAM: SHOWN: " and the formatted line.
[[gnu::format(printf, 2, 3)]] void say(const char *shown, const char *format, ...) noexcept;

// "PROGRAM: SHOWN: " and the system's reason for error.
void say_errno(const char *shown, int error) noexcept;

#endif
