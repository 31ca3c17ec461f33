// SPDX-License-Identifier: MIT
// A configuration file's bytes as its lines, each read by the parser's own
// line grammar (parse_line), so that what edits or judges a file finds its
// lines exactly as a load reads them.
#ifndef BRELCONFIG_TOOL_SOURCE_LINES_H
#define BRELCONFIG_TOOL_SOURCE_LINES_H

#include "heap.h"
#include "syntax.h"

#include <cstddef>
#include <string_view>

struct source_line {
    // The line without its line end (and, on line 1, without a byte-order
    // mark): what parse_line read.
    std::string_view text;
    // "\n", "\r\n", "" for a last line without one, or "\r" for a last line
    // that ends in a lone CR, which a load strips as it does a CR LF's.
    std::string_view line_end;
    brelparser::parsed_line parsed; // its views point into text
    // The section the line belongs to: "" before the first header; a
    // header's own name on a header line. A view into a header's text.
    std::string_view section;
    unsigned long number; // 1-based
};

struct source_file {
    std::string_view byte_order_mark; // "\xEF\xBB\xBF" when the text starts with one, else ""
    malloc_ptr<source_line[]> lines;
    std::size_t count = 0;
    // The line end of the first line that has one ("\n" or "\r\n"), or "\n":
    // what a line added to the file ends with.
    std::string_view line_end{"\n", 1};
};

// Reads text, which must outlive out, into its lines: a line ends at an LF
// or at the end of the text, and text after the last LF (if any) is a last
// line. Lines that break the syntax are kept with kind error. A NUL byte is
// read as any other (a load refuses the file). false, with out empty, when
// memory runs out.
bool read_source_lines(std::string_view text, source_file &out) noexcept;

// A file's bytes, read whole, and its lines, which point into them.
struct source_text {
    malloc_ptr<char[]> bytes;
    source_file file;
};

// Reads the file at path into out: 0, else the errno of the step that
// failed (ENOMEM when memory ran out), or -1 when path names no regular file.
int read_source_text(const char *path, source_text &out) noexcept;

#endif
