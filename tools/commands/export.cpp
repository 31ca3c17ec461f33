// SPDX-License-Identifier: MIT
// export [--prefix PREFIX | --json] [--schema SCHEMA] FILE SECTION: a
// section's keys as shell assignments, for eval, or as JSON; with a schema,
// the keys it names, each of its type or its default.
#include "commands.h"

#include "brelconfig.h"
#include "exit_status.h"
#include "export.h"
#include "check_schema.h"
#include "entries_json.h"
#include "listing.h"
#include "load_operand.h"
#include "option_reader.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "schema.h"
#include "usage.h"
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The keys that the schema names for section, judged, with the file's
// value or the default (none: no entry), each read as get --schema reads
// it (typed_text, into texts): into out, or the exit status.
int typed_run(const schema &rules, const loaded_file &file, const char *section, section_run &run,
              malloc_ptr<listed_name[]> &out, malloc_ptr<typed_room[]> &texts) noexcept
{
    const schema_section *governing = section_for(rules, section);
    if (governing == nullptr) {
        say_finding(rules, {verdict::unknown_section, nullptr, nullptr, section, nullptr, nullptr},
                    {file.shown, 0});
        return exit_status::not_passed;
    }
    // As check judges it, a key that the schema does not name a warning.
    check_options warn;
    warn.warn = true;
    check_report report(stderr, warn, file.shown);
    check_section(rules, *governing, run, section, 0, report);
    if (report.failed()) {
        return exit_status::not_passed;
    }
    std::size_t capacity = 0;
    std::size_t texts_capacity = 0;
    if (!reserve(out, capacity, governing->key_count) ||
        !reserve(texts, texts_capacity, governing->key_count)) {
        say_errno(file.shown, ENOMEM);
        return exit_status::not_loaded;
    }
    std::size_t count = 0;
    for (std::size_t k = governing->first_key; k < governing->first_key + governing->key_count; ++k) {
        const schema_key &key = rules.keys[k];
        const char *value = default_of(rules, key);
        config_getstr(file.handle.get(), section, key.name->key, &value);
        if (value != nullptr) {
            out[count] = *key.name;
            out[count].value = typed_text(rules, key, value, texts[count]);
            ++count;
        }
    }
    run = {out.get(), out.get() + count};
    return 0;
}

} // namespace

int run_export(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    const char *prefix = nullptr;
    const char *schema_path = nullptr;
    bool json = false;
    while (options.next()) {
        int status = 0;
        if (!options.is_once("--schema", "SCHEMA", schema_path, status) &&
            !options.is_once("--prefix", "PREFIX", prefix, status) &&
            !options.is_once("--json", json, status)) {
            return unknown_option(options.option());
        }
        if (status != 0) {
            return status;
        }
        if (prefix != nullptr && !valid_prefix(prefix)) {
            return usage_error("--prefix \"%s\" is not a shell name", printable(prefix).c_str());
        }
    }
    // A prefix makes shell names, which JSON has no need of.
    if (json && prefix != nullptr) {
        return usage_error("--json and --prefix exclude each other");
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 2) {
        return operand_error("export", "FILE SECTION", count, 2, operands);
    }
    const std::string_view name_prefix = prefix != nullptr ? prefix : "";
    schema rules;
    if (schema_path != nullptr) {
        if (const int status = load_schema(schema_path, rules); status != 0) {
            return status;
        }
    }
    loaded_file file;
    listing names;
    // With a schema its defaults stand in for a FILE that does not exist
    // yet, as for get --schema.
    if (const int status = load_operand(operands[0], file, schema_path != nullptr); status != 0) {
        return status;
    }
    if (const int status = list_names(file, names, schema_path != nullptr); status != 0) {
        return status;
    }
    const char *const section = operands[1];
    section_run run = find_section_run(names, section);
    malloc_ptr<listed_name[]> typed;
    malloc_ptr<typed_room[]> typed_texts;
    if (schema_path != nullptr) {
        if (const int status = typed_run(rules, file, section, run, typed, typed_texts);
            status != 0) {
            return status;
        }
    } else if (run.begin == run.end) {
        return exit_status::not_found;
    }
    if (json && schema_path != nullptr) {
        write_typed_section_json(stdout, rules, *section_for(rules, section), file.handle.get(),
                                 section);
        return finish(exit_status::ok);
    }
    if (json) {
        write_section_json(stdout, run);
        std::putc('\n', stdout);
        return finish(exit_status::ok);
    }
    const export_check check = check_export_names(run, name_prefix);
    switch (check.problem) {
    case export_problem::none:
        break;
    case export_problem::not_a_name:
    case export_problem::shell_owned:
        say(file.shown, "key \"%s\" in section \"%s\" %s: use --prefix",
            printable(check.key->key).c_str(), printable(section).c_str(),
            check.problem == export_problem::not_a_name
                ? "makes no shell name"
                : "exports as _, which the shell overwrites");
        return exit_status::not_passed;
    case export_problem::same_name:
        say(file.shown, "keys \"%s\" and \"%s\" in section \"%s\" both export as %s",
            printable(check.other->key).c_str(), printable(check.key->key).c_str(),
            printable(section).c_str(), check.name.c_str());
        return exit_status::not_passed;
    case export_problem::out_of_memory:
        say_errno(file.shown, ENOMEM);
        return exit_status::not_loaded;
    }
    write_exports(stdout, run, name_prefix);
    return finish(exit_status::ok);
}
