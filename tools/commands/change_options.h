// SPDX-License-Identifier: MIT
// What the commands that change a file share of their arguments: the
// --report, --changed-sections, --schema, --strict, --confirm-within,
// --reload and --journal options, merge's --keep and --replace, the
// --if-exists of unset and remove-section, and the groups of operands of
// set, unset, remove-section and rename-section; and their reading for a
// batch, whose lines are such commands.
#ifndef BRELCONFIG_TOOL_CHANGE_OPTIONS_H
#define BRELCONFIG_TOOL_CHANGE_OPTIONS_H

#include "change_file.h"
#include "commit_changes.h"
#include "listing.h"
#include "load_operand.h"
#include "option_reader.h"
#include "schema.h"

struct change_options {
    bool report = false;           // --report
    bool changed_sections = false; // --changed-sections
    const char *schema = nullptr;  // --schema SCHEMA
    bool strict = false;           // --strict: FILE as a whole must pass SCHEMA
    bool keep = false;             // --keep, merge's only
    bool replace = false;          // --replace, merge's only
    const char *confirm_within = nullptr; // --confirm-within SECONDS
    const char *reload = nullptr;         // --reload COMMAND
    const char *journal = nullptr;        // --journal DIR
    bool if_exists = false;        // --if-exists, unset's and remove-section's
    bool json = false;             // --json: refusals as findings, the report as JSON
};

// Reads the options of a changing command (of merge, with its modes; of a
// command that removes, with --if-exists) into out: 0, or the usage status.
int read_change_options(option_reader &options, change_options &out, bool merge = false,
                        bool removes = false) noexcept;

// Whether the option is one of those, read into out (status: 0, or the
// usage status), for a command with options of its own beside them.
bool is_change_option(option_reader &options, change_options &out, bool merge, bool removes,
                      int &status) noexcept;

// The usage errors of options that exclude or need each other: 0, or the
// usage status.
int check_change_options(const change_options &given) noexcept;

// What the options ask of the commit: 0, or the usage status for
// --confirm-within's SECONDS.
int commit_options_of(const change_options &given, commit_options &out) noexcept;

// A changing command's arguments read: what it asks of the commit.
struct read_change {
    change_options given;
    change_request request{};
    malloc_ptr<change[]> changes;
    loaded_file changes_file; // merge's CHANGES
    listing names;            // its entries
    schema rules;             // --schema's
};

// Reads a changing command's arguments into out (FILE, the changes, their
// options): 0, or the exit status after the message. One for each command,
// in its own file; a batch reads its lines with them.
using change_reader = int (*)(int argc, char **argv, read_change &out) noexcept;
int read_set(int argc, char **argv, read_change &out) noexcept;
int read_unset(int argc, char **argv, read_change &out) noexcept;
int read_merge(int argc, char **argv, read_change &out) noexcept;
int read_remove_section(int argc, char **argv, read_change &out) noexcept;
int read_rename_section(int argc, char **argv, read_change &out) noexcept;

// Loads the schema that out's options name, if any, for its request: 0, or
// the exit status.
int load_rules(read_change &out) noexcept;

// Reads a changing command's arguments with read and makes its changes in
// one commit: the exit status.
int run_change(int argc, char **argv, change_reader read) noexcept;

// The options of recover, confirm, rollback and pending, --journal DIR
// (and pending's --json, where json is not null) into journal; then at most
// one operand, an ID when id_name says so (into id), else none: 0, or the
// usage status.
int read_journal_arguments(int argc, char **argv, const char *command, const char *id_name,
                           const char *&journal, const char *&id, bool *json = nullptr) noexcept;

// A usage error when FILE is "-" (standard input cannot be changed); else 0.
int refuse_stdin(const char *command, const char *file) noexcept;

// A command that changes FILE by groups of operands after it: set's
// SECTION KEY VALUE, unset's SECTION KEY, remove-section's SECTION, and
// rename-section's one OLD NEW.
struct grouped_changes {
    change_mode mode;        // set, remove, remove_sections or rename_section
    const char *name;        // the command, for its usage errors
    const char *group;       // one group's operands, as the usage names them
    const char *not_grouped; // the usage error for operands left over
};

// Reads the options, then FILE and the groups, and refuses a key named
// twice (a set may create FILE): read_change's reading for such a command.
int read_by_groups(int argc, char **argv, const grouped_changes &command, read_change &out) noexcept;

#endif
