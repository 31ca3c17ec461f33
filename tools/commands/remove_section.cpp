// SPDX-License-Identifier: MIT
// remove-section [--report] [--changed-sections] FILE SECTION...: each
// SECTION's header and lines, in one commit.
#include "commands.h"

#include "change_options.h"

namespace {

// One operand each: none are left over.
constexpr grouped_changes remove_section_command{.mode = change_mode::remove_sections,
                                         .name = "remove-section",
                                         .group = "SECTION",
                                         .not_grouped = nullptr};

} // namespace

int read_remove_section(int argc, char **argv, read_change &out) noexcept
{
    return read_by_groups(argc, argv, remove_section_command, out);
}

int run_remove_section(int argc, char **argv) noexcept
{
    return run_change(argc, argv, read_remove_section);
}
