// SPDX-License-Identifier: MIT
#include "change_options.h"

#include "change_file.h"
#include "confirmation.h"
#include "exit_status.h"
#include "heap.h"
#include "message.h"
#include "output.h"
#include "printable.h"
#include "usage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A usage error when two changes name the same key; else 0.
int refuse_repeats(const change *changes, std::size_t count) noexcept
{
    // Each pair is compared once, 6 comparisons for 4 changes. Section and key must both match, so
    // one key in two sections passes; the values are not looked at, so a repeat with the same
    // value is refused as well.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (changes[j].section == changes[i].section && changes[j].key == changes[i].key) {
                return usage_error("key \"%s\" in section \"%s\" given twice",
                                   printable(changes[i].key).c_str(),
                                   printable(changes[i].section).c_str());
            }
        }
    }
    return 0;
}

} // namespace

// True means that the option was recognised, not that it was accepted: a recognised option may
// still leave a usage status, so callers test status after a true result. --keep and --replace
// without merge, or --if-exists without removes, give false, and the caller reports an unknown
// option.
bool is_change_option(option_reader &options, change_options &out, bool merge, bool removes,
                      int &status) noexcept
{
    return options.is_once("--report", out.report, status) ||
           options.is_once("--changed-sections", out.changed_sections, status) ||
           options.is_once("--strict", out.strict, status) ||
           options.is_once("--schema", "SCHEMA", out.schema, status) ||
           options.is_once("--confirm-within", "SECONDS", out.confirm_within, status) ||
           options.is_once("--reload", "COMMAND", out.reload, status) ||
           options.is_once("--journal", "DIR", out.journal, status) ||
           options.is_once("--json", out.json, status) ||
           (merge && (options.is_once("--keep", out.keep, status) ||
                      options.is_once("--replace", out.replace, status))) ||
           (removes && options.is_once("--if-exists", out.if_exists, status));
}

// Kept apart from is_change_option because the answer depends on the options together; batch has
// its own form of this test.
int check_change_options(const change_options &given) noexcept
{
    if (given.strict && given.schema == nullptr) {
        return usage_error("--strict needs --schema");
    }
    return 0;
}

int read_change_options(option_reader &options, change_options &out, bool merge,
                        bool removes) noexcept
{
    // The options are checked together only after the last one, so --strict may come before
    // --schema.
    while (options.next()) {
        int status = 0;
        if (!is_change_option(options, out, merge, removes, status)) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
    }
    return check_change_options(out);
}

int commit_options_of(const change_options &given, commit_options &out) noexcept
{
    out.journal = given.journal;
    out.reload = given.reload;
    out.report = given.report;
    out.changed_sections = given.changed_sections;
    if (const char *seconds = given.confirm_within) {
        // Any deadline that the caller needs: a network's restart may take
        // minutes.
        char *end = nullptr;
        // strtoul sets errno on overflow but does not clear it on success, so an older error would
        // otherwise refuse a good number.
        errno = 0;
        out.within = std::strtoul(seconds, &end, 10);
        // The first character must be a digit, since strtoul itself takes leading blanks and
        // signs, and turns "-5" into a huge number. The test of *end refuses "10s". The largest
        // value taken is 4294967295.
        if (seconds[0] < '0' || seconds[0] > '9' || *end != '\0' || errno != 0 || out.within > 0xffffffffUL) {
            return usage_error("--confirm-within \"%s\" is not a number of seconds",
                               printable(seconds).c_str());
        }
        // A flag beside the number, since "0" is accepted too and could not be told from no option
        // by its value.
        out.confirm = true;
    }
    // --json reports what they would.
    if (given.json && (given.report || given.changed_sections)) {
        return usage_error("--json and %s exclude each other",
                           given.report ? "--report" : "--changed-sections");
    }
    return 0;
}

int refuse_stdin(const char *command, const char *file) noexcept
{
    // Just the operand "-" is refused; a file of that name can still be given as "./-".
    return std::strcmp(file, "-") == 0 ? usage_error("%s cannot change standard input", command)
                                       : 0;
}

int load_rules(read_change &out) noexcept
{
    // Leaves the request's rules as they were, which is how batch sees that a line has no schema
    // of its own.
    if (out.given.schema == nullptr) {
        return 0;
    }
    // The request now points into out itself, so out must stay where it is, and alive, until the
    // commit is done.
    out.request.rules = &out.rules;
    out.request.whole = out.given.strict;
    return load_schema(out.given.schema, out.rules);
}

