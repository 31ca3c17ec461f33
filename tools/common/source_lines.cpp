// SPDX-License-Identifier: MIT
#include "source_lines.h"
#include "read_file.h"
#include "text_view.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Splits a configuration text into lines and parses each with the parser's own grammar.
// read_source_text loads the bytes and hands them to read_source_lines, which walks them once and
// carries the current section from header to header. The lines are views into those bytes, so the
// bytes must outlive them.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

} // namespace

bool read_source_lines(std::string_view text, source_file &out) noexcept
{
    out = source_file{};
    std::size_t at = 0;
    if (starts_with(text, byte_order_mark)) {
        out.byte_order_mark = slice(text, 0, byte_order_mark.size());
        at = byte_order_mark.size();
    }
    // Built apart and moved into out only at the end, so running out of memory leaves out empty.
    malloc_ptr<source_line[]> lines;
    std::size_t capacity = 0;
    std::size_t count = 0;
    bool line_end_seen = false;
    std::string_view section = "";
    while (at < text.size()) {
        const void *lf = std::memchr(text.data() + at, '\n', text.size() - at);
        const std::size_t newline =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char *>(lf) - text.data())
                          : text.size();
        // A CR before the LF, or before the end, belongs to the line end.
        const std::size_t stop = newline > at && text[newline - 1] == '\r' ? newline - 1 : newline;
        // For "a\r\n" read from 0, newline is 2, stop is 1 and next is 3: the text is "a" and the
        // line end "\r\n". Without an LF, next is the text's size, which ends the loop.
        const std::size_t next = lf != nullptr ? newline + 1 : newline;
        if (!reserve(lines, capacity, count + 1)) {
            return false;
        }
        source_line &line = lines[count];
        line.text = slice(text, at, stop - at);
        line.line_end = slice(text, stop, next - stop);
        line.parsed = brelparser::parse_line(line.text);
        // Updated before the line takes its section, so a header belongs to the section it opens.
        if (line.parsed.kind == brelparser::line_kind::section) {
            section = line.parsed.name;
        }
        line.section = section;
        line.number = static_cast<unsigned long>(count + 1);
        // Needs an LF, so a lone CR at the end of the text never becomes the file's line end.
        if (!line_end_seen && lf != nullptr) {
            out.line_end = line.line_end;
            line_end_seen = true;
        }
        ++count;
        at = next;
    }
    out.lines = std::move(lines);
    out.count = count;
    return true;
}

int read_source_text(const char *path, source_text &out) noexcept
{
    const brelparser::file_text text = brelparser::read_file(path);
    // Owned before the check, so every return frees or keeps the bytes properly.
    out.bytes.reset(text.data);
    if (text.data == nullptr) {
        return text.sys_errno != 0 ? text.sys_errno : -1;
    }
    return read_source_lines({text.data, text.size}, out.file) ? 0 : ENOMEM;
}
