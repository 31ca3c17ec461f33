// SPDX-License-Identifier: MIT
// What the file syntax can hold as it is written: a section's name in a
// header, a key, a value. The grammar trims a header's name and ends it at
// the first ']'; it trims a key, ends it at the first '=' or comment, and
// takes a line that starts with '[', '#' or ';' for something else; no
// text of a line holds a line end. The editor refuses a change that breaks
// these, and show a name or value that another parser handed out.
#ifndef BRELCONFIG_TOOL_FILE_SYNTAX_H
#define BRELCONFIG_TOOL_FILE_SYNTAX_H

#include "syntax.h"

#include <string_view>

constexpr bool blank_at_either_end(std::string_view s) noexcept
{
    return !s.empty() && (brelparser::is_blank(s.front()) || brelparser::is_blank(s.back()));
}

// Why no header can hold name ("it holds ']'"), or null.
const char *section_fault(std::string_view name) noexcept;

// Why no entry can hold key ("it holds '='"), or null.
const char *key_fault(std::string_view key) noexcept;

// Why no entry can hold value, even quoted: it holds a line feed, a
// carriage return or a NUL byte. Else null.
const char *value_fault(std::string_view value) noexcept;

#endif
