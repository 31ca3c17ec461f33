// unset FILE SECTION KEY [SECTION KEY]...
#include "change_commands.h"

#include <cstring>

// Packs each pair of operands into a change that removes a key and hands them all to change_file
// at once: if one key is absent, none is removed.
int run_unset(int argc, char **argv, usage_error_function usage_error) noexcept
{
    bool report = false;
    int first = 0;
    if (const int status = read_change_options(argc, argv, report, first, usage_error); status != 0) {
        return status;
    }
    const int count = argc - first;
    char **const operands = argv + first;
    if (count < 3) {
        return usage_error("unset needs FILE SECTION KEY");
    }
    if ((count - 1) % 2 != 0) {
        return usage_error("unset takes SECTION KEY in pairs");
    }
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("unset cannot change standard input");
    }
    const std::size_t changes_count = static_cast<std::size_t>(count - 1) / 2;
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, changes_count)) {
        return change_exit::not_written;
    }
    for (std::size_t i = 0; i < changes_count; ++i) {
        // The 1 skips FILE, so the second pair (i = 1) starts at operands[3].
        char **const at = operands + 1 + 2 * i;
        // A removal carries no value; the true is what marks it as one.
        changes[i] = {at[0], at[1], {}, true};
    }
    if (const int status = refuse_repeats(changes.get(), changes_count, usage_error); status != 0) {
        return status;
    }
    // The false makes an absent FILE an error instead of a file to create.
    return change_file({"brelconfig", operands[0], changes.get(), changes_count, false, report});
}
