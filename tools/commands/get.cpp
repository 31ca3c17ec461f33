// SPDX-License-Identifier: MIT
// get [--int | --float | --bool TRUE-TEXT] [--strict] [--default TEXT]
//     FILE SECTION KEY: one value, as the library's getters read it;
// get [--schema SCHEMA] [--default TEXT] FILE SECTION KEY: as the key's
//     type in the schema reads it, the schema's default standing in.
#include "commands.h"

#include "brelconfig.h"
#include "convert.h"
#include "exit_status.h"
#include "load_operand.h"
#include "option_reader.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "schema.h"
#include "usage.h"
#include "message.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum class value_type { text, integer, floating, boolean };

// Whether text passes --strict for type, which is integer or floating.
bool strictly_reads(value_type type, const char *text) noexcept
{
    int32_t number = 0;
    float real = 0;
    return type == value_type::integer ? strict_int(text, number) : strict_float(text, real);
}

const char *number_kind(value_type type) noexcept
{
    return type == value_type::integer ? "a 32-bit integer" : "a float";
}

struct get_request {
    value_type type = value_type::text;
    const char *true_text = nullptr;
    bool strict = false;
    const char *default_text = nullptr;
    const char *schema = nullptr;
};

// The option that asks for type, without any "=TEXT".
const char *type_option(value_type type) noexcept
{
    static constexpr const char *options[] = {"", "--int", "--float", "--bool"};
    return options[static_cast<int>(type)];
}

// Reads get's options into request; 0, or the usage status.
int read_get_options(option_reader &options, get_request &request) noexcept
{
    while (options.next()) {
        value_type type = value_type::text;
        const char *text = nullptr;
        if (options.is("--int")) {
            type = value_type::integer;
        } else if (options.is("--float")) {
            type = value_type::floating;
        } else if (options.is("--bool", "TRUE-TEXT", text)) {
            type = value_type::boolean;
        } else if (int status = 0; options.is_once("--strict", request.strict, status) ||
                                   options.is_once("--default", "TEXT", request.default_text, status) ||
                                   options.is_once("--schema", "SCHEMA", request.schema, status)) {
            if (status != 0) {
                return status;
            }
            continue;
        } else {
            return unknown_option(options.option());
        }
        if (options.failed()) {
            return exit_status::usage;
        }
        if (request.type != value_type::text) {
            if (request.type == type) {
                return given_twice(type_option(type));
            }
            return usage_error("%s and %s exclude each other", type_option(request.type),
                               type_option(type));
        }
        request.type = type;
        request.true_text = text;
    }
    if (request.schema != nullptr && (request.strict || request.type != value_type::text)) {
        return usage_error("--schema and %s exclude each other",
                           request.strict ? "--strict" : type_option(request.type));
    }
    if (request.strict && request.type != value_type::integer &&
        request.type != value_type::floating) {
        return usage_error("--strict needs --int or --float");
    }
    // Checked whether or not the key exists, so that a script's mistake
    // shows every time.
    if (request.strict && request.default_text != nullptr &&
        !strictly_reads(request.type, request.default_text)) {
        return usage_error("--default \"%s\" is not %s", printable(request.default_text).c_str(),
                           number_kind(request.type));
    }
    return 0;
}

// A value of the requested type: a found one (text, as config_getstr gave
// it) through the library's getter for its type, a default as that getter
// reads a found value.
void print_value(const config_t *handle, const char *section, const char *key, const char *text,
                 bool found, const get_request &request) noexcept
{
    switch (request.type) {
    case value_type::text:
        std::puts(text);
        break;
    case value_type::integer: {
        int32_t number = found ? 0 : lenient_int(text);
        if (found) {
            config_getint(handle, section, key, &number);
        }
        std::fprintf(stdout, "%ld\n", static_cast<long>(number));
        break;
    }
    case value_type::floating: {
        float number = found ? 0 : lenient_float(text);
        if (found) {
            config_getflt(handle, section, key, &number);
        }
        print_float(stdout, number);
        break;
    }
    case value_type::boolean: {
        bool flag = !found && std::strcmp(text, request.true_text) == 0;
        if (found) {
            config_getbool(handle, section, key, request.true_text, &flag);
        }
        std::puts(flag ? "1" : "0");
        break;
    }
    }
}

// With --schema: the key that the schema names, judged with --default;
// else the exit status after a line that says why.
int find_typed(const get_request &request, const char *section, const char *key,
               const schema &rules, const schema_key *&typed) noexcept
{
    const judgement j = judge_entry(rules, section, key, request.default_text);
    if (j.said == verdict::not_of_type) {
        std::fprintf(stderr, "%s: --default ", program);
        write_verdict(stderr, rules, j, false);
        std::putc('\n', stderr);
        print_usage(stderr);
        return exit_status::usage;
    }
    if (j.said != verdict::passes) {
        say_finding(rules, j, {"get", 0});
        return exit_status::not_passed;
    }
    typed = j.key;
    return 0;
}

} // namespace

int run_get(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    get_request request;
    if (const int status = read_get_options(options, request); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count != 3) {
        return operand_error("get", "FILE SECTION KEY", count, 3, operands);
    }
    const char *const section = operands[1];
    const char *const key = operands[2];
    schema rules;
    const schema_key *typed = nullptr;
    if (request.schema != nullptr) {
        if (const int status = load_schema(request.schema, rules); status != 0) {
            return status;
        }
        if (const int status = find_typed(request, section, key, rules, typed); status != 0) {
            return status;
        }
    }
    // A default stands in for a FILE that does not exist yet, too.
    loaded_file file;
    const bool defaults = request.default_text != nullptr ||
                          (typed != nullptr && default_of(rules, *typed) != nullptr);
    if (const int status = load_operand(operands[0], file, defaults); status != 0) {
        return status;
    }
    const char *value = nullptr;
    const bool found = config_getstr(file.handle.get(), section, key, &value) != 0;
    if (!found) {
        if (typed != nullptr && request.default_text == nullptr) {
            request.default_text = default_of(rules, *typed);
            if (request.default_text == nullptr && typed->required) {
                say_finding(rules, {verdict::missing, nullptr, typed, section, key, nullptr},
                            {file.shown, 0});
                return exit_status::not_passed;
            }
        }
        if (request.default_text == nullptr) {
            return exit_status::not_found;
        }
        // Of the key's type, as find_typed judged, or strict as the options
        // were read.
        value = request.default_text;
    } else if (typed != nullptr) {
        const judgement j = judge_entry(rules, section, key, value);
        if (j.said != verdict::passes) {
            say_finding(rules, j, {file.shown, 0});
            return exit_status::not_passed;
        }
    }
    if (typed != nullptr) {
        typed_room text;
        std::puts(typed_text(rules, *typed, value, text));
        return finish(exit_status::ok);
    }
    if (request.strict && !strictly_reads(request.type, value)) {
        say(file.shown, "value \"%s\" of key \"%s\" in section \"%s\" is not %s",
            printable(value).c_str(), printable(key).c_str(), printable(section).c_str(),
            number_kind(request.type));
        return exit_status::not_passed;
    }
    print_value(file.handle.get(), section, key, value, found, request);
    return finish(exit_status::ok);
}
