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
    std::size_t count;
    std::size_t next;
    brelparser_error error;
};

[[gnu::tls_model("initial-exec")]] constinit thread_local parse_state state{};

void release_parse(parse_state &st) noexcept
{
    std::free(st.buffer);
    std::free(st.entries);
    st.buffer = nullptr;
    st.entries = nullptr;
    st.count = 0;
    st.next = 0;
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

// The same reading for a line without CR, comment marks or quotes, in far
// fewer steps: trim, then a split at its first '=' (null when it has none).
// Headers, one per section, are left to the grammar. *stop ends the line (an
// LF, a CR or the NUL after the buffer) and is no blank, nor are the line's
// outer characters once found, so no trim needs a bound.
parsed_line plain_line(char *start, char *stop, char *equals) noexcept
{
    char *first = start;
    while (is_blank(*first)) {
        ++first;
    }
    parsed_line line;
    if (first == stop) {
        return line;
    }
    char *last = stop;
    while (is_blank(last[-1])) {
        --last;
    }
    if (*first == '[') {
        return full_line(start, stop);
    }
    line.kind = line_kind::entry;
    if (equals == nullptr) {
        line.name = std::string_view(first, last - first);
        return line;
    }
    // Only the blanks around the '=' remain, which lies in [first, last).
    char *key_end = equals;
    if (key_end != first) {
        while (is_blank(key_end[-1])) {
            --key_end;
        }
    }
    char *value = equals + 1;
    if (value != last) {
        while (is_blank(*value)) {
            ++value;
        }
    }
    line.name = std::string_view(first, key_end - first);
    line.value = std::string_view(value, last - value);
    line.has_value = true;
    return line;
}

// Room for one more record; false when memory ran out. The first array has
// room for a record per 16 bytes of the file, which few files exceed: grown
// by doubling from a small one, a large file's records were copied over and
// over, and the arrays freed on the way broke up the heap that the store is
// then built in. What no record reaches lives only until close.
bool make_room(parse_state &st, std::size_t &capacity, std::size_t file_size) noexcept
{
    if (st.count < capacity) {
        return true;
    }
    const std::size_t bigger =
        capacity == 0 ? std::max<std::size_t>(64, file_size / 16) : capacity * 2;
    if (bigger > SIZE_MAX / sizeof(brelparser_entry)) {
        return false;
    }
    void *grown = std::realloc(st.entries, bigger * sizeof(brelparser_entry));
    if (grown == nullptr) {
        return false;
    }
    st.entries = static_cast<brelparser_entry *>(grown);
    capacity = bigger;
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

// One pass over the file: checks every line and records every entry. On
// failure fills st.error: a NUL byte anywhere first, else the first line
// that breaks the syntax.
bool cut_entries(parse_state &st, char *data, std::size_t size) noexcept
{
    char *const end = data + size;
    char *next = data;
    if (std::string_view(data, size).starts_with(byte_order_mark)) {
        next += byte_order_mark.size();
    }
    static_assert(file_text::padding >= line_scanner_padding);
    line_scanner lines(next, end);
    std::size_t capacity = 0;
    const char *section = "";
    for (unsigned long number = 1; next != end; ++number) {
        char *const start = next;
        const line_marks marks = lines.line(start);
        next = marks.next;
        // The scanner counts a NUL as special, so only these lines can hold one.
        if (marks.special && nul_from(st, start, marks.stop, number)) {
            return false;
        }
        const parsed_line line = marks.special ? full_line(start, marks.stop)
                                               : plain_line(start, marks.stop, marks.equals);
        if (line.kind == line_kind::error) {
            if (!nul_from(st, start, end, number)) {
                st.error = {line.error, 0, number};
            }
            return false;
        }
        if (line.kind == line_kind::section) {
            section = terminate(line.name);
        } else if (line.kind == line_kind::entry) {
            if (!make_room(st, capacity, size)) {
                st.error = {cannot_read, ENOMEM, 0};
                return false;
            }
            const char *value = line.has_value ? terminate(line.value) : nullptr;
            st.entries[st.count++] = {section, terminate(line.name), value, number};
        }
    }
    return true;
}

} // namespace
} // namespace brelparser

using namespace brelparser;

extern "C" [[gnu::visibility("default")]] int brelparser_opencfg(const char *path)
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

extern "C" [[gnu::visibility("default")]] brelparser_entry *brelparser_getcfg(void)
{
    parse_state &st = state;
    return st.next < st.count ? &st.entries[st.next++] : nullptr;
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
