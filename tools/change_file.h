// What set, unset and merge share: one commit of a list of changes to a
// file, which lands whole or not at all. The file must load first; the new
// text is made by the editor, loaded through the library with the parser
// in use and must give exactly the old store with the changes, then
// replaces the file (commit_file). Changes that leave the store as it was
// write nothing.
#ifndef BRELCONFIG_TOOL_CHANGE_FILE_H
#define BRELCONFIG_TOOL_CHANGE_FILE_H

#include "edit.h"
#include "usage_error.h"

#include <cstddef>

// Exit statuses of the changing commands, within the tool's table.
namespace change_exit {
constexpr int done = 0;
constexpr int not_found = 1;   // unset of a key that does not exist
constexpr int not_loaded = 2;  // FILE or CHANGES does not load, or the change cannot be written
constexpr int usage = 64;
constexpr int not_written = 74;
} // namespace change_exit


struct change_request {
    const char *program;
    const char *operand; // FILE as given
    // Texts NUL-terminated at their ends (they are looked up in the library).
    const change *changes;
    std::size_t count;
    bool creates; // a FILE that does not exist is made (set, merge)
    bool report;  // print "changed" or "unchanged"
};

// Makes the changes, with messages on standard error; the exit status.
int change_file(const change_request &request) noexcept;

// The options of a changing command (--report, "--") from argv; 0 with
// *first at the first operand, or the usage status.
int read_change_options(int argc, char **argv, bool &report, int &first,
                        usage_error_function usage_error) noexcept;

// A command that changes FILE by groups of operands after it: set's
// SECTION KEY VALUE, unset's SECTION KEY. The lines are its usage errors.
struct grouped_changes {
    bool remove;                    // groups of SECTION KEY, removed; else SECTION KEY VALUE, set
    const char *too_few;            // fewer operands than FILE and one group
    const char *not_whole_groups;   // operands left over after the last group
    const char *not_standard_input; // FILE is "-"
};

// Reads the options (as read_change_options), then FILE and the groups,
// refuses repeats and makes the changes (change_file; a set may create
// FILE); the exit status.
int change_by_groups(int argc, char **argv, const grouped_changes &command,
                     usage_error_function usage_error) noexcept;

#endif
