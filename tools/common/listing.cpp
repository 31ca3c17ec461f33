// SPDX-License-Identifier: MIT
#include "listing.h"

#include "brelparser.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t no_text = SIZE_MAX;

// Names as the stream gave them, by offset into the pool, which moves as it
// grows.
struct streamed {
    std::size_t section_at;
    std::size_t key_at;
    const char *value;
    unsigned long line;
};

struct text_pool {
    malloc_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Offset of a copy of text, or no_text when memory ran out.
    std::size_t add(const char *text) noexcept
    {
        const std::size_t length = std::strlen(text) + 1;
        if (length > SIZE_MAX - size || !reserve(data, capacity, size + length)) {
            return no_text;
        }
        std::memcpy(data.get() + size, text, length);
        const std::size_t at = size;
        size += length;
        return at;
    }
};

struct parse_closer {
    parse_closer() = default;
    parse_closer(const parse_closer &) = delete;
    parse_closer &operator=(const parse_closer &) = delete;
    ~parse_closer() { brelparser_closecfg(); }
};

// The store's value of the entry when it holds the same one, else null.
const char *stored_alike(const config_t *handle, const brelparser_entry &entry) noexcept
{
    const char *stored = nullptr;
    return config_getstr(handle, entry.section, entry.key, &stored) == 1 &&
                   std::strcmp(stored, entry.value != nullptr ? entry.value : "") == 0
               ? stored
               : nullptr;
}

int by_name_then_order(const void *a, const void *b) noexcept
{
    const auto *x = static_cast<const listed_name *>(a);
    const auto *y = static_cast<const listed_name *>(b);
    if (int c = std::strcmp(x->section, y->section); c != 0) {
        return c;
    }
    if (int c = std::strcmp(x->key, y->key); c != 0) {
        return c;
    }
    return (x->order > y->order) - (x->order < y->order);
}

int by_group_then_order(const void *a, const void *b) noexcept
{
    const auto *x = static_cast<const listed_name *>(a);
    const auto *y = static_cast<const listed_name *>(b);
    if (x->group != y->group) {
        return x->group < y->group ? -1 : 1;
    }
    return (x->order > y->order) - (x->order < y->order);
}

// Over names sorted by name: numbers each section by its first entry ("" as
// 0, ahead of all) and finds the repeat a loader stops at, the earliest
// entry whose (section, key) came before. Sorting keeps large files at
// O(n log n).
void group_and_find_repeat(listed_name *names, std::size_t count, listing &out,
                           bool &repeats) noexcept
{
    const listed_name *again = nullptr;
    const listed_name *first = nullptr;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start;
        std::size_t least = names[start].order;
        while (end < count && std::strcmp(names[end].section, names[start].section) == 0) {
            least = names[end].order < least ? names[end].order : least;
            // The second of its key's run is that key's first repeat.
            const bool second = end > start && std::strcmp(names[end].key, names[end - 1].key) == 0 &&
                                (end - 1 == start ||
                                 std::strcmp(names[end].key, names[end - 2].key) != 0);
            if (second && (again == nullptr || names[end].order < again->order)) {
                again = &names[end];
                first = &names[end - 1];
            }
            ++end;
        }
        const std::size_t group = names[start].section[0] == '\0' ? 0 : least + 1;
        for (std::size_t i = start; i < end; ++i) {
            names[i].group = group;
        }
        start = end;
    }
    repeats = again != nullptr;
    if (repeats) {
        out.first = *first;
        out.again = *again;
    }
}

} // namespace

listing_status read_listing(const char *path, const config_t *handle, bool with_lines,
                            listing &out) noexcept
{
    out = listing{};
    errno = 0;
    if (brelparser_opencfg(path) == 0) {
        out.sys_errno = errno;
        return listing_status::not_opened;
    }
    malloc_ptr<streamed[]> stream;
    std::size_t count = 0;
    std::size_t capacity = 0;
    text_pool pool;
    {
        const parse_closer closer;
        // A section's name is kept once per stretch of it.
        std::size_t section_at = no_text;
        while (const brelparser_entry *entry = brelparser_getcfg()) {
            const char *value = nullptr;
            if (handle != nullptr && (value = stored_alike(handle, *entry)) == nullptr) {
                return listing_status::disagrees;
            }
            if (section_at == no_text ||
                std::strcmp(pool.data.get() + section_at, entry->section) != 0) {
                section_at = pool.add(entry->section);
            }
            const std::size_t key_at = pool.add(entry->key);
            if (section_at == no_text || key_at == no_text ||
                !reserve(stream, capacity, count + 1)) {
                return listing_status::out_of_memory;
            }
            // The record may carry no line: only this tree's parser's does.
            stream[count++] = {section_at, key_at, value, with_lines ? entry->line : 0};
        }
    }
    malloc_ptr<listed_name[]> names;
    std::size_t names_capacity = 0;
    if (!reserve(names, names_capacity, count)) {
        return listing_status::out_of_memory;
    }
    const char *texts = pool.data.get();
    for (std::size_t i = 0; i < count; ++i) {
        names[i] = {texts + stream[i].section_at, texts + stream[i].key_at, stream[i].value, i, 0,
                    stream[i].line};
    }
    stream.reset();
    bool repeats = false;
    if (count != 0) { // qsort's array may not be null
        std::qsort(names.get(), count, sizeof(listed_name), by_name_then_order);
        group_and_find_repeat(names.get(), count, out, repeats);
        sort_by_group(names.get(), count);
    }
    out.texts = std::move(pool.data);
    out.names = std::move(names);
    out.count = count;
    if (repeats) {
        // The store refused any repeat: one now means that the file changed.
        return handle != nullptr ? listing_status::disagrees : listing_status::repeats;
    }
    return listing_status::complete;
}

section_run run_at(const listed_name *from, const listed_name *end) noexcept
{
    const listed_name *stop = from;
    while (stop != end && std::strcmp(stop->section, from->section) == 0) {
        ++stop;
    }
    return {from, stop};
}

section_run whole(const listing &names) noexcept
{
    return {names.names.get(), names.names.get() + names.count};
}

section_run find_section_run(const listing &names, const char *section) noexcept
{
    const section_run all = whole(names);
    const listed_name *at = all.begin;
    while (at != all.end && std::strcmp(at->section, section) != 0) {
        ++at;
    }
    return run_at(at, all.end);
}

void sort_by_group(listed_name *names, std::size_t count) noexcept
{
    if (count != 0) { // qsort's array may not be null
        std::qsort(names, count, sizeof *names, by_group_then_order);
    }
}
