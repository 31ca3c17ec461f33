// SPDX-License-Identifier: MIT
// The device's tool has no command beyond every build's (see ../README.md).
#ifndef BRELCONFIG_TOOL_BUILD_USAGE_H
#define BRELCONFIG_TOOL_BUILD_USAGE_H

inline constexpr char build_usage[] = "";
inline constexpr char build_help[] = "";

#endif
