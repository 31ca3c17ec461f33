// SPDX-License-Identifier: MIT
// The usage and help of gen-c (see ../README.md).
#ifndef BRELCONFIG_TOOL_BUILD_USAGE_H
#define BRELCONFIG_TOOL_BUILD_USAGE_H

inline constexpr char build_usage[] = "       brelconfig gen-c SCHEMA NAME\n";

inline constexpr char build_help[] =
    "  gen-c SCHEMA NAME     print NAME.h for a C daemon: a struct with a typed\n"
    "                        member for each key of SCHEMA, and NAME_load, which\n"
    "                        fills it from a FILE that passes check --schema\n";

#endif
