// SPDX-License-Identifier: MIT
// What show, sections and keys share of their arguments: --json, FILE, and
// a SECTION or PATTERN after it (keys' is required).
#ifndef BRELCONFIG_TOOL_NAME_OPTIONS_H
#define BRELCONFIG_TOOL_NAME_OPTIONS_H

#include "print_names.h"

// Reads the arguments of the command called name and prints what view asks
// for (print_names.h); the exit status.
int print_by_operands(int argc, char **argv, const char *name, names_view view) noexcept;

#endif
