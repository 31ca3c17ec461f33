// SPDX-License-Identifier: MIT
// The usage and help of gen-c (see ../README.md).
#ifndef BRELCONFIG_TOOL_BUILD_USAGE_H
#define BRELCONFIG_TOOL_BUILD_USAGE_H

// Gives the text for gen-c as two constants, whose names the variant without the generator defines
// as empty strings, so both must stay defined.
inline constexpr char build_usage[] = "       brelconfig gen-c [--schema-name TEXT] SCHEMA NAME\n";

// The literals join into one string, so each line needs its own newline; descriptions start after
// 24 columns.
inline constexpr char build_help[] =
    "  gen-c SCHEMA NAME     print NAME.h for a C daemon: a struct with a typed\n"
    "                        member for each key of SCHEMA, an array for each\n"
    "                        pattern, and NAME_load, which fills it from a FILE\n"
    "                        that passes check --schema; its messages name the\n"
    "                        schema by its file name, or --schema-name TEXT\n";

#endif
