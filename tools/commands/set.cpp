// SPDX-License-Identifier: MIT
// set [--report] [--changed-sections] [--schema SCHEMA [--strict]] FILE
//     SECTION KEY VALUE [SECTION KEY VALUE]...
#include "commands.h"

#include "change_options.h"

namespace {

constexpr grouped_changes set_command{
    .mode = change_mode::set,
    .name = "set",
    .group = "SECTION KEY VALUE",
    .not_grouped = "set takes SECTION KEY VALUE in threes"};

} // namespace

int read_set(int argc, char **argv, read_change &out) noexcept
{
    return read_by_groups(argc, argv, set_command, out);
}

int run_set(int argc, char **argv) noexcept
{
    return run_change(argc, argv, read_set);
}
