// SPDX-License-Identifier: MIT
// merge [--report] [--changed-sections] [--schema SCHEMA [--strict]]
//       [--keep | --replace] FILE CHANGES: the entries of CHANGES, a file in
// the file syntax (or "-" for standard input), set in FILE in one commit.
#include "commands.h"

#include "change_options.h"
#include "exit_status.h"
#include "heap.h"
#include "listing.h"
#include "load_operand.h"
#include "message.h"
#include "usage.h"

#include <cerrno>

int read_merge(int argc, char **argv, read_change &out) noexcept
{
    option_reader options(argc, argv);
    change_options &given = out.given;
    if (const int status = read_change_options(options, given, true); status != 0) {
        return status;
    }
    if (given.keep && given.replace) {
        return usage_error("--keep and --replace exclude each other");
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("merge", "FILE CHANGES", count, 2, operands);
    }
    if (const int status = refuse_stdin("merge", operands[0]); status != 0) {
        return status;
    }
    // CHANGES loads whole, as any file, before anything is done; any file
    // that can be read once as a stream will do.
    loaded_file &file = out.changes_file;
    listing &names = out.names;
    if (const int status = load_operand(operands[1], file, false, true); status != 0) {
        return status;
    }
    if (const int status = list_names(file, names, true); status != 0) {
        return status;
    }
    malloc_ptr<change[]> &changes = out.changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, names.count + 1)) {
        say_errno(file.shown, ENOMEM);
        return exit_status::not_written;
    }
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &n = names.names[i];
        changes[i] = named_change(n.section, n.key, n.value, false, n.line);
    }
    const change_mode mode = given.keep      ? change_mode::keep
                            : given.replace ? change_mode::replace
                                            : change_mode::set;
    out.request = {operands[0], changes.get(), names.count, mode, true, given.report,
                   given.changed_sections, file.handle.get()};
    out.request.origin = {file.shown, operands[1]};
    return 0;
}

int run_merge(int argc, char **argv) noexcept
{
    return run_change(argc, argv, read_merge);
}
