// merge FILE CHANGES: every entry of CHANGES, a file in the file syntax (or
// "-" for standard input), set in FILE in one commit.
#include "brelconfig.h"
#include "change_commands.h"
#include "diagnose.h"
#include "listing.h"
#include "load_operand.h"
#include "printable.h"
#include "stdin_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

// Turns the entries of CHANGES into one array of changes and hands it to change_file in a single
// call. Every failure before that call returns with FILE untouched.
int run_merge(int argc, char **argv, usage_error_function usage_error) noexcept
{
    constexpr const char *program = "brelconfig";
    bool report = false;
    int first = 0;
    if (const int status = read_change_options(argc, argv, report, first, usage_error); status != 0) {
        return status;
    }
    const int count = argc - first;
    char **const operands = argv + first;
    if (count != 2) {
        return count < 2 ? usage_error("merge needs FILE CHANGES")
                         : usage_error("unexpected operand '%s'", printable(operands[2]).c_str());
    }
    // Only CHANGES may be "-", since FILE has to be written back.
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("merge cannot change standard input");
    }
    // CHANGES loads whole, as any file, before anything is done.
    loaded_file file;
    if (!load_operand(program, operands[1], file)) {
        return change_exit::not_loaded;
    }
    // For "-" or a pipe, path is the copy that gets read, while shown remains the name the user
    // knows.
    const char *const path = file.path;
    const char *const shown = file.shown;
    config_t *const handle = file.handle.get();
    listing names;
    const listing_status status = read_listing(path, handle, false, names);
    if (status != listing_status::complete) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown,
                     status == listing_status::out_of_memory ? std::strerror(ENOMEM)
                                                             : "changed while it was read");
        return change_exit::not_loaded;
    }
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    // The extra element keeps the request above zero, so a CHANGES without entries still gets an
    // array.
    if (!reserve(changes, capacity, names.count + 1)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(ENOMEM));
        return change_exit::not_written;
    }
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &n = names.names[i];
        // Entries keep the listing's order, one change each, with nothing merged or dropped here.
        changes[i] = {n.section, n.key, n.value, false};
    }
    // Passes names.count, not the capacity, so the spare element is never taken for a change.
    return change_file({program, operands[0], changes.get(), names.count, true, report});
}
