// merge [--report] [--changed-sections] [--schema SCHEMA [--strict]]
//       [--keep | --replace] FILE CHANGES: the entries of CHANGES, a file in
// the file syntax (or "-" for standard input), set in FILE in one commit.
#include "commands.h"

#include "change_options.h"
#include "diagnose.h"
#include "exit_status.h"
#include "heap.h"
#include "listing.h"
#include "load_operand.h"
#include "message.h"
#include "usage.h"

#include <cerrno>
#include <cstring>

// Turns each entry of CHANGES into a change and hands them all to change_file as one request
// against FILE. Options and operands are checked before a file is loaded, and the schema is taken
// into the request last, just before the change. The request points into the array of changes and
// the loaded file's handle, so these locals have to live until change_file returns.
int run_merge(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    change_options given;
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
    // Only FILE is refused as "-", since it is the one to be changed; CHANGES is just read.
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("merge cannot change standard input");
    }
    // CHANGES loads whole, as any file, before anything is done.
    loaded_file file;
    listing names;
    // The order matters: list_names works on the path and handle that load_operand fills in, and
    // || skips it when the load failed.
    if (!load_operand(operands[1], file) ||
        list_names(file.path, file.shown, file.handle.get(), parser_has_diagnostics(), names) !=
            listing_status::complete) {
        return exit_status::not_loaded;
    }
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    // One more than the count, so that a CHANGES without entries asks for room for one change, not
    // for none.
    if (!reserve(changes, capacity, names.count + 1)) {
        say_errno(file.shown, ENOMEM);
        return exit_status::not_written;
    }
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &n = names.names[i];
        changes[i] = {n.section, n.key, n.value, false, n.line};
    }
    // At most one of the two flags is set here, so the order of the tests does not matter; with
    // neither, the mode is set.
    const change_mode mode = given.keep      ? change_mode::keep
                            : given.replace ? change_mode::replace
                                            : change_mode::set;
    change_request request{operands[0], changes.get(), names.count, mode, true, given.report,
                           given.changed_sections, file.handle.get()};
    request.origin = {file.shown, true};
    schema rules;
    if (const int status = take_schema(given, rules, request); status != 0) {
        return status;
    }
    return change_file(request);
}
