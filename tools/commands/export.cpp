// export [--prefix PREFIX] FILE SECTION: a section's keys as shell
// assignments, for eval.
#include "commands.h"

#include "exit_status.h"
#include "export.h"
#include "listing.h"
#include "load_operand.h"
#include "option_reader.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "usage.h"
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

int run_export(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    const char *prefix = nullptr;
    while (options.next()) {
        const char *text = nullptr;
        if (!options.is("--prefix", "PREFIX", text)) {
            return unknown_option(options.option());
        }
        if (options.failed()) {
            return exit_status::usage;
        }
        if (prefix != nullptr) {
            return given_twice("--prefix");
        }
        if (!valid_prefix(text)) {
            return usage_error("--prefix '%s' is not a shell name", printable(text).c_str());
        }
        prefix = text;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("export", "FILE SECTION", count, 2, operands);
    }
    const std::string_view name_prefix = prefix != nullptr ? prefix : "";
    loaded_file file;
    listing names;
    if (!load_operand(operands[0], file) || !list_names(file, names)) {
        return exit_status::not_loaded;
    }
    const char *const section = operands[1];
    const section_run run = find_section_run(names, section);
    if (run.begin == run.end) {
        return exit_status::not_found;
    }
    const export_check check = check_export_names(run, name_prefix);
    switch (check.problem) {
    case export_problem::none:
        break;
    case export_problem::not_a_name:
        say(file.shown, "key \"%s\" in section \"%s\" makes no shell name: use --prefix",
            printable(check.key->key).c_str(), printable(section).c_str());
        return exit_status::not_passed;
    case export_problem::shell_owned:
        say(file.shown,
            "key \"%s\" in section \"%s\" exports as _, which the shell overwrites: use --prefix",
            printable(check.key->key).c_str(), printable(section).c_str());
        return exit_status::not_passed;
    case export_problem::same_name:
        say(file.shown, "keys \"%s\" and \"%s\" in section \"%s\" both export as %s",
            printable(check.other->key).c_str(), printable(check.key->key).c_str(),
            printable(section).c_str(), check.name.c_str());
        return exit_status::not_passed;
    case export_problem::out_of_memory:
        say_errno(file.shown, ENOMEM);
        return exit_status::not_loaded;
    }
    write_exports(stdout, run, name_prefix);
    return finish(exit_status::ok);
}
