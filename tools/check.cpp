/*
 * Runs the check command over its operands and folds their outcomes into one exit status.
 * run_check has read_options fill a check_request, loads the schema if one is named, and only then
 * hands the operands to check_file one by one, so a wrong option or schema stops the run before an
 * operand is opened. check_file loads the operand first; with warnings or a schema asked for, it
 * also lists the names and reads the source lines. lint and check_schema then write to one
 * check_report, which decides whether the file passes.
 */
#include "check.h"

#include "brelconfig.h"
#include "diagnose.h"
#include "findings.h"
#include "lint.h"
#include "listing.h"
#include "load_operand.h"
#include "printable.h"
#include "read_file.h"
#include "schema.h"
#include "source_lines.h"
#include "stdin_file.h"
#include "text_view.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

constexpr const char *program = "brelconfig";

constexpr int exit_ok = 0;
constexpr int exit_load_failed = 2;
constexpr int exit_not_passed = 3;

struct check_request {
    check_options options;
    const char *schema = nullptr;
    int first_operand = 0;
};

// Reads check's options, before the operands, as getopt_long would: 0, or
// the usage status.
int read_options(int argc, char **argv, usage_error_function usage_error,
                 check_request &request) noexcept
{
    // Needed beside options.warn, which --strict sets as well: "--strict --warn" is accepted,
    // while a second "--warn" is refused.
    bool warn_given = false;
    int at = 0;
    for (; at < argc; ++at) {
        const std::string_view arg = argv[at];
        // A lone "-" is one character long, so it ends the options and stays an operand, as an
        // empty argument does.
        if (arg.size() < 2 || arg[0] != '-') {
            break;
        }
        if (arg == "--") {
            ++at;
            break;
        }
        // A text after '=' or as the next argument.
        const auto text_of = [&](std::string_view name, const char *&text) -> bool {
            // "--schema=x" gives "x" and "--schema=" an empty text, both pointing into argv. The
            // test of the character after name keeps "--schemas" from passing as "--schema".
            if (arg.size() > name.size() && starts_with(arg, name) && arg[name.size()] == '=') {
                text = argv[at] + name.size() + 1;
                return true;
            }
            if (arg != name || at + 1 >= argc) {
                return false;
            }
            // The next argument is taken whatever it looks like: "--schema --warn" names a schema
            // "--warn". at is captured by reference, so the loop steps past the text too.
            text = argv[++at];
            return true;
        };
        const char *text = nullptr;
        if (arg == "--warn") {
            if (warn_given) {
                return usage_error("'--warn' given twice");
            }
            warn_given = true;
            request.options.warn = true;
        } else if (arg == "--strict") {
            if (request.options.strict) {
                return usage_error("'--strict' given twice");
            }
            request.options.strict = true;
            request.options.warn = true;
        } else if (starts_with(arg, "--no-warn") && text_of("--no-warn", text)) {
            rule muted{};
            if (!find_rule(text, muted)) {
                return usage_error("--no-warn: no rule '%s'", printable(text).c_str());
            }
            // One flag per rule, indexed by the rule's value; naming a rule twice sets the same
            // flag again and is no error. Muting does not turn warnings on.
            request.options.muted[static_cast<std::size_t>(muted)] = true;
        } else if (starts_with(arg, "--schema") && text_of("--schema", text)) {
            if (request.schema != nullptr) {
                return usage_error("'--schema' given twice");
            }
            request.schema = text;
        } else if (arg == "--no-warn" || arg == "--schema") {
            // Reached only when the option is the last argument: with another after it, text_of
            // would have taken that one.
            return usage_error("%s needs %s", argv[at], arg == "--schema" ? "SCHEMA" : "RULE");
        } else {
            return usage_error("unknown option '%s'", printable(argv[at]).c_str());
        }
    }
    request.first_operand = at;
    return 0;
}

struct text_deleter {
    void operator()(char *text) const noexcept { std::free(text); }
};

// Checks one operand: exit_ok, exit_load_failed or exit_not_passed.
int check_file(const char *operand, const check_request &request, const schema *rules) noexcept
{
    loaded_file file;
    if (!load_operand(program, operand, file)) {
        return exit_load_failed;
    }
    const char *const path = file.path;
    const char *const shown = file.shown;
    config_t *const handle = file.handle.get();
    if (!request.options.warn && rules == nullptr) {
        return exit_ok;
    }
    listing names;
    // The file has loaded by now, so a listing that cannot open it or disagrees with the handle is
    // put down to a change in between. Each status but complete ends the check before a finding is
    // written.
    switch (read_listing(path, handle, parser_has_diagnostics(), names)) {
    case listing_status::complete:
        break;
    case listing_status::out_of_memory:
        std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(ENOMEM));
        return exit_load_failed;
    case listing_status::not_opened:
    case listing_status::disagrees:
    case listing_status::repeats:
        std::fprintf(stderr, "%s: %s: changed while it was read\n", program, shown);
        return exit_load_failed;
    }
    // The lines themselves, for what the entries do not show.
    const brelparser::file_text text = brelparser::read_file(path);
    // Frees the text on every return below. Declared before source and report, it is destroyed
    // after both.
    const std::unique_ptr<char, text_deleter> owned(text.data);
    source_file source;
    if (text.data == nullptr || !read_source_lines({text.data, text.size}, source)) {
        const int error = text.data == nullptr ? text.sys_errno : ENOMEM;
        std::fprintf(stderr, "%s: %s: %s\n", program, shown,
                     error != 0 ? std::strerror(error) : "changed while it was read");
        return exit_load_failed;
    }
    check_report report(stderr, request.options, shown);
    // false means that memory ran out, not that something was found: findings go through report,
    // which is asked at the end.
    if (request.options.warn && !lint(source, report)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(ENOMEM));
        return exit_load_failed;
    }
    if (rules != nullptr && !check_schema(*rules, names, source, report)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, shown, std::strerror(ENOMEM));
        return exit_load_failed;
    }
    return report.failed() ? exit_not_passed : exit_ok;
}

} // namespace

int run_check(int argc, char **argv, usage_error_function usage_error) noexcept
{
    check_request request;
    if (const int status = read_options(argc, argv, usage_error, request); status != 0) {
        return status;
    }
    const int count = argc - request.first_operand;
    char **const operands = argv + request.first_operand;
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
    // stderr goes on using the buffer after this function returns, hence the static one. setvbuf
    // must come before the stream's first use, so it stands ahead of loading the schema and the
    // files.
    std::setvbuf(stderr, line_buffer, _IOLBF, sizeof line_buffer);
    schema rules;
    if (request.schema != nullptr) {
        if (const int status = load_schema(program, request.schema, rules); status != 0) {
            return status;
        }
    }
    // A file that does not load outweighs one that does not pass.
    int status = exit_ok;
    for (int i = 0; i < count; ++i) {
        const int outcome = check_file(operands[i], request, request.schema != nullptr ? &rules : nullptr);
        // exit_load_failed replaces any status, exit_not_passed only exit_ok: outcomes 3, 2, 0 end
        // as 2, and 2, 3 stay 2. The loop goes on after a failure, so the later operands are still
        // checked.
        if (outcome == exit_load_failed || (outcome == exit_not_passed && status == exit_ok)) {
            status = outcome;
        }
    }
    return status;
}
