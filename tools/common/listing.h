// SPDX-License-Identifier: MIT
// The names of a file's entries, read from the parser's stream: the library
// answers lookups only, so what a file holds, and in which order, comes
// from a parse of its own. Values are the library's.
#ifndef BRELCONFIG_TOOL_LISTING_H
#define BRELCONFIG_TOOL_LISTING_H

#include "brelconfig.h"
#include "heap.h"

#include <cstddef>

struct listed_name {
    const char *section;
    const char *key;
    const char *value;  // the store's, when read against a handle; else null
    std::size_t order;  // place in the stream, from 0
    std::size_t group;  // place of the section: "" first, then by first entry
    unsigned long line; // 0 unless the parser tells lines
};

enum class listing_status {
    complete,
    not_opened,  // the parser began no parse; errno as it left it in sys_errno
    disagrees,   // the stream does not match the store it was checked against
    repeats,     // a (section, key) came twice: first and again say where
    out_of_memory,
};

struct listing {
    malloc_ptr<char[]> texts;         // every name, NUL-terminated
    malloc_ptr<listed_name[]> names;  // sorted by group, then order
    std::size_t count = 0;
    int sys_errno = 0;
    listed_name first{};
    listed_name again{};
};

// One parse of path into out. With handle, every streamed entry must be in
// it with the same value (the file may have changed since it loaded). Lines
// are kept only when with_lines says that the parser's records carry them.
listing_status read_listing(const char *path, const config_t *handle, bool with_lines,
                            listing &out) noexcept;

// Sorts names as a listing holds them: by group, then order.
void sort_by_group(listed_name *names, std::size_t count) noexcept;

// The entries of one section in a listing: a run of names.
struct section_run {
    const listed_name *begin;
    const listed_name *end;
};

// Every name of the listing, all sections.
section_run whole(const listing &names) noexcept;

// The run of the section named section, or an empty run when it has none.
section_run find_section_run(const listing &names, const char *section) noexcept;

// The run that starts at from (from == end: an empty run).
section_run run_at(const listed_name *from, const listed_name *end) noexcept;

#endif
