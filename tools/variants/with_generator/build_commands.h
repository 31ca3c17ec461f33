// SPDX-License-Identifier: MIT
// The commands of a tool built with the generator (see ../README.md).
#ifndef BRELCONFIG_TOOL_BUILD_COMMANDS_H
#define BRELCONFIG_TOOL_BUILD_COMMANDS_H

#include "command.h"
#include "commands.h"

#include <array>

inline constexpr std::array build_commands{command{"gen-c", run_gen_c}};

#endif
