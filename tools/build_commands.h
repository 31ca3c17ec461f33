// The rows of main's command table that only some builds have, from the
// file that the build picks: build_commands_with_generator.cpp (gen-c) or
// build_commands_without_generator.cpp (the device's tool, where gen-c says
// that it is not built).
#ifndef BRELCONFIG_TOOL_BUILD_COMMANDS_H
#define BRELCONFIG_TOOL_BUILD_COMMANDS_H

#include <span>
#include <string_view>

struct command {
    std::string_view name;
    int (*run)(int argc, char **argv) noexcept;
};

extern const std::span<const command> build_commands;

#endif
