// SPDX-License-Identifier: MIT
// set [--report] [--changed-sections] [--schema SCHEMA [--strict]] FILE
//     SECTION KEY VALUE [SECTION KEY VALUE]...
#include "commands.h"

#include "change_options.h"

int run_set(int argc, char **argv) noexcept
{
    static constexpr grouped_changes command{
        .mode = change_mode::set,
        .name = "set",
        .group = "SECTION KEY VALUE",
        .not_grouped = "set takes SECTION KEY VALUE in threes"};
    return change_by_groups(argc, argv, command);
}
