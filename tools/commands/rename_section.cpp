// SPDX-License-Identifier: MIT
// rename-section [--report] [--changed-sections] FILE OLD NEW: every header
// of OLD, in one commit.
#include "commands.h"

#include "change_options.h"

namespace {

constexpr grouped_changes rename_section_command{.mode = change_mode::rename_section,
                                         .name = "rename-section",
                                         .group = "OLD NEW",
                                         .not_grouped = nullptr}; // one group or more

} // namespace

int read_rename_section(int argc, char **argv, read_change &out) noexcept
{
    return read_by_groups(argc, argv, rename_section_command, out);
}

int run_rename_section(int argc, char **argv) noexcept
{
    return run_change(argc, argv, read_rename_section);
}
