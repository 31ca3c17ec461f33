// SPDX-License-Identifier: MIT
// The one JSON writer that every command's --json prints through, so that
// each document escapes a text and writes a number alike (brelconfig(1),
// JSON OUTPUT). A text from a file or a command line is any bytes, and JSON
// is UTF-8 (RFC 8259), so:
// - a text of valid UTF-8 is a JSON string, every character as it is but
//   '"' and '\' (escaped with '\') and the control characters
//   U+0000..U+001F and U+007F..U+009F (as \u00XX);
// - a text that is not valid UTF-8 is the object {"hex":"..."} instead, its
//   bytes as two lower-case hex digits each: never a string that reads as
//   other bytes than the text's, and never invalid JSON.
// "caf\xc3\xa9" gives "café", "a\"b\n" gives "a\"b\u000a" escaped, "\xff"
// gives {"hex":"ff"}.
//
// A document is written as printf writes a line, from a format: on the
// device every call costs flash, and one call per object costs the least.
// Bytes of the format are written as they are, but for:
//   %s  a text, const char *, as above; null for a null pointer
//   %v  a text, const std::string_view *; null for a null pointer
//   %d  a number, long long
//   %n  a line's number, unsigned long; null for 0, which no line has
//   %b  true or false, int
//   %,  a comma when the int is not 0: between the elements of an array
//
//     json_print(stdout, "%,{\"key\":%s,\"value\":%s}", at != first, key, value);
#ifndef BRELCONFIG_TOOL_JSON_WRITER_H
#define BRELCONFIG_TOOL_JSON_WRITER_H

#include <cstdio>
#include <string_view>

// Whether text is valid UTF-8 throughout, as a JSON string must be.
bool is_utf8(std::string_view text) noexcept;

// Writes text as a JSON value: the string or {"hex":...} above.
void json_text(std::FILE *out, std::string_view text) noexcept;

// Writes text, valid UTF-8 (a message's words, which printable.h has
// escaped), as part of a JSON string, between quotes that the caller puts.
void json_escaped(std::FILE *out, std::string_view text) noexcept;

// Writes the format and its values, as above.
void json_print(std::FILE *out, const char *format, ...) noexcept;

#endif
