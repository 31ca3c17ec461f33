// SPDX-License-Identifier: MIT
// rename-section [--report] [--changed-sections] FILE OLD NEW: every header
// of OLD, in one commit.
#include "commands.h"

#include "change_options.h"

int run_rename_section(int argc, char **argv) noexcept
{
    static constexpr grouped_changes command{.mode = change_mode::rename_section,
                                             .name = "rename-section",
                                             .group = "OLD NEW",
                                             .not_grouped = nullptr}; // one group or more
    return change_by_groups(argc, argv, command);
}
