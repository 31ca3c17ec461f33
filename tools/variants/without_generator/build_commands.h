// SPDX-License-Identifier: MIT
// The commands of the device's tool, built without the generator (see
// ../README.md): none beyond every build's.
#ifndef BRELCONFIG_TOOL_BUILD_COMMANDS_H
#define BRELCONFIG_TOOL_BUILD_COMMANDS_H

#include "command.h"

#include <array>

inline constexpr std::array<command, 0> build_commands{};

#endif
