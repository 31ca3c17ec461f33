// SPDX-License-Identifier: MIT
// sections FILE [PATTERN]: the sections that hold keys, one a line, in the
// order of their first entry; with PATTERN, those that it matches.
#include "commands.h"

#include "name_options.h"

int run_sections(int argc, char **argv) noexcept
{
    return print_by_operands(argc, argv, "sections", names_view::sections);
}
