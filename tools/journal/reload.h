// SPDX-License-Identifier: MIT
// The reload command of --reload COMMAND: the caller's own shell command,
// run by /bin/sh -c after a change is made and again after it is rolled
// back, so that the services follow the files. It reads the changed files
// and sections on its standard input, "FILE SECTION" a line (FILE the real
// path); nothing from the files reaches its command line.
#ifndef BRELCONFIG_TOOL_RELOAD_H
#define BRELCONFIG_TOOL_RELOAD_H

#include <string_view>

// Runs command with input on its standard input: its exit status (128 + N
// when signal N ended it), or -1 after the message when it could not start.
// In the foreground (log_id null) its output is the caller's; for a
// rollback that no one waits for, each line that it prints and how it
// ended go to the system log, naming the change log_id.
int run_reload(const char *command, std::string_view input, const char *log_id) noexcept;

#endif
