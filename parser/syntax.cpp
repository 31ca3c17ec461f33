// SPDX-License-Identifier: MIT
#include "syntax.h"

namespace brelparser {
namespace {

// Never throws, unlike string_view::substr.
constexpr std::string_view slice(std::string_view s, std::size_t from, std::size_t to) noexcept
{
    return {s.data() + from, to - from};
}

// What may follow a section header or a closing quote: blanks, then nothing
// or a comment.
constexpr bool only_comment(std::string_view rest) noexcept
{
    rest = trim(rest);
    return rest.empty() || is_comment_mark(rest[0]);
}

parsed_line fail(const char *message) noexcept
{
    parsed_line line;
    line.kind = line_kind::error;
    line.error = message;
    return line;
}

// The first ']' closes the header, so a name cannot contain one: "[a]b]" fails because "b]"
// follows the close. "[]" passes with an empty name.
parsed_line parse_header(std::string_view text) noexcept
{
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return fail("unterminated section header");
    }
    if (!only_comment(slice(text, close + 1, text.size()))) {
        return fail("text after section header");
    }
    parsed_line line;
    line.kind = line_kind::section;
    line.name = trim(slice(text, 1, close));
    return line;
}

// text starts at the opening quote.
parsed_line parse_quoted(std::string_view text, parsed_line line) noexcept
{
    // Starts past the opening quote. An escape is stepped over as a pair, so the quote in \" does
    // not end the value; a backslash as the last character has no partner and leaves the value
    // unterminated.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 == text.size()) {
                break;
            }
            if (text[i + 1] != '"' && text[i + 1] != '\\') {
                return fail("unknown escape in quoted value");
            }
            ++i;
        } else if (text[i] == '"') {
            if (!only_comment(slice(text, i + 1, text.size()))) {
                return fail("text after quoted value");
            }
            // The backslashes are still in this view; quoted tells full_line to run unescape over
            // it.
            line.value = slice(text, 1, i);
            line.quoted = true;
            return line;
        }
    }
    return fail("unterminated quoted value");
}

// text is the line from the '=' on (the '=' included, so that a comment mark
// right after "= " is seen as following a blank).
parsed_line parse_value(std::string_view text, parsed_line line) noexcept
{
    // Set even if nothing follows the '=', so "key =" gives an empty value while a bare "key"
    // gives NULL.
    line.has_value = true;
    std::size_t start = 1;
    while (start < text.size() && is_blank(text[start])) {
        ++start;
    }
    if (start < text.size() && text[start] == '"') {
        return parse_quoted(slice(text, start, text.size()), line);
    }
    std::size_t end = start;
    while (end < text.size() && !comment_at(text, end)) {
        ++end;
    }
    line.value = trim(slice(text, start, end));
    return line;
}

} // namespace

parsed_line parse_line(std::string_view text) noexcept
{
    // The scanner has already cut off the CR of a line end, so one found here is stray. Testing
    // before anything else rejects it inside comments and quoted values too.
    if (text.find('\r') != std::string_view::npos) {
        return fail("carriage return without line feed");
    }
    const std::string_view content = trim(text);
    if (content.empty() || is_comment_mark(content[0])) {
        return {};
    }
    if (content[0] == '[') {
        return parse_header(content);
    }
    parsed_line line;
    line.kind = line_kind::entry;
    // Whichever comes first decides: an '=' starts the value, while a comment hides any '=' after
    // it. A line that starts with '=' is an entry with an empty name.
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '=') {
            line.name = trim(slice(content, 0, i));
            return parse_value(slice(content, i, content.size()), line);
        }
        if (comment_at(content, i)) {
            line.name = trim(slice(content, 0, i));
            return line;
        }
    }
    line.name = content;
    return line;
}

// out may be inner's own start: n never passes i, so no byte is overwritten before it is read. The
// four characters a\"b become the three a"b, and the caller must use the returned length.
std::size_t unescape(std::string_view inner, char *out) noexcept
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            ++i;
        }
        out[n++] = inner[i];
    }
    return n;
}

} // namespace brelparser
