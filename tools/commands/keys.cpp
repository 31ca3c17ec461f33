// SPDX-License-Identifier: MIT
// keys FILE SECTION: the keys of SECTION, one a line, in file order.
#include "commands.h"

#include "name_options.h"

int run_keys(int argc, char **argv) noexcept
{
    return print_by_operands(argc, argv, "keys", names_view::keys);
}
