// SPDX-License-Identifier: MIT
// The three parser calls and the diagnostics call. A parse is read, checked
// and cut at open, in one pass: each entry's texts are NUL-terminated in
// place in the file's buffer (quotes unescaped) and its record goes into an
// array, so a syntax error anywhere fails the open before any entry is
// handed out, and every text stays valid until close.
#include "brelparser.h"
#include "brelparser_error.h"
#include "line_scan.h"
#include "read_file.h"
#include "syntax.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace brelparser {
namespace {

constexpr const char *cannot_read = "cannot read";
constexpr const char *not_regular = "not a regular file";
constexpr const char *nul_byte = "NUL byte in file";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Per thread, so that parses on different threads stay apart. Trivially
// destructible and zero-initialised: thread_local then needs no runtime
// support. A thread that exits in the middle of a parse leaks its buffer
// and records.
// Initial-exec: a plain thread-pointer load instead of a __tls_get_addr
// call per entry; the block is small enough for the static TLS space glibc
// keeps even for a dlopen'd library.
struct parse_state {
    char *buffer;
    brelparser_entry *entries;
    // The records not yet handed out: [next, end).
    brelparser_entry *next;
    brelparser_entry *end;
    brelparser_error error;
};

[[gnu::tls_model("initial-exec")]] constinit thread_local parse_state state{};

void release_parse(parse_state &st) noexcept
{
    std::free(st.buffer);
    std::free(st.entries);
    st.buffer = nullptr;
    st.entries = nullptr;
    st.next = nullptr;
    st.end = nullptr;
}

// Cuts a view out of the buffer as a NUL-terminated text. Writing at the end
// of the view is safe: it lies within the current line, at its end, or on
// the NUL that follows the buffer, and nothing before the next line is read
// again.
const char *terminate(std::string_view view) noexcept
{
    auto *at = const_cast<char *>(view.data());
    at[view.size()] = '\0';
    return at;
}

// The line as the full grammar reads it: blank, header, entry or error.
parsed_line full_line(char *start, char *stop) noexcept
{
    parsed_line line = parse_line(std::string_view(start, stop - start));
    if (line.kind == line_kind::entry && line.quoted) {
        auto *out = const_cast<char *>(line.value.data());
        line.value = std::string_view(out, unescape(line.value, out));
    }
    return line;
}

// The trims of a line without CR, comment marks or quotes. *stop ends the
// line (an LF, a CR or the NUL after the buffer) and is no blank, nor are
// the line's outer characters once found, so no trim needs a bound.
// A blank is looked up in a table: is_blank's compares are three branches
// for each blank of " = ", and on the target a lookup took 2 to 4 % off the
// parse. Always inline: each runs a few times per line, and -Os would make
// all three calls.
constexpr std::array<bool, 256> blank_bytes = [] {
    std::array<bool, 256> table{};
    table[' '] = true;
    table['\t'] = true;
    return table;
}();

[[gnu::always_inline]] inline bool blank_at(const char *at) noexcept
{
    return blank_bytes[static_cast<unsigned char>(*at)];
}

[[gnu::always_inline]] inline char *skip_blanks(char *at) noexcept
{
    while (blank_at(at)) {
        ++at;
    }
    return at;
}

[[gnu::always_inline]] inline char *back_over_blanks(char *end) noexcept
{
    while (blank_at(end - 1)) {
        --end;
    }
    return end;
}

// A header in such a line, [first, last) its text without outer blanks:
// "[name]" as the grammar reads it, in a few steps. Any other form is an
// error, worded by the grammar.
parsed_line plain_header(char *start, char *first, char *last, char *stop) noexcept
{
    char *const close = last - 1;
    if (*close != ']' || close == first ||
        std::memchr(first + 1, ']', static_cast<std::size_t>(close - first - 1)) != nullptr) {
        return full_line(start, stop);
    }
    char *const name = skip_blanks(first + 1);
    char *name_end = close;
    while (name_end != name && is_blank(name_end[-1])) {
        --name_end;
    }
    parsed_line line;
    line.kind = line_kind::section;
    line.name = std::string_view(name, name_end - name);
    return line;
}

// What the loop carries from line to line. Passed and returned by value, so
// that in the loop it lives in registers.
struct cut_position {
    char *next;           // where the next line starts; null after a failure
    unsigned long number; // its line number
    const char *section;
    brelparser_entry *record; // where the next record goes
    std::size_t room;         // records that fit from there on
    std::size_t capacity;     // records that fit in st.entries
};

// Room for one more record; false when memory ran out. The first array has
// room for a record per 16 bytes of the file, which few files exceed: grown
// by doubling from a small one, a large file's records were copied over and
// over, and the arrays freed on the way broke up the heap that the store is
// then built in. What no record reaches lives only until close.
bool make_room(parse_state &st, cut_position &at, std::size_t file_size) noexcept
{
    const std::size_t count = at.capacity - at.room;
    const std::size_t bigger =
        at.capacity == 0 ? std::max<std::size_t>(64, file_size / 16) : at.capacity * 2;
    if (bigger > SIZE_MAX / sizeof(brelparser_entry)) {
        return false;
    }
    void *grown = std::realloc(st.entries, bigger * sizeof(brelparser_entry));
    if (grown == nullptr) {
        return false;
    }
    st.entries = static_cast<brelparser_entry *>(grown);
    at.record = st.entries + count;
    at.room = bigger - count;
    at.capacity = bigger;
    return true;
}

// A NUL byte anywhere in the file outranks any syntax error: the file is
// not text. from is the start of line number; the lines before it hold
// none, and their line ends may have been overwritten already.
bool nul_from(parse_state &st, const char *from, const char *end, unsigned long number) noexcept
{
    const void *nul = std::memchr(from, '\0', static_cast<std::size_t>(end - from));
    if (nul == nullptr) {
        return false;
    }
    const auto *at = static_cast<const char *>(nul);
    st.error = {nul_byte, 0, number + static_cast<unsigned long>(std::count(from, at, '\n'))};
    return true;
}

void add_record(cut_position &at, const char *key, const char *value) noexcept
{
    *at.record++ = {at.section, key, value, at.number};
    --at.room;
}

// Any line that cut_common_line leaves, through the full grammar. On
// failure fills st.error and returns a null next. Out of line: most files
// come here only for their comments and quoted values, and its many paths
// would otherwise crowd the registers of the common one.
[[gnu::noinline]] cut_position cut_line(parse_state &st, cut_position at, line_marks marks,
                                        char *end, std::size_t file_size) noexcept
{
    char *const start = at.next;
    at.next = nullptr; // until the line is read
    // The scanner counts a NUL as special, so only these lines can hold one.
    if (marks.special && nul_from(st, start, marks.stop, at.number)) {
        return at;
    }
    const parsed_line line = full_line(start, marks.stop);
    if (line.kind == line_kind::error) {
        if (!nul_from(st, start, end, at.number)) {
            st.error = {line.error, 0, at.number};
        }
        return at;
    }
    if (line.kind == line_kind::section) {
        at.section = terminate(line.name);
    } else if (line.kind == line_kind::entry) {
        if (at.room == 0 && !make_room(st, at, file_size)) {
            st.error = {cannot_read, ENOMEM, 0};
            return at;
        }
        const char *value = line.has_value ? terminate(line.value) : nullptr;
        add_record(at, terminate(line.name), value);
    }
    at.next = start;
    return at;
}

// The lines that make up most files, without rare bytes: "key = value",
// blank lines and "[name]" headers, cut and recorded in the fewest steps.
// false for any other line (and for a full record array), left to
// cut_line. Neither moves at to the next line: the loop does.
bool cut_common_line(cut_position &at, const line_marks &marks) noexcept
{
    char *const first = skip_blanks(at.next);
    char *const equals = marks.equals;
    // With an '=' after first, first is no blank line's stop either.
    if (equals == nullptr || equals == first || *first == '[' || at.room == 0) {
        if (first == marks.stop) {
            return true;
        }
        if (*first != '[') {
            return false;
        }
        const parsed_line line =
            plain_header(at.next, first, back_over_blanks(marks.stop), marks.stop);
        if (line.kind != line_kind::section) {
            return false;
        }
        at.section = terminate(line.name);
        return true;
    }
    char *const last = back_over_blanks(marks.stop);
    char *const key_end = back_over_blanks(equals);
    char *const value = equals + 1 == last ? last : skip_blanks(equals + 1);
    *key_end = '\0';
    *last = '\0';
    add_record(at, first, value);
    return true;
}

// One pass over the file: checks every line and records every entry. On
// failure fills st.error: a NUL byte anywhere first, else the first line
// that breaks the syntax.
bool cut_entries(parse_state &st, char *data, std::size_t size) noexcept
{
    char *const end = data + size;
    cut_position at{data, 1, "", nullptr, 0, 0};
    // Not string_view::starts_with: unoptimised, it goes through substr,
    // whose range check throws from libstdc++, which the device lacks.
    if (size >= byte_order_mark.size() &&
        std::memcmp(data, byte_order_mark.data(), byte_order_mark.size()) == 0) {
        at.next += byte_order_mark.size();
    }
    static_assert(file_text::padding >= line_scanner_padding);
    line_scanner lines(at.next, end);
    while (at.next != end) {
        const line_marks marks = lines.line(at.next);
        if (marks.special || !cut_common_line(at, marks)) {
            at = cut_line(st, at, marks, end, size);
            if (at.next == nullptr) {
                return false;
            }
        }
        at.next = marks.next;
        ++at.number;
    }
    st.next = st.entries;
    st.end = at.record;
    return true;
}

} // namespace
} // namespace brelparser

