// keys FILE SECTION: the keys of SECTION, one a line, in file order.
#include "commands.h"

#include "names.h"
#include "option_reader.h"
#include "usage.h"

int run_keys(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    if (const int status = read_no_options(options); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("keys", "FILE SECTION", count, 2, operands);
    }
    return print_names(operands[0], operands[1], nullptr);
}
