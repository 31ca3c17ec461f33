// SPDX-License-Identifier: MIT
#include "show.h"

#include "file_syntax.h"
#include "syntax.h"
#include "text_view.h"

#include <cstring>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using brelparser::has_comment;
using brelparser::is_comment_mark;

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// Unquoted, a value is trimmed, is quoted when it starts with '"', and ends
// at a comment, which the blank after '=' can begin.
constexpr bool needs_quotes(std::string_view value) noexcept
{
    return !value.empty() && (blank_at_either_end(value) || value.front() == '"' ||
                              is_comment_mark(value.front()) || has_comment(value));
}

void write_text(std::FILE *out, std::string_view text) noexcept
{
    std::fwrite(text.data(), 1, text.size(), out);
}

void write_entry(std::FILE *out, std::string_view key, std::string_view value) noexcept
{
    write_text(out, key);
    if (value.empty()) {
        write_text(out, " =\n"sv);
        return;
    }
    write_text(out, " = "sv);
    if (!needs_quotes(value)) {
        write_text(out, value);
    } else {
        std::putc('"', out);
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                std::putc('\\', out);
            }
            std::putc(c, out);
        }
        std::putc('"', out);
    }
    std::putc('\n', out);
}

void write_section(std::FILE *out, section_run run, bool after) noexcept
{
    const std::string_view name = run.begin->section;
    if (!name.empty()) {
        if (after) {
            std::putc('\n', out);
        }
        std::fprintf(out, "[%s]\n", run.begin->section);
    } else if (starts_with(run.begin->key, utf8_byte_order_mark)) {
        // "" comes first, so its first key would start the text, where a
        // byte-order mark is dropped; a header keeps it in the key.
        write_text(out, "[]\n"sv);
    }
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        write_entry(out, at->key, at->value);
    }
}

} // namespace

const listed_name *first_unwritable(section_run names) noexcept
{
    for (const listed_name *at = names.begin; at != names.end; ++at) {
        // What this tree's parser hands out always fits (file_syntax.h), and
        // a name never needs quoting: the syntax has none for names.
        if (section_fault(at->section) != nullptr || key_fault(at->key) != nullptr ||
            value_fault(at->value) != nullptr) {
            return at;
        }
    }
    return nullptr;
}

void show(std::FILE *out, section_run names) noexcept
{
    for (section_run run = run_at(names.begin, names.end); run.begin != names.end;
         run = run_at(run.end, names.end)) {
        write_section(out, run, run.begin != names.begin);
    }
}
