// SPDX-License-Identifier: MIT
// The names that every message of the tool starts with or shows.
#ifndef BRELCONFIG_TOOL_PROGRAM_H
#define BRELCONFIG_TOOL_PROGRAM_H

// "PROGRAM: ..." on standard error.
inline constexpr const char program[] = "brelconfig";

// FILE "-" as messages name it.
inline constexpr const char stdin_name[] = "(standard input)";

#endif
