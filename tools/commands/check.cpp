// SPDX-License-Identifier: MIT
// check [--warn] [--strict] [--no-warn=RULE]... [--schema SCHEMA] [--json]
// FILE...: whether files load, and mean what they likely should.
#include "commands.h"

#include "check_file.h"
#include "exit_status.h"
#include "findings_json.h"
#include "message.h"
#include "output.h"
#include "option_reader.h"
#include "printable.h"
#include "program.h"
#include "schema.h"
#include "usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct check_request {
    check_options options;
    const char *schema = nullptr;
    bool json = false;
};

// Reads check's options into request: 0, or the usage status.
int read_check_options(option_reader &options, check_request &request) noexcept
{
    bool warn = false;
    while (options.next()) {
        const char *text = nullptr;
        if (int status = 0; options.is_once("--warn", warn, status) ||
                            options.is_once("--strict", request.options.strict, status) ||
                            options.is_once("--json", request.json, status) ||
                            options.is_once("--schema", "SCHEMA", request.schema, status)) {
            if (status != 0) {
                return status;
            }
        } else if (options.is("--no-warn", "RULE", text)) {
            if (options.failed()) {
                return exit_status::usage;
            }
            rule muted{};
            if (!find_rule(text, muted)) {
                return usage_error("--no-warn: no rule '%s'", printable(text).c_str());
            }
            request.options.muted[static_cast<std::size_t>(muted)] = true;
        } else {
            return unknown_option(options.option());
        }
    }
    // --strict warns too.
    request.options.warn = warn || request.options.strict;
    request.options.unknown_keys = request.schema != nullptr;
    return 0;
}

} // namespace

int run_check(int argc, char **argv) noexcept
{
    option_reader options(argc, argv);
    check_request request;
    if (const int status = read_check_options(options, request); status != 0) {
        return status;
    }
    const int count = options.operand_count();
    char **const operands = options.operands();
    if (count < 1) {
        return usage_error("check needs FILE");
    }
    // Standard input can be read once only.
    int from_stdin = 0;
    for (int i = 0; i < count; ++i) {
        from_stdin += std::strcmp(operands[i], "-") == 0 ? 1 : 0;
    }
    if (from_stdin > 1) {
        return usage_error("'-' given twice: standard input is read once");
    }
    // Findings go to standard error, a line at a time rather than a write
    // for each part of one: a file may have many.
    static char line_buffer[BUFSIZ];
    std::setvbuf(stderr, line_buffer, _IOLBF, sizeof line_buffer);
    schema rules;
    if (request.schema != nullptr) {
        if (const int status = load_schema(request.schema, rules); status != 0) {
            return status;
        }
    }
    // With --json, every finding of every file in one document on
    // standard output.
    findings_json json(stdout);
    if (request.json) {
        if (json.failed()) {
            say_errno(printable(operands[0]).c_str(), ENOMEM);
            return exit_status::not_loaded;
        }
        json.open();
    }
    // A file that cannot be judged (the first such) outweighs one that does
    // not pass.
    int status = exit_status::ok;
    for (int i = 0; i < count; ++i) {
        const int outcome =
            check_file(operands[i], request.options, request.schema != nullptr ? &rules : nullptr,
                       request.json ? &json : nullptr);
        if (status == exit_status::ok ||
            (status == exit_status::not_passed && outcome != exit_status::ok)) {
            status = outcome;
        }
    }
    return json.close() ? finish(status) : status;
}
