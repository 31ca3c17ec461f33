// SPDX-License-Identifier: MIT
// remove-section [--report] [--changed-sections] FILE SECTION...: each
// SECTION's header and lines, in one commit.
#include "commands.h"

#include "change_options.h"

int run_remove_section(int argc, char **argv) noexcept
{
    // One operand each: none are left over.
    static constexpr grouped_changes command{.mode = change_mode::remove_sections,
                                             .name = "remove-section",
                                             .group = "SECTION",
                                             .not_grouped = nullptr};
    return change_by_groups(argc, argv, command);
}
