// SPDX-License-Identifier: MIT
// A second parser behind brelparser.h's three calls and nothing more, as a
// platform's may be, to test the tool against: no diagnostics call, and a
// record of the three interface members only, handed out as one block that
// every call rewrites, texts included, so a caller must copy what it keeps
// (and reading past the three members is a heap overflow that the
// sanitizers and valgrind see).
//
// Its own simple reading, line by line: a trailing CR is dropped, blanks
// (space, tab) are trimmed; an empty line or one starting with '#' or ';'
// is skipped; "[name]" starts a section (the name trimmed, up to the last
// ']'); any other line is "key = value", split at the first '=' and both
// trimmed, or a key without a value. No quotes, no inline comments, no
// syntax errors. It refuses what is not a regular file without saying why
// (errno untouched), and a file it cannot open or read with errno set.
#include "brelparser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct short_record {
    const char *section;
    const char *key;
    const char *value;
};

struct parse_state {
    char *data; // the whole file, NUL-terminated
    std::size_t size;
    std::size_t next;
    char *texts; // section, key and value of the current record
    std::size_t texts_capacity;
    char *section;
    short_record *record;
};

parse_state state;

void release() noexcept
{
    std::free(state.data);
    std::free(state.texts);
    std::free(state.section);
    std::free(state.record);
    state = {};
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

void trim(const char *&begin, const char *&end) noexcept
{
    while (begin < end && is_blank(*begin)) {
        ++begin;
    }
    while (end > begin && is_blank(end[-1])) {
        --end;
    }
}

char *read_all(int fd, std::size_t &size) noexcept
{
    std::size_t capacity = 4096;
    char *data = static_cast<char *>(std::malloc(capacity));
    size = 0;
    for (;;) {
        if (data == nullptr) {
            return nullptr;
        }
        if (size + 1 == capacity) {
            char *bigger = static_cast<char *>(std::realloc(data, capacity * 2));
            if (bigger == nullptr) {
                std::free(data);
                return nullptr;
            }
            data = bigger;
            capacity *= 2;
        }
        const ssize_t got = ::read(fd, data + size, capacity - 1 - size);
        if (got < 0) {
            const int saved = errno;
            std::free(data);
            errno = saved;
            return nullptr;
        }
        if (got == 0) {
            data[size] = '\0';
            return data;
        }
        size += static_cast<std::size_t>(got);
    }
}

// Room for n bytes of texts; the old ones may move or be overwritten.
bool texts_room(std::size_t n) noexcept
{
    if (n <= state.texts_capacity) {
        return true;
    }
    char *bigger = static_cast<char *>(std::realloc(state.texts, n));
    if (bigger == nullptr) {
        return false;
    }
    state.texts = bigger;
    state.texts_capacity = n;
    return true;
}

char *copy_of(const char *begin, const char *end) noexcept
{
    const auto length = static_cast<std::size_t>(end - begin);
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, begin, length);
        copy[length] = '\0';
    }
    return copy;
}

// The record for one "key = value" line, or null when memory ran out.
brelparser_entry *entry_of(const char *begin, const char *end) noexcept
{
    const char *equals = static_cast<const char *>(std::memchr(begin, '=', end - begin));
    const char *key_end = equals != nullptr ? equals : end;
    const char *value = equals != nullptr ? equals + 1 : end;
    const char *value_end = end;
    trim(begin, key_end);
    trim(value, value_end);
    const auto key_length = static_cast<std::size_t>(key_end - begin);
    const auto value_length = static_cast<std::size_t>(value_end - value);
    if (!texts_room(key_length + value_length + 2)) {
        return nullptr;
    }
    char *key_text = state.texts;
    char *value_text = state.texts + key_length + 1;
    std::memcpy(key_text, begin, key_length);
    key_text[key_length] = '\0';
    std::memcpy(value_text, value, value_length);
    value_text[value_length] = '\0';
    *state.record = {state.section, key_text, equals != nullptr ? value_text : nullptr};
    return reinterpret_cast<brelparser_entry *>(state.record);
}

} // namespace

extern "C" [[gnu::visibility("default")]] int brelparser_opencfg(const char *path)
{
    release();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    struct stat info {};
    char *data = nullptr;
    std::size_t size = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        data = read_all(fd, size);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    state.record = static_cast<short_record *>(std::malloc(sizeof(short_record)));
    state.section = copy_of("", "");
    if (data == nullptr || state.record == nullptr || state.section == nullptr) {
        std::free(data);
        release();
        return 0;
    }
    state.data = data;
    state.size = size;
    return 1;
}

extern "C" [[gnu::visibility("default")]] brelparser_entry *brelparser_getcfg(void)
{
    while (state.data != nullptr && state.next < state.size) {
        const char *begin = state.data + state.next;
        const char *stop = static_cast<const char *>(std::memchr(begin, '\n', state.size - state.next));
        const char *end = stop != nullptr ? stop : state.data + state.size;
        state.next = static_cast<std::size_t>(end - state.data) + (stop != nullptr ? 1 : 0);
        if (end > begin && end[-1] == '\r') {
            --end;
        }
        trim(begin, end);
        if (begin == end || *begin == '#' || *begin == ';') {
            continue;
        }
        if (*begin != '[') {
            return entry_of(begin, end);
        }
        const char *name = begin + 1;
        const char *close = end;
        while (close > name && close[-1] != ']') {
            --close;
        }
        const char *name_end = close > name ? close - 1 : end;
        trim(name, name_end);
        char *section = copy_of(name, name_end);
        if (section == nullptr) {
            return nullptr;
        }
        std::free(state.section);
        state.section = section;
    }
    return nullptr;
}

extern "C" [[gnu::visibility("default")]] int brelparser_closecfg(void)
{
    const bool active = state.data != nullptr;
    release();
    return active ? 1 : 0;
}
