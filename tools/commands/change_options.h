// SPDX-License-Identifier: MIT
// What the commands that change a file share of their arguments: the
// --report, --changed-sections, --schema and --strict options, merge's
// --keep and --replace, and the groups of operands of set, unset,
// remove-section and rename-section.
#ifndef BRELCONFIG_TOOL_CHANGE_OPTIONS_H
#define BRELCONFIG_TOOL_CHANGE_OPTIONS_H

#include "change_file.h"
#include "option_reader.h"
#include "schema.h"

struct change_options {
    bool report = false;           // --report
    bool changed_sections = false; // --changed-sections
    const char *schema = nullptr;  // --schema SCHEMA
    bool strict = false;           // --strict: FILE as a whole must pass SCHEMA
    bool keep = false;             // --keep, merge's only
    bool replace = false;          // --replace, merge's only
    bool if_exists = false;        // --if-exists, unset's and remove-section's
    bool json = false;             // --json: refusals as findings, the report as JSON
};

// Reads the options of a changing command (of merge, with its modes; of a
// command that removes, with --if-exists) into out: 0, or the usage status.
int read_change_options(option_reader &options, change_options &out, bool merge = false,
                        bool removes = false) noexcept;

// A usage error when FILE is "-" (standard input cannot be changed); else 0.
int refuse_stdin(const char *command, const char *file) noexcept;

// Loads the schema that options name, if any, into request, and makes the
// changes (change_file): the exit status.
int make_changes(const change_options &options, change_request &request) noexcept;

// A command that changes FILE by groups of operands after it: set's
// SECTION KEY VALUE, unset's SECTION KEY, remove-section's SECTION, and
// rename-section's one OLD NEW.
struct grouped_changes {
    change_mode mode;        // set, remove, remove_sections or rename_section
    const char *name;        // the command, for its usage errors
    const char *group;       // one group's operands, as the usage names them
    const char *not_grouped; // the usage error for operands left over
};

// Reads the options, then FILE and the groups, refuses a key named twice
// and makes the changes in one commit (a set may create FILE); the exit
// status.
int change_by_groups(int argc, char **argv, const grouped_changes &command) noexcept;

#endif
