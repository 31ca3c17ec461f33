// sections FILE [PATTERN]: the sections that hold keys, one a line, in the
// order of their first entry; with PATTERN, those that it matches.
#include "commands.h"

#include "names.h"
#include "option_reader.h"
#include "usage.h"

int run_sections(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    if (const int status = read_no_options(options); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1 || count > 2) {
        return operand_error("sections", "FILE", count, 2, operands);
    }
    return print_names(operands[0], nullptr, count == 2 ? operands[1] : nullptr);
}
