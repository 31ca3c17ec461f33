// merge FILE CHANGES: every entry of CHANGES, a file in the file syntax (or
// "-" for standard input), set in FILE in one commit.
#include "brelconfig.h"
#include "change_commands.h"
#include "diagnose.h"
#include "listing.h"
#include "printable.h"
#include "stdin_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};

} // namespace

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
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("merge cannot change standard input");
    }
    // CHANGES loads whole, as any file, before anything is done.
    stdin_file copy;
    const char *path = operands[1];
    const printable shown_name(path);
    const char *shown = shown_name.c_str();
    if (std::strcmp(path, "-") == 0) {
        shown = "(standard input)";
        if (const int error = copy.copy_from(STDIN_FILENO); error != 0) {
            std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(error));
            return change_exit::not_loaded;
        }
        path = copy.path();
    }
    errno = 0;
    const std::unique_ptr<config_t, close_deleter> handle(config_open(path));
    if (!handle) {
        explain_load_failure(stderr, program, path, shown, errno);
        return change_exit::not_loaded;
    }
    listing names;
    const listing_status status = read_listing(path, handle.get(), false, names);
    if (status != listing_status::complete) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown,
                     status == listing_status::out_of_memory ? std::strerror(ENOMEM)
                                                             : "changed while it was read");
        return change_exit::not_loaded;
    }
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, names.count + 1)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(ENOMEM));
        return change_exit::not_written;
    }
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &n = names.names[i];
        changes[i] = {n.section, n.key, n.value, false};
    }
    return change_file({program, operands[0], changes.get(), names.count, true, report});
}
