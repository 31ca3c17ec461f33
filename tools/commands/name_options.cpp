// SPDX-License-Identifier: MIT
#include "name_options.h"

#include "option_reader.h"
#include "usage.h"

int print_by_operands(int argc, char **argv, const char *name, names_view view) noexcept
{
    option_reader options(argc, argv);
    bool json = false;
    if (const int status = read_json_option(options, json); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    // Only the keys view needs a second operand: with a count of 1, "keys FILE" is refused below,
    // while show and sections go on.
    const int least = view == names_view::keys ? 2 : 1;
    if (count < least || count > 2) {
        const char *const needed = view == names_view::keys ? "FILE SECTION" : "FILE";
        return operand_error(name, needed, count, 2, operands);
    }
    // operands[1] is read only when the count is 2; otherwise null is passed, which the check
    // above rules out for keys.
    return print_names(operands[0], view, count == 2 ? operands[1] : nullptr, json);
}
