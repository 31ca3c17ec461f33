// SPDX-License-Identifier: MIT
// A line of words quoted as a shell quotes them, for the lines that batch
// reads: blanks (spaces, tabs) between words; '...' holds its bytes as they
// are; "..." too, but for \" and \\, which stand for " and \; outside
// quotes, \ takes the next byte as it is. Parts of one word join up
// (a'b'"c" is abc). Nothing is expanded ($, `, * and ~ are bytes like any
// other) and nothing is run, and a line is never continued: a \ at its end
// is an error, as is a quote that it does not close.
#ifndef BRELCONFIG_TOOL_SHELL_WORDS_H
#define BRELCONFIG_TOOL_SHELL_WORDS_H

#include <cstddef>

// Splits the line [begin, end) in place into words, each written over the
// line and NUL-terminated (which may take the byte at end, the line's line
// feed or a NUL), into words, which has room for (end - begin) / 2 + 1:
// their count, or -1 with why set to what is wrong.
long split_words(char *begin, char *end, char **words, const char *&why) noexcept;

#endif
