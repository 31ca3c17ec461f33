// SPDX-License-Identifier: MIT
// The least a heap store of this shape can do: one read of the file, a
// memchr line scan, and per entry the same three allocations and the same
// duplicate check as the library. Benchmarks compare the library with it.
#ifndef BRELCONFIG_BENCH_FLOOR_H
#define BRELCONFIG_BENCH_FLOOR_H

#include <cstddef>

namespace bench {

struct floor_entry {
    floor_entry *next;
    char *key;
    char *value;
};

struct floor_section {
    floor_section *next;
    floor_entry *entries;
    char *name;
};

// Reads "[section]" and "key = value" lines (and skips "#" lines); null on
// any failure or a repeated key. Nothing else of the syntax is checked.
floor_section *floor_load(const char *path);
void floor_free(floor_section *sections);

// One read of the file and a count of its lines: what any parser must do.
std::size_t scan_lines(const char *path);

} // namespace bench

#endif
