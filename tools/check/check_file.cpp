// SPDX-License-Identifier: MIT
#include "check_file.h"

#include "check_schema.h"
#include "exit_status.h"
#include "lint.h"
#include "load_operand.h"
#include "message.h"
#include "source_lines.h"

#include <cerrno>
#include <cstring>

namespace {

// The line rules of --warn on a file that does not load, after the message
// that said why: the mistake behind it is often among them.
int lint_unloaded(const loaded_file &file, const check_options &options, int status,
                  findings_json *json) noexcept
{
    source_text source;
    // No path: it was never read. A file that cannot be read has no lines,
    // and the message said why.
    const int error = file.path != nullptr ? read_source_text(file.path, source) : -1;
    check_report report(stderr, options, file.shown, json);
    if (error == ENOMEM || (error == 0 && !lint(source.file, file.broken_header, report))) {
        say_errno(file.shown, ENOMEM);
    }
    return status;
}

// The judgement of check_file, its messages already where they go.
int judge_file(const char *operand, const check_options &options, const schema *rules,
               findings_json *json) noexcept
{
    loaded_file file;
    if (const int status = load_operand(operand, file); status != 0) {
        return has_line_rules && options.warn ? lint_unloaded(file, options, status, json) : status;
    }
    const char *const path = file.path;
    const char *const shown = file.shown;
    if (!options.warn && rules == nullptr) {
        return exit_status::ok;
    }
    listing names;
    if (const int status = list_names(file, names, true); status != 0) {
        return status;
    }
    // The lines themselves, for what the entries do not show.
    source_text source;
    if (const int error = read_source_text(path, source); error != 0) {
        say(shown, "%s", error > 0 ? std::strerror(error) : "changed while it was read");
        return error > 0 ? exit_status::of_errno(error, exit_status::not_loaded)
                         : exit_status::try_again;
    }
    check_report report(stderr, options, shown, json);
    if (has_line_rules && options.warn && !lint(source.file, 0, report)) {
        say_errno(shown, ENOMEM);
        return exit_status::not_loaded;
    }
    if (rules != nullptr && !check_schema(*rules, names, source.file, report)) {
        say_errno(shown, ENOMEM);
        return exit_status::not_loaded;
    }
    return report.failed() ? exit_status::not_passed : exit_status::ok;
}

} // namespace

int check_file(const char *operand, const check_options &options, const schema *rules,
               findings_json *json) noexcept
{
    if (json != nullptr) {
        json->about(operand);
    }
    divert_messages(json);
    const int status = judge_file(operand, options, rules, json);
    divert_messages(nullptr);
    return status;
}