using namespace brelparser;

// Hot: placed together at the start of the code, with getcfg, so that the
// loop lies within one 4 KiB page. qemu, on which the target's figures are
// taken, chains translated code only within a page, and the same loop run
// across a page boundary there took a fifth longer.
extern "C" [[gnu::visibility("default"), gnu::hot]] int brelparser_opencfg(const char *path)
{
    parse_state &st = state;
    release_parse(st);
    st.error = {};
    if (path == nullptr) {
        st.error = {cannot_read, EINVAL, 0};
        return 0;
    }
    const file_text file = read_file(path);
    if (file.data == nullptr) {
        st.error = {file.not_regular ? not_regular : cannot_read, file.sys_errno, 0};
        return 0;
    }
    st.buffer = file.data;
    if (!cut_entries(st, file.data, file.size)) {
        release_parse(st);
        return 0;
    }
    return 1;
}

extern "C" [[gnu::visibility("default"), gnu::hot]] brelparser_entry *brelparser_getcfg(void)
{
    parse_state &st = state;
    return st.next != st.end ? st.next++ : nullptr;
}

extern "C" [[gnu::visibility("default")]] int brelparser_closecfg(void)
{
    parse_state &st = state;
    const bool active = st.buffer != nullptr;
    release_parse(st);
    return active ? 1 : 0;
}

extern "C" [[gnu::visibility("default")]] const brelparser_error *brelparser_errorcfg(void)
{
    return &state.error;
}
