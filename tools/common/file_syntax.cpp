// SPDX-License-Identifier: MIT
#include "file_syntax.h"

#include "text_view.h"

using brelparser::has_comment;
using brelparser::is_comment_mark;

const char *value_fault(std::string_view value) noexcept
{
    if (value.find('\n') != std::string_view::npos) {
        return "it holds a line feed";
    }
    if (value.find('\r') != std::string_view::npos) {
        return "it holds a carriage return";
    }
    // The view carries its length, so a NUL inside it is found.
    if (value.find('\0') != std::string_view::npos) {
        return "it holds a NUL byte";
    }
    return nullptr;
}

const char *section_fault(std::string_view name) noexcept
{
    // A name shares its line with the syntax, so what breaks a value breaks it too.
    if (const char *why = value_fault(name)) {
        return why;
    }
    if (name.find(']') != std::string_view::npos) {
        return "it holds ']'";
    }
    return blank_at_either_end(name) ? "it begins or ends with a blank" : nullptr;
}

// The first fault found is the one told: "[a=b" is refused for its '=', not its '['. An empty key
// has no fault here.
const char *key_fault(std::string_view key) noexcept
{
    if (const char *why = value_fault(key)) {
        return why;
    }
    if (key.find('=') != std::string_view::npos) {
        return "it holds '='";
    }
    if (starts_with(key, '[')) {
        return "it begins with '['";
    }
    // front() needs a character, hence the test for empty.
    if (!key.empty() && is_comment_mark(key.front())) {
        return "it begins with a comment mark";
    }
    if (blank_at_either_end(key)) {
        return "it begins or ends with a blank";
    }
    // By now the key does not start with a mark; "a #b" would still be cut short at the '#'.
    return has_comment(key) ? "a comment mark in it follows a blank" : nullptr;
}
