// SPDX-License-Identifier: MIT
#include "diagnose.h"

#include "brelparser.h"
#include "brelparser_error.h"
#include "broken_header.h"
#include "exit_status.h"
#include "listing.h"
#include "message.h"
#include "printable.h"
#include "source_lines.h"

#include <cerrno>
#include <cstring>

// Weak: null at run time when the parser in use lacks the call, so the
// tool links and runs against a platform's parser as well.
extern "C" [[gnu::weak]] const brelparser_error *brelparser_errorcfg(void);

namespace {

int does_not_load(const char *shown, int sys_errno) noexcept
{
    say(shown, "does not load%s%s", sys_errno != 0 ? ": " : "",
        sys_errno != 0 ? std::strerror(sys_errno) : "");
    return exit_status::of_errno(sys_errno, exit_status::not_loaded);
}

// The parser refused the file: with this tree's parser, exactly why. The
// status.
int explain_refusal(const char *shown, int sys_errno) noexcept
{
    const brelparser_error *error =
        parser_has_diagnostics() ? brelparser_errorcfg() : nullptr;
    if (error == nullptr || error->message == nullptr) {
        return does_not_load(shown, sys_errno);
    }
    say_at(shown, error->line, "%s",
           error->line == 0 && error->sys_errno != 0 ? std::strerror(error->sys_errno)
                                                     : error->message);
    return exit_status::of_errno(error->sys_errno, exit_status::not_loaded);
}

// The header without its '[' that made again's key repeat, if one did, on a
// line of its own: the repeat's line does not show it. Its line, or 0.
unsigned long name_broken_header(const char *path, const char *shown,
                                 const listed_name &again) noexcept
{
    source_text source;
    if (read_source_text(path, source) != 0) {
        return 0;
    }
    const source_line *header = broken_header_behind_repeat(source.file, again.section, again.key);
    if (header == nullptr) {
        return 0;
    }
    const message m(shown, header->number);
    write_broken_header(m.out(), header->parsed.name);
    return header->number;
}

} // namespace

bool parser_has_diagnostics() noexcept
{
    return brelparser_errorcfg != nullptr;
}

load_failure explain_load_failure(const char *path, const char *shown, int load_errno) noexcept
{
    const bool lines = parser_has_diagnostics();
    listing names;
    switch (read_listing(path, nullptr, lines, names)) {
    case listing_status::not_opened:
        return {explain_refusal(shown, names.sys_errno), 0};
    case listing_status::repeats:
        {
            const message m(shown, names.again.line);
            std::fprintf(m.out(), "key \"%s\" repeats in section \"%s\"",
                         printable(names.again.key).c_str(), printable(names.again.section).c_str());
            if (lines) {
                std::fprintf(m.out(), " (first on line %lu)", names.first.line);
            }
        }
        return {exit_status::not_loaded, name_broken_header(path, shown, names.again)};
    case listing_status::out_of_memory:
        load_errno = ENOMEM;
        break;
    case listing_status::complete:
    case listing_status::disagrees:
        break;
    }
    // This reading loads: it cannot tell why the library's did not.
    return {does_not_load(shown, load_errno), 0};
}
