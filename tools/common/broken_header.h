// SPDX-License-Identifier: MIT
// A section header written without its '[' ("network]"): the line reads as
// a key of the section above. check --warn warns on it, and when it makes a
// key of the section it meant repeat one above, the message that says why
// the file does not load names it too.
#ifndef BRELCONFIG_TOOL_BROKEN_HEADER_H
#define BRELCONFIG_TOOL_BROKEN_HEADER_H

#include "source_lines.h"

#include <cstdio>
#include <string_view>

// Whether line reads as a key that was likely meant as a header: no '=',
// a ']' at its end and no '[' in it ("a[1]" is a key).
bool is_broken_header(const brelparser::parsed_line &line) noexcept;

// Writes what such a line reads as: line reads as key "network]", not as a
// section header (did you mean "[network]"?)
void write_broken_header(std::FILE *out, std::string_view name) noexcept;

// The broken header that made key repeat in section: the last one after the
// key's first entry and no further than its second, with no header between
// it and the second (read as a header, it would have taken the second
// away). Null when there is none.
const source_line *broken_header_behind_repeat(const source_file &file, std::string_view section,
                                               std::string_view key) noexcept;

#endif
