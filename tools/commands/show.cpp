// show FILE [SECTION]: the store, or one section, in the file syntax.
#include "commands.h"

#include "exit_status.h"
#include "listing.h"
#include "load_operand.h"
#include "option_reader.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "show.h"
#include "usage.h"
#include "message.h"

#include <cstdio>

int run_show(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    if (const int status = read_no_options(options); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1 || count > 2) {
        return operand_error("show", "FILE", count, 2, operands);
    }
    const char *const section = count == 2 ? operands[1] : nullptr;
    loaded_file file;
    listing names;
    if (!load_operand(operands[0], file) || !list_names(file, names)) {
        return exit_status::not_loaded;
    }
    const section_run shown = section != nullptr ? find_section_run(names, section) : whole(names);
    if (section != nullptr && shown.begin == shown.end) {
        return exit_status::not_found;
    }
    if (const listed_name *bad = first_unwritable(shown)) {
        say(file.shown, "key \"%s\" in section \"%s\" cannot be written in the file syntax",
            printable(bad->key).c_str(), printable(bad->section).c_str());
        return exit_status::not_passed;
    }
    show(stdout, shown);
    return finish(exit_status::ok);
}
