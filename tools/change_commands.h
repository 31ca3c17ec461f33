// The commands that change a file: set, unset and merge, one file each.
#ifndef BRELCONFIG_TOOL_CHANGE_COMMANDS_H
#define BRELCONFIG_TOOL_CHANGE_COMMANDS_H

#include "change_file.h"

// argc and argv: the command's arguments after its name. Each returns the
// exit status.
int run_set(int argc, char **argv, usage_error_function usage_error) noexcept;
int run_unset(int argc, char **argv, usage_error_function usage_error) noexcept;
int run_merge(int argc, char **argv, usage_error_function usage_error) noexcept;

#endif
