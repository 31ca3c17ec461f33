// SPDX-License-Identifier: MIT
// unset [--report] [--changed-sections] [--schema SCHEMA [--strict]] FILE
//       SECTION KEY [SECTION KEY]...
#include "commands.h"

#include "change_options.h"

int run_unset(int argc, char **argv) noexcept
{
    static constexpr grouped_changes command{.mode = change_mode::remove,
                                             .name = "unset",
                                             .group = "SECTION KEY",
                                             .not_grouped = "unset takes SECTION KEY in pairs"};
    return change_by_groups(argc, argv, command);
}
