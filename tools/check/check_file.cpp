#include "check_file.h"

#include "check_schema.h"
#include "diagnose.h"
#include "exit_status.h"
#include "lint.h"
#include "load_operand.h"
#include "program.h"
#include "read_file.h"
#include "source_lines.h"
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct text_deleter {
    void operator()(char *text) const noexcept { std::free(text); }
};

} // namespace

int check_file(const char *operand, const check_options &options, const schema *rules) noexcept
{
    loaded_file file;
    if (!load_operand(operand, file)) {
        return exit_status::not_loaded;
    }
    const char *const path = file.path;
    const char *const shown = file.shown;
    if (!options.warn && rules == nullptr) {
        return exit_status::ok;
    }
    listing names;
    if (list_names(path, shown, file.handle.get(), parser_has_diagnostics(), names) !=
        listing_status::complete) {
        return exit_status::not_loaded;
    }
    // The lines themselves, for what the entries do not show.
    const brelparser::file_text text = brelparser::read_file(path);
    const std::unique_ptr<char, text_deleter> owned(text.data);
    source_file source;
    if (text.data == nullptr || !read_source_lines({text.data, text.size}, source)) {
        const int error = text.data == nullptr ? text.sys_errno : ENOMEM;
        say(shown, "%s", error != 0 ? std::strerror(error) : "changed while it was read");
        return exit_status::not_loaded;
    }
    check_report report(stderr, options, shown);
    if (options.warn && !lint(source, report)) {
        say_errno(shown, ENOMEM);
        return exit_status::not_loaded;
    }
    if (rules != nullptr && !check_schema(*rules, names, source, report)) {
        say_errno(shown, ENOMEM);
        return exit_status::not_loaded;
    }
    return report.failed() ? exit_status::not_passed : exit_status::ok;
}
