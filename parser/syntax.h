// SPDX-License-Identifier: MIT
// The line grammar of the configuration syntax, kept apart from file
// handling so that it can be read (and tested) on its own.
#ifndef BRELPARSER_SYNTAX_H
#define BRELPARSER_SYNTAX_H

#include <cstddef>
#include <string_view>

namespace brelparser {

// Blanks, which surround names and values: space and tab.
// Most bytes tested are letters or digits, which the first compare clears.
// Always inline: -Os would otherwise make it a call per byte tested.
[[gnu::always_inline]] constexpr bool is_blank(char c) noexcept
{
    return c <= ' ' && (c == ' ' || c == '\t');
}

// s without the blanks at either end.
constexpr std::string_view trim(std::string_view s) noexcept
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && is_blank(s[begin])) {
        ++begin;
    }
    while (end > begin && is_blank(s[end - 1])) {
        --end;
    }
    return {s.data() + begin, end - begin};
}

constexpr bool is_comment_mark(char c) noexcept { return c == '#' || c == ';'; }

// Within a key or an unquoted value a comment mark starts a comment only
// right after a blank, so "a#b" and "pass;word" stay whole.
constexpr bool comment_at(std::string_view s, std::size_t i) noexcept
{
    return is_comment_mark(s[i]) && i > 0 && is_blank(s[i - 1]);
}

// Whether a key or an unquoted value written as s would end at a comment.
constexpr bool has_comment(std::string_view s) noexcept
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (comment_at(s, i)) {
            return true;
        }
    }
    return false;
}

enum class line_kind { blank, section, entry, error };

struct parsed_line {
    line_kind kind = line_kind::blank;
    // Section name, or key: a view into the line.
    std::string_view name;
    // Value as written: for a quoted value the text between the quotes with
    // its escapes still in it.
    std::string_view value;
    bool has_value = false; // false for a key written without '='
    bool quoted = false;
    const char *error = nullptr; // static message when kind is error
};

// Parses one line without its line end. Never reads outside text.
parsed_line parse_line(std::string_view text) noexcept;

// Writes the unescaped form of a quoted value's inner text to out, which may
// be inner.data() itself (the result is never longer). Returns its length.
std::size_t unescape(std::string_view inner, char *out) noexcept;

} // namespace brelparser

#endif
