// SPDX-License-Identifier: MIT
#include "floor.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

// The whole file in one heap buffer with a NUL after it; null on failure.
char *read_whole(const char *path, std::size_t &size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    char *data = nullptr;
    if (::fstat(fd, &info) == 0) {
        // Callers may rely on size only when the returned pointer is not null, as it is set before
        // the read has succeeded.
        size = static_cast<std::size_t>(info.st_size);
        data = static_cast<char *>(std::malloc(size + 1));
        // One read has to deliver the whole file; a short count is treated as failure, like an
        // error. The extra byte holds the NUL.
        if (data != nullptr && ::read(fd, data, size) == static_cast<ssize_t>(size)) {
            data[size] = '\0';
        } else {
            std::free(data);
            data = nullptr;
        }
    }
    ::close(fd);
    return data;
}

floor_section *find(floor_section *s, const char *name)
{
    for (; s != nullptr && std::strcmp(s->name, name) != 0; s = s->next) {
    }
    return s;
}

// A linear walk for each new entry, so loading a section costs time quadratic in its number of
// keys.
bool repeated(const floor_section *s, const char *key)
{
    for (const floor_entry *e = s->entries; e != nullptr; e = e->next) {
        if (std::strcmp(e->key, key) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Cuts the buffer into strings in place by writing NULs over newlines, brackets and key ends, then
// copies what it keeps with strdup. That is why the buffer can be freed before returning, and why
// current may point into it until then.
floor_section *floor_load(const char *path)
{
    std::size_t size = 0;
    char *const data = read_whole(path, size);
    if (data == nullptr) {
        return nullptr;
    }
    floor_section *sections = nullptr;
    const char *current = "";
    bool ok = true;
    for (char *line = data, *const end = data + size; ok && line < end;) {
        char *stop = static_cast<char *>(std::memchr(line, '\n', end - line));
        // A last line without a newline ends at end, where read_whole left room for the NUL, so
        // the write stays inside the buffer.
        stop = stop != nullptr ? stop : end;
        *stop = '\0';
        if (*line == '[') {
            if (char *close = std::strchr(line, ']')) {
                *close = '\0';
                current = line + 1;
            }
        } else if (char *eq = std::strchr(line, '='); eq != nullptr && *line != '#') {
            char *key_end = eq;
            // Steps back over spaces before the equals sign: "mtu  = 1500" gives the key "mtu",
            // and the loop after it gives the value "1500". Spaces at the end of a value stay.
            while (key_end > line && key_end[-1] == ' ') {
                --key_end;
            }
            *key_end = '\0';
            char *value = eq + 1;
            while (*value == ' ') {
                ++value;
            }
            floor_section *s = find(sections, current);
            // A section is made at its first entry, so a header with no entries below it leaves
            // nothing in the store. A header seen again adds to the section already there.
            if (s == nullptr) {
                s = static_cast<floor_section *>(std::malloc(sizeof *s));
                ok = s != nullptr && (s->name = strdup(current)) != nullptr;
                if (ok) {
                    s->entries = nullptr;
                    s->next = sections;
                    sections = s;
                } else {
                    std::free(s);
                }
            }
            // A repeated key leaves e null just as a failed allocation does, so ok turns false and
            // the whole load fails.
            auto *e = ok && !repeated(s, line)
                          ? static_cast<floor_entry *>(std::malloc(sizeof(floor_entry)))
                          : nullptr;
            ok = e != nullptr && (e->key = strdup(line)) != nullptr &&
                 (e->value = strdup(value)) != nullptr;
            if (ok) {
                // Entries and sections are put at the front, so the lists run in reverse file
                // order.
                e->next = s->entries;
                s->entries = e;
            } else if (e != nullptr) {
                // One of the two copies failed, so there is no value to free; the key is either a
                // valid copy or null, and free accepts both.
                std::free(e->key);
                std::free(e);
            }
        }
        line = stop + 1;
    }
    std::free(data);
    if (!ok) {
        floor_free(sections);
        return nullptr;
    }
    return sections;
}

// Unlinks a node before freeing it, so no freed pointer is read. A null list is fine: the loop
// does not start.
void floor_free(floor_section *sections)
{
    while (floor_section *s = sections) {
        sections = s->next;
        while (floor_entry *e = s->entries) {
            s->entries = e->next;
            std::free(e->key);
            std::free(e->value);
            std::free(e);
        }
        std::free(s->name);
        std::free(s);
    }
}

std::size_t scan_lines(const char *path)
{
    std::size_t size = 0;
    char *const data = read_whole(path, size);
    std::size_t lines = 0;
    if (data != nullptr) {
        // Counts newlines, so "a\nb" gives 1. After a newline in the last byte p equals end, and
        // memchr over zero bytes returns null, which ends the loop.
        for (const char *p = data, *const end = data + size;
             (p = static_cast<const char *>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
            ++lines;
        }
    }
    std::free(data);
    return lines;
}

} // namespace bench
