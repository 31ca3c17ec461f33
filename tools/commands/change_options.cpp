// SPDX-License-Identifier: MIT
#include "change_options.h"

#include "change_file.h"
#include "exit_status.h"
#include "heap.h"
#include "message.h"
#include "output.h"
#include "printable.h"
#include "usage.h"

#include <cerrno>
#include <cstring>

namespace {

// A usage error when two changes name the same key; else 0.
int refuse_repeats(const change *changes, std::size_t count) noexcept
{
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

int read_change_options(option_reader &options, change_options &out, bool merge,
                        bool removes) noexcept
{
    while (options.next()) {
        int status = 0;
        if (!options.is_once("--report", out.report, status) &&
            !options.is_once("--changed-sections", out.changed_sections, status) &&
            !options.is_once("--strict", out.strict, status) &&
            !options.is_once("--schema", "SCHEMA", out.schema, status) &&
            !options.is_once("--json", out.json, status) &&
            !(merge && (options.is_once("--keep", out.keep, status) ||
                        options.is_once("--replace", out.replace, status))) &&
            !(removes && options.is_once("--if-exists", out.if_exists, status))) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
    }
    if (out.strict && out.schema == nullptr) {
        return usage_error("--strict needs --schema");
    }
    // --json reports what they would.
    if (out.json && (out.report || out.changed_sections)) {
        return usage_error("--json and %s exclude each other",
                           out.report ? "--report" : "--changed-sections");
    }
    return 0;
}

int refuse_stdin(const char *command, const char *file) noexcept
{
    return std::strcmp(file, "-") == 0 ? usage_error("%s cannot change standard input", command)
                                       : 0;
}

int make_changes(const change_options &options, change_request &request) noexcept
{
    schema rules;
    if (options.schema != nullptr) {
        request.rules = &rules;
        request.whole = options.strict;
        if (const int status = load_schema(options.schema, rules); status != 0) {
            return status;
        }
    }
    findings_json json(stdout);
    if (options.json) {
        if (json.failed()) {
            say_errno(printable(request.operand).c_str(), ENOMEM);
            return exit_status::not_written;
        }
        request.json = &json;
    }
    const int status = change_file(request);
    // The refusals' document.
    return json.close() ? finish(status) : status;
}

int change_by_groups(int argc, char **argv, const grouped_changes &command) noexcept
{
    option_reader options(argc, argv);
    change_options given;
    const change_mode mode = command.mode;
    const bool removes = mode == change_mode::remove || mode == change_mode::remove_sections;
    if (const int status = read_change_options(options, given, false, removes); status != 0) {
        return status;
    }
    const int group = mode == change_mode::set                                         ? 3
                      : mode == change_mode::remove || mode == change_mode::rename_section ? 2
                                                                                        : 1;
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1 + group) {
        return usage_error("%s needs FILE %s", command.name, command.group);
    }
    if (mode == change_mode::rename_section && count > 3) {
        return operand_error(command.name, command.group, count, 3, operands);
    }
    // As an unset shell variable gives it: "[]" would move the keys into
    // those before the first header, past undoing.
    if (mode == change_mode::rename_section && operands[2][0] == '\0') {
        return usage_error("NEW is empty: no header can hold it");
    }
    if ((count - 1) % group != 0) {
        return usage_error("%s", command.not_grouped);
    }
    if (const int status = refuse_stdin(command.name, operands[0]); status != 0) {
        return status;
    }
    const std::size_t changes_count = static_cast<std::size_t>((count - 1) / group);
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, changes_count)) {
        return exit_status::not_written;
    }
    const bool remove = mode == change_mode::remove;
    for (std::size_t i = 0; i < changes_count; ++i) {
        char **const at = operands + 1 + static_cast<std::size_t>(group) * i;
        changes[i] = named_change(at[0], group > 1 ? at[1] : "", group > 2 ? at[2] : "", remove);
    }
    // A section named twice is removed once all the same.
    if (mode == change_mode::set || mode == change_mode::remove) {
        if (const int status = refuse_repeats(changes.get(), changes_count); status != 0) {
            return status;
        }
    }
    change_request request{operands[0], changes.get(), changes_count, mode, mode == change_mode::set,
                           given.report, given.changed_sections};
    request.origin = {command.name};
    request.if_exists = given.if_exists;
    return make_changes(given, request);
}
