// SPDX-License-Identifier: MIT
// Names and values as messages show them. They are data from a file or a
// command line, and a terminal obeys the escape sequences in what it
// prints, so a message writes them as text, and a huge value as its start.
#ifndef BRELCONFIG_TOOL_PRINTABLE_H
#define BRELCONFIG_TOOL_PRINTABLE_H

#include <cstddef>
#include <cstdio>
#include <string_view>

// Bytes of a name or value, as written, that one message shows at most
// (as a generated loader's messages do: see printable.cpp).
inline constexpr std::size_t printable_most = 256;

// text, ready for a "%s" of a message:
// - a control byte (below 0x20, or 0x7f), a byte that is not part of valid
//   UTF-8 and a C1 control written in UTF-8 (U+0080 to U+009F, which some
//   terminals obey) become \xHH, except tab, line feed and carriage return,
//   which become \t, \n and \r; a backslash becomes \\, so that a message
//   never shows a byte the text does not hold;
// - valid UTF-8, and every other printable byte, stays as it is;
// - beyond printable_most bytes so written, the rest is cut at a whole
//   character or escape, and "[N more bytes]" says how many of text's own
//   bytes were left out.
// "\033]0;x\a" gives "\x1b]0;x\x07", "caf\xc3\xa9" stays "café",
// "\xff\xc3" gives "\xff\xc3" escaped, "a\nb" gives "a\nb" escaped.
//
//     std::fprintf(stderr, "key \"%s\"\n", printable(key).c_str());
//
// The object lives on the stack, for the statement that prints it.
class printable {
public:
    printable() noexcept { text_[0] = '\0'; } // "": the rest is never read
    explicit printable(std::string_view text) noexcept;
    // The same for a C string, measured here rather than at every call.
    explicit printable(const char *text) noexcept;

    const char *c_str() const noexcept { return text_; }

private:
    // Room for the text as written and for the mark.
    char text_[printable_most + 40];
};

// Bytes of the valid UTF-8 character that starts text (size bytes, at least
// 1): 1 for ASCII, 2 for a C1 control; 0 when no valid character starts it.
// The test of printable above, which shows a C1 control escaped, for JSON.
std::size_t utf8_character(const char *text, std::size_t size) noexcept;

// Writes text in double quotes, as messages show names and values: escaped
// and cut as above.
void write_quoted(std::FILE *out, std::string_view text) noexcept;
void write_quoted(std::FILE *out, const char *text) noexcept;

#endif
