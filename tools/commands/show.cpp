// SPDX-License-Identifier: MIT
// show FILE [SECTION]: the store, or one section, in the file syntax.
#include "commands.h"

#include "name_options.h"

int run_show(int argc, char **argv) noexcept
{
    return print_by_operands(argc, argv, "show", names_view::entries);
}
