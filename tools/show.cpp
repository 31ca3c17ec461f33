#include "show.h"

#include <cstring>
#include <string_view>

namespace {

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_comment_mark(char c) noexcept { return c == '#' || c == ';'; }
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

constexpr bool blank_at_either_end(std::string_view s) noexcept
{
    return !s.empty() && (is_blank(s.front()) || is_blank(s.back()));
}

constexpr bool has_line_end(std::string_view s) noexcept
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Where a comment begins in a key or an unquoted value: a mark after a blank.
constexpr bool has_comment(std::string_view s) noexcept
{
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (is_comment_mark(s[i]) && is_blank(s[i - 1])) {
            return true;
        }
    }
    return false;
}

// The grammar trims a header's name and ends it at the first ']'; it trims
// a key, ends it at the first '=' or comment, and takes a line that starts
// with '[', '#' or ';' for something else. So what it hands out passes
// these checks, and a name never needs quoting (the syntax has none for
// names). No text of a line holds a line end.
constexpr bool writable_section(std::string_view name) noexcept
{
    return name.find(']') == std::string_view::npos && !has_line_end(name) &&
           !blank_at_either_end(name);
}

constexpr bool writable_key(std::string_view key) noexcept
{
    return key.find('=') == std::string_view::npos && !has_line_end(key) &&
           !blank_at_either_end(key) && !has_comment(key) &&
           (key.empty() || (key.front() != '[' && !is_comment_mark(key.front())));
}

// Unquoted, a value is trimmed, is quoted when it starts with '"', and ends
// at a comment, which the blank after '=' can begin.
constexpr bool needs_quotes(std::string_view value) noexcept
{
    return !value.empty() && (blank_at_either_end(value) || value.front() == '"' ||
                              is_comment_mark(value.front()) || has_comment(value));
}

const char *stored_value(const config_t *handle, const listed_name &name) noexcept
{
    const char *value = "";
    config_getstr(handle, name.section, name.key, &value);
    return value;
}

void write_text(std::FILE *out, std::string_view text) noexcept
{
    std::fwrite(text.data(), 1, text.size(), out);
}

void write_entry(std::FILE *out, std::string_view key, std::string_view value) noexcept
{
    write_text(out, key);
    if (value.empty()) {
        write_text(out, " =\n");
        return;
    }
    write_text(out, " = ");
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

void write_section(std::FILE *out, const config_t *handle, section_run run, bool after) noexcept
{
    const std::string_view name = run.begin->section;
    if (!name.empty()) {
        if (after) {
            std::putc('\n', out);
        }
        std::fprintf(out, "[%s]\n", run.begin->section);
    } else if (std::string_view(run.begin->key).starts_with(byte_order_mark)) {
        // "" comes first, so its first key would start the text, where a
        // byte-order mark is dropped; a header keeps it in the key.
        write_text(out, "[]\n");
    }
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        write_entry(out, at->key, stored_value(handle, *at));
    }
}

bool selected(section_run run, const char *section) noexcept
{
    return section == nullptr || std::strcmp(run.begin->section, section) == 0;
}

} // namespace

const listed_name *first_unwritable(const config_t *handle, const listing &names,
                                    const char *section) noexcept
{
    const listed_name *const end = names.names.get() + names.count;
    for (section_run run = run_at(names.names.get(), end); run.begin != end;
         run = run_at(run.end, end)) {
        if (!selected(run, section)) {
            continue;
        }
        for (const listed_name *at = run.begin; at != run.end; ++at) {
            if (!writable_section(at->section) || !writable_key(at->key) ||
                has_line_end(stored_value(handle, *at))) {
                return at;
            }
        }
    }
    return nullptr;
}

bool show(std::FILE *out, const config_t *handle, const listing &names, const char *section) noexcept
{
    const listed_name *const end = names.names.get() + names.count;
    bool any = false;
    for (section_run run = run_at(names.names.get(), end); run.begin != end;
         run = run_at(run.end, end)) {
        if (selected(run, section)) {
            write_section(out, handle, run, any);
            any = true;
        }
    }
    return any;
}
