// SPDX-License-Identifier: MIT
// unset [--report] [--changed-sections] [--schema SCHEMA [--strict]] FILE
//       SECTION KEY [SECTION KEY]...
#include "commands.h"

#include "change_options.h"

namespace {

constexpr grouped_changes unset_command{.mode = change_mode::remove,
                                         .name = "unset",
                                         .group = "SECTION KEY",
                                         .not_grouped = "unset takes SECTION KEY in pairs"};

} // namespace

int read_unset(int argc, char **argv, read_change &out) noexcept
{
    return read_by_groups(argc, argv, unset_command, out);
}

int run_unset(int argc, char **argv) noexcept
{
    return run_change(argc, argv, read_unset);
}
