// The three parser calls and the diagnostics call. A parse is read and
// validated whole at open; the entries are then cut out of that one buffer
// in place (NUL-terminated, quotes unescaped), so nothing is allocated per
// entry and every text stays valid until close.
#include "brelparser.h"
#include "brelparser_error.h"
#include "read_file.h"
#include "syntax.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace brelparser {
namespace {

constexpr const char *cannot_read = "cannot read";
constexpr const char *not_regular = "not a regular file";
constexpr const char *nul_byte = "NUL byte in file";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Walks the buffer line by line; the same walk validates at open and hands
// out entries later, so both agree on every line.
struct cursor {
    char *next = nullptr;
    char *end = nullptr;
    unsigned long line = 0;

    // The next line without its line end; false at the end of the buffer.
    bool advance(std::string_view &text) noexcept
    {
        if (next == end) {
            return false;
        }
        char *const start = next;
        auto *newline = static_cast<char *>(std::memchr(start, '\n', end - start));
        char *stop = newline != nullptr ? newline : end;
        next = newline != nullptr ? newline + 1 : end;
        if (stop > start && stop[-1] == '\r') {
            --stop;
        }
        ++line;
        text = std::string_view(start, stop - start);
        return true;
    }
};

// Per thread, so that parses on different threads stay apart. Trivially
// destructible and zero-initialised: thread_local then needs no runtime
// support. A thread that exits in the middle of a parse leaks its buffer.
struct parse_state {
    char *buffer;
    cursor position;
    const char *section;
    brelparser_entry entry;
    brelparser_error error;
};

constinit thread_local parse_state state{};

void release_parse() noexcept
{
    std::free(state.buffer);
    state.buffer = nullptr;
    state.position = cursor{};
}

cursor start_of(char *data, std::size_t size) noexcept
{
    cursor c{data, data + size, 0};
    if (std::string_view(data, size).starts_with(byte_order_mark)) {
        c.next += byte_order_mark.size();
    }
    return c;
}

unsigned long line_of(const char *data, const char *at) noexcept
{
    unsigned long line = 1;
    for (const char *p = data; p != at; ++p) {
        line += *p == '\n';
    }
    return line;
}

// Checks the whole file before any entry is handed out. On failure fills
// error: a NUL byte anywhere first (the file is not text), else the first
// line that breaks the syntax.
bool validate(char *data, std::size_t size, brelparser_error &error) noexcept
{
    if (const void *nul = std::memchr(data, '\0', size)) {
        error = {nul_byte, 0, line_of(data, static_cast<const char *>(nul))};
        return false;
    }
    cursor c = start_of(data, size);
    std::string_view text;
    while (c.advance(text)) {
        const parsed_line line = parse_line(text);
        if (line.kind == line_kind::error) {
            error = {line.error, 0, c.line};
            return false;
        }
    }
    return true;
}

// Cuts a view out of the buffer as a NUL-terminated text. Writing at the end
// of the view is safe: it lies within the line, at its end, or on the NUL
// that follows the buffer, and nothing before the cursor is read again.
const char *terminate(std::string_view view) noexcept
{
    auto *at = const_cast<char *>(view.data());
    at[view.size()] = '\0';
    return at;
}

} // namespace
} // namespace brelparser

using namespace brelparser;

extern "C" [[gnu::visibility("default")]] int brelparser_opencfg(const char *path)
{
    release_parse();
    state.error = {};
    if (path == nullptr) {
        state.error = {cannot_read, EINVAL, 0};
        return 0;
    }
    const file_text file = read_file(path);
    if (file.data == nullptr) {
        state.error = {file.not_regular ? not_regular : cannot_read, file.sys_errno, 0};
        return 0;
    }
    if (!validate(file.data, file.size, state.error)) {
        std::free(file.data);
        return 0;
    }
    state.buffer = file.data;
    state.position = start_of(file.data, file.size);
    state.section = "";
    return 1;
}

extern "C" [[gnu::visibility("default")]] brelparser_entry *brelparser_getcfg(void)
{
    if (state.buffer == nullptr) {
        return nullptr;
    }
    std::string_view text;
    while (state.position.advance(text)) {
        const parsed_line line = parse_line(text);
        if (line.kind == line_kind::section) {
            state.section = terminate(line.name);
        } else if (line.kind == line_kind::entry) {
            const char *value = nullptr;
            if (line.quoted) {
                auto *out = const_cast<char *>(line.value.data());
                value = terminate(std::string_view(out, unescape(line.value, out)));
            } else if (line.has_value) {
                value = terminate(line.value);
            }
            state.entry = {state.section, terminate(line.name), value, state.position.line};
            return &state.entry;
        }
    }
    return nullptr;
}

extern "C" [[gnu::visibility("default")]] int brelparser_closecfg(void)
{
    const bool active = state.buffer != nullptr;
    release_parse();
    return active ? 1 : 0;
}

extern "C" [[gnu::visibility("default")]] const brelparser_error *brelparser_errorcfg(void)
{
    return &state.error;
}