int run_change(int argc, char **argv, change_reader read) noexcept
{
    read_change c;
    commit_options options;
    // Each step runs if those before it gave 0, and the first failure is the exit status. The
    // schema comes last, so it is not loaded for arguments that are already refused.
    int status = read(argc, argv, c);
    status = status != 0 ? status : commit_options_of(c.given, options);
    status = status != 0 ? status : load_rules(c);
    if (status != 0) {
        return status;
    }
    findings_json json(stdout);
    if (c.given.json) {
        if (json.failed()) {
            say_errno(printable(c.request.operand).c_str(), ENOMEM);
            return exit_status::not_written;
        }
        // The request and the commit write to the same document, which is closed once after the
        // commit.
        c.request.json = options.json = &json;
    }
    status = commit_changes(&c.request, 1, options);
    // The refusals' document.
    return json.close() ? finish(status) : status;
}

int read_by_groups(int argc, char **argv, const grouped_changes &command, read_change &out) noexcept
{
    option_reader options(argc, argv);
    change_options &given = out.given;
    const change_mode mode = command.mode;
    const bool removes = mode == change_mode::remove || mode == change_mode::remove_sections;
    if (const int status = read_change_options(options, given, false, removes); status != 0) {
        return status;
    }
    // The operands in one group: SECTION KEY VALUE for set, SECTION KEY for unset, OLD NEW for
    // rename-section, and a lone SECTION for remove-section.
    const int group = mode == change_mode::set                                         ? 3
                      : mode == change_mode::remove || mode == change_mode::rename_section ? 2
                                                                                        : 1;
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1 + group) {
        return usage_error("%s needs FILE %s", command.name, command.group);
    }
    // A rename takes a single pair. Without this test, FILE and four names would divide evenly
    // below and pass as two renames.
    if (mode == change_mode::rename_section && count > 3) {
        return operand_error(command.name, command.group, count, 3, operands);
    }
    // As an unset shell variable gives it: "[]" would move the keys into
    // those before the first header, past undoing.
    if (mode == change_mode::rename_section && operands[2][0] == '\0') {
        return usage_error("NEW is empty: no header can hold it");
    }
    // FILE is not part of a group. "set f a b c d" has 5 operands, and 4 % 3 leaves 1 over, so it
    // is refused; with 7 operands, 6 / 3 gives two changes.
    if ((count - 1) % group != 0) {
        return usage_error("%s", command.not_grouped);
    }
    if (const int status = refuse_stdin(command.name, operands[0]); status != 0) {
        return status;
    }
    const std::size_t changes_count = static_cast<std::size_t>((count - 1) / group);
    malloc_ptr<change[]> &changes = out.changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, changes_count)) {
        return exit_status::not_written;
    }
    const bool remove = mode == change_mode::remove;
    for (std::size_t i = 0; i < changes_count; ++i) {
        // Skips FILE and the groups before this one: for set, the second group starts at operands
        // + 1 + 3. What a shorter group lacks is passed as "", and a rename's NEW takes the key's
        // place.
        char **const at = operands + 1 + static_cast<std::size_t>(group) * i;
        changes[i] = named_change(at[0], group > 1 ? at[1] : "", group > 2 ? at[2] : "", remove);
    }
    // A section named twice is removed once all the same.
    if (mode == change_mode::set || mode == change_mode::remove) {
        if (const int status = refuse_repeats(changes.get(), changes_count); status != 0) {
            return status;
        }
    }
    // Replaces the whole request, so origin and if_exists are set after it, and load_rules must
    // run after this function. The request points to the array that out.changes owns. The fifth
    // value lets set alone create FILE.
    out.request = {operands[0], changes.get(), changes_count, mode, mode == change_mode::set,
                   given.report, given.changed_sections};
    out.request.origin = {command.name};
    out.request.if_exists = given.if_exists;
    return 0;
}

int read_journal_arguments(int argc, char **argv, const char *command, const char *id_name,
                           const char *&journal, const char *&id, bool *json) noexcept
{
    option_reader options(argc, argv);
    while (options.next()) {
        int status = 0;
        // Where json is null, --json falls through to the unknown option.
        if (!options.is_once("--journal", "DIR", journal, status) &&
            !(json != nullptr && options.is_once("--json", *json, status))) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    // id_name says how many operands are allowed: null for none, a name in brackets such as "[ID]"
    // for one that may be left out, and any other name for one that must be there.
    const bool needs_id = id_name != nullptr && id_name[0] != '[';
    if (count > (id_name != nullptr ? 1 : 0) || (needs_id && count == 0)) {
        return operand_error(command, id_name, count, id_name != nullptr ? 1 : 0, operands);
    }
    // Null tells the caller that no ID was given; an ID that was given is checked for its form
    // here, before the caller uses it.
    id = count != 0 ? operands[0] : nullptr;
    if (id != nullptr && !is_change_id(id)) {
        return usage_error("'%s' is not a change's ID", printable(id).c_str());
    }
    return 0;
}
