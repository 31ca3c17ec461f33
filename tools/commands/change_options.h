// What the commands that change a file share of their arguments: the
// --report option, and set's and unset's groups of operands.
#ifndef BRELCONFIG_TOOL_CHANGE_OPTIONS_H
#define BRELCONFIG_TOOL_CHANGE_OPTIONS_H

#include "option_reader.h"

// Reads the options of a changing command (--report) into report: 0, or
// the usage status.
int read_change_options(option_reader &options, bool &report) noexcept;

// A command that changes FILE by groups of operands after it: set's
// SECTION KEY VALUE, unset's SECTION KEY. The texts are its usage errors.
struct grouped_changes {
    bool remove;                    // groups of SECTION KEY, removed; else SECTION KEY VALUE, set
    const char *too_few;            // fewer operands than FILE and one group
    const char *not_whole_groups;   // operands left over after the last group
    const char *not_standard_input; // FILE is "-"
};

// Reads the options, then FILE and the groups, refuses a key named twice
// and makes the changes in one commit (a set may create FILE); the exit
// status.
int change_by_groups(int argc, char **argv, const grouped_changes &command) noexcept;

#endif
