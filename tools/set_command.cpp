// set FILE SECTION KEY VALUE [SECTION KEY VALUE]...
#include "change_commands.h"

#include <cstring>

// Packs each three operands into a change and hands them all to change_file as one request, so
// that either every change is written or none is.
int run_set(int argc, char **argv, usage_error_function usage_error) noexcept
{
    bool report = false;
    int first = 0;
    if (const int status = read_change_options(argc, argv, report, first, usage_error); status != 0) {
        return status;
    }
    const int count = argc - first;
    char **const operands = argv + first;
    if (count < 4) {
        return usage_error("set needs FILE SECTION KEY VALUE");
    }
    // FILE is counted too: two changes make 7 operands, and the 6 after FILE divide by 3.
    if ((count - 1) % 3 != 0) {
        return usage_error("set takes SECTION KEY VALUE in threes");
    }
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("set cannot change standard input");
    }
    const std::size_t changes_count = static_cast<std::size_t>(count - 1) / 3;
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, changes_count)) {
        return change_exit::not_written;
    }
    for (std::size_t i = 0; i < changes_count; ++i) {
        // The 1 skips FILE, so the second change (i = 1) starts at operands[4].
        char **const at = operands + 1 + 3 * i;
        changes[i] = {at[0], at[1], at[2], false};
    }
    if (const int status = refuse_repeats(changes.get(), changes_count, usage_error); status != 0) {
        return status;
    }
    // The true lets change_file create a FILE that does not exist yet.
    return change_file({"brelconfig", operands[0], changes.get(), changes_count, true, report});
}
