// SPDX-License-Identifier: MIT
#include "lint.h"

#include "broken_header.h"
#include "printable.h"
#include "text_view.h"

#include <cstdlib>

namespace {

using brelparser::is_blank;
using brelparser::is_comment_mark;
using brelparser::line_kind;
using std::string_view;

// The blanks that text starts with.
std::size_t indent(string_view text) noexcept
{
    std::size_t n = 0;
    while (n < text.size() && is_blank(text[n])) {
        ++n;
    }
    return n;
}

string_view trim_front(string_view s) noexcept
{
    return slice(s, indent(s));
}

// The text of the line after a view into it.
string_view after(const source_line &line, string_view part) noexcept
{
    return slice(line.text, static_cast<std::size_t>(part.data() + part.size() - line.text.data()));
}

// The inline comment that ends an entry's line, from its mark on; empty
// when there is none or the value is quoted (then it was written on purpose).
string_view inline_comment(const source_line &line) noexcept
{
    const brelparser::parsed_line &parsed = line.parsed;
    if (parsed.quoted) {
        return {};
    }
    const string_view rest = trim_front(after(line, parsed.has_value ? parsed.value : parsed.name));
    return !rest.empty() && is_comment_mark(rest[0]) ? rest : string_view{};
}

bool has_blank(string_view s) noexcept
{
    for (const char c : s) {
        if (is_blank(c)) {
            return true;
        }
    }
    return false;
}

// A part of a name or value, escaped and cut as printable.h says.
void write_printable(std::FILE *out, string_view text) noexcept
{
    std::fputs(printable(text).c_str(), out);
}

// "lan_mtu 1500" or "lan_mtu : 1500" as the entry it likely means.
void write_entry_hint(std::FILE *out, string_view name) noexcept
{
    std::size_t end = 0;
    while (end < name.size() && !is_blank(name[end]) && name[end] != ':') {
        ++end;
    }
    string_view value = trim_front(slice(name, end));
    if (!value.empty() && value[0] == ':') {
        value = trim_front(slice(value, 1));
    }
    std::fputs("(did you mean \"", out);
    write_printable(out, slice(name, 0, end));
    std::fputs(value.empty() ? " =" : " = ", out);
    write_printable(out, value);
    std::fputs("\"?)", out);
}

// MySQL's "!include", PulseAudio's ".include", Mercurial's "%include".
bool starts_include(string_view content) noexcept
{
    return starts_with(content, '!') || starts_with(content, ".include") ||
           starts_with(content, "%include");
}

// Whether text holds an odd number of the quote mark: one is left open.
bool odd_quotes(string_view text, char quote) noexcept
{
    std::size_t n = 0;
    for (const char c : text) {
        n += c == quote ? 1 : 0;
    }
    return n % 2 != 0;
}

// Whether text leaves a quote open, as a shell command cut at " ;" does.
bool quote_left_open(string_view text) noexcept
{
    return odd_quotes(text, '\'') || odd_quotes(text, '"');
}

// A value that this syntax keeps a quote mark in, likely by mistake: one
// that opens with a ' that no other closes, or ends with a " that no other
// opened: it's and say "hi" are whole. Only "..." around a whole value
// quotes it.
bool stray_quote(string_view value) noexcept
{
    return (starts_with(value, '\'') && odd_quotes(value, '\'')) ||
           (ends_with(value, '"') && odd_quotes(value, '"'));
}

// Whether line, indented deeper than the entry head, reads to other INI
// readers as more of head's value. An indented "key = value" after an
// empty value (or under a header, where there is no head) may be an entry
// of its own; after a value it likely continues it.
bool continues(const source_line &line, const source_line &head) noexcept
{
    const brelparser::parsed_line &parsed = line.parsed;
    return !parsed.has_value || parsed.name.empty() || !head.parsed.value.empty();
}

// The line's own finding, if any; head is the entry that the line
// continues, or null.
void judge_line(const source_line &line, const source_line *head, check_report &report) noexcept
{
    const brelparser::parsed_line &parsed = line.parsed;
    std::FILE *out = report.out();
    if (starts_include(trim_front(line.text))) {
        if (report.begin_warning(rule::include, line)) {
            std::fputs("line reads as key ", out);
            write_quoted(out, parsed.name);
            if (parsed.has_value) {
                std::fputs(" with value ", out);
                write_quoted(out, parsed.value);
            }
            std::fputs(", not as an include", out);
            report.end_warning(rule::include);
        }
        return;
    }
    if (head != nullptr) {
        if (report.begin_warning(rule::continuation, line)) {
            std::fputs("indented line reads as key ", out);
            write_quoted(out, parsed.name);
            if (parsed.has_value) {
                std::fputs(" with value ", out);
                write_quoted(out, parsed.value);
            } else {
                std::fputs(" without a value", out);
            }
            std::fputs(", not as more of the value of ", out);
            write_quoted(out, head->parsed.name);
            std::fprintf(out, " (line %lu)", head->number);
            report.end_warning(rule::continuation);
        }
        return;
    }
    if (is_broken_header(parsed)) {
        if (report.begin_warning(rule::broken_header, line)) {
            write_broken_header(out, parsed.name);
            report.end_warning(rule::broken_header);
        }
        return;
    }
    if (!parsed.has_value && has_blank(parsed.name)) {
        if (report.begin_warning(rule::key_with_blank, line)) {
            std::fputs("key ", out);
            write_quoted(out, parsed.name);
            std::fputs(" has no value ", out);
            write_entry_hint(out, parsed.name);
            report.end_warning(rule::key_with_blank);
        }
        return;
    }
    const string_view comment = inline_comment(line);
    if (!comment.empty() && !parsed.has_value && comment.find('=') != string_view::npos) {
        if (report.begin_warning(rule::inline_comment, line)) {
            std::fputs("line reads as key ", out);
            write_quoted(out, parsed.name);
            std::fputs(" without a value, then the comment ", out);
            write_quoted(out, comment);
            report.end_warning(rule::inline_comment);
        }
        return;
    }
    // A comment written as one is a mark and a blank: "; default 50MB".
    if (!comment.empty() && parsed.has_value &&
        ((comment.size() > 1 && !is_blank(comment[1])) || quote_left_open(parsed.value))) {
        if (report.begin_warning(rule::inline_comment, line)) {
            std::fputs("value of ", out);
            write_quoted(out, parsed.name);
            std::fputs(" reads as ", out);
            write_quoted(out, parsed.value);
            std::fputs(", then the comment ", out);
            write_quoted(out, comment);
            std::fputs(" (quote the value to keep it)", out);
            report.end_warning(rule::inline_comment);
        }
        return;
    }
    if (parsed.has_value && !parsed.quoted && stray_quote(parsed.value)) {
        if (report.begin_warning(rule::stray_quote, line)) {
            std::fputs("value of ", out);
            write_quoted(out, parsed.name);
            std::fputs(" reads as ", out);
            write_quoted(out, parsed.value);
            std::fputs(", the quote mark included", out);
            report.end_warning(rule::stray_quote);
        }
    }
}

constexpr char folded(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int compare_folded(string_view a, string_view b) noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(folded(a[i]));
        const auto y = static_cast<unsigned char>(folded(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return (a.size() > b.size()) - (a.size() < b.size());
}

int by_section_then_folded_key(const void *a, const void *b) noexcept
{
    const auto *x = *static_cast<const source_line *const *>(a);
    const auto *y = *static_cast<const source_line *const *>(b);
    if (const int c = x->section.compare(y->section); c != 0) {
        return c;
    }
    if (const int c = compare_folded(x->parsed.name, y->parsed.name); c != 0) {
        return c;
    }
    return (x->number > y->number) - (x->number < y->number);
}

// Keys of one section that differ in letter case only, each reported at
// the later line. Sorted, so that a large section stays O(n log n).
void judge_key_case(const source_line **entries, std::size_t count, check_report &report) noexcept
{
    if (count == 0) {
        return; // qsort's array may not be null
    }
    std::qsort(entries, count, sizeof entries[0], by_section_then_folded_key);
    std::FILE *out = report.out();
    for (std::size_t first = 0, i = 1; i < count; ++i) {
        const source_line &a = *entries[first];
        const source_line &b = *entries[i];
        if (a.section != b.section || compare_folded(a.parsed.name, b.parsed.name) != 0) {
            first = i;
            continue;
        }
        if (a.parsed.name != b.parsed.name && report.begin_warning(rule::key_case, b)) {
            std::fputs("key ", out);
            write_quoted(out, b.parsed.name);
            std::fputs(" in section ", out);
            write_quoted(out, b.section);
            std::fputs(" differs only in letter case from ", out);
            write_quoted(out, a.parsed.name);
            std::fprintf(out, " (line %lu)", a.number);
            report.end_warning(rule::key_case);
        }
    }
}

} // namespace

bool lint(const source_file &file, unsigned long said, check_report &report) noexcept
{
    // The entry that a line indented deeper would continue, as other INI
    // readers join such lines: the last entry less indented than the lines
    // after it, unless a header came between. Comments and blank lines do
    // not end it, nor does a line that the grammar refuses (in a file that
    // does not load) indented as more of it; indented "key = value" lines
    // under a header are ordinary.
    const source_line *head = nullptr;
    // The entries that are keys in their author's eyes too, for key-case.
    malloc_ptr<const source_line *[]> keys;
    std::size_t capacity = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &line = file.lines[i];
        const line_kind kind = line.parsed.kind;
        if (kind == line_kind::blank) {
            continue;
        }
        const bool deeper = head != nullptr && indent(line.text) > indent(head->text);
        if (kind != line_kind::entry) {
            if (kind == line_kind::section || !deeper) {
                head = nullptr;
            }
            continue;
        }
        const source_line *continued = deeper && continues(line, *head) ? head : nullptr;
        if (line.number != said) {
            judge_line(line, continued, report);
        }
        if (!deeper) {
            head = &line;
        }
        if (continued == nullptr) {
            if (!reserve(keys, capacity, count + 1)) {
                return false;
            }
            keys[count++] = &line;
        }
    }
    judge_key_case(keys.get(), count, report);
    return true;
}
