// SPDX-License-Identifier: MIT
// A row of main's command table: the command's name and what runs it, with
// the arguments after the name.
#ifndef BRELCONFIG_TOOL_COMMAND_H
#define BRELCONFIG_TOOL_COMMAND_H

struct command {
    const char *name;
    int (*run)(int argc, char **argv) noexcept;
};

#endif
