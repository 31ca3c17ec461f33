// What the commands that change a file share of their arguments: the
// --report, --schema and --strict options, and set's and unset's groups of
// operands.
#ifndef BRELCONFIG_TOOL_CHANGE_OPTIONS_H
#define BRELCONFIG_TOOL_CHANGE_OPTIONS_H

#include "change_file.h"
#include "option_reader.h"
#include "schema.h"

struct change_options {
    bool report = false;          // --report
    const char *schema = nullptr; // --schema SCHEMA
    bool strict = false;          // --strict: FILE as a whole must pass SCHEMA
};

// Reads the options of a changing command into out: 0, or the usage status.
int read_change_options(option_reader &options, change_options &out) noexcept;

// Loads the schema that options name into rules and hands it to request:
// 0, or the exit status (a wrong schema).
int take_schema(const change_options &options, schema &rules, change_request &request) noexcept;

// A command that changes FILE by groups of operands after it: set's
// SECTION KEY VALUE, unset's SECTION KEY. The texts are its usage errors.
struct grouped_changes {
    const char *name;               // the command, as messages name its operands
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
