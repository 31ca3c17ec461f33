// SPDX-License-Identifier: MIT
// The in-memory store behind a handle: plain singly linked lists of owned
// texts, every record and text from malloc/strdup and released with free.
#ifndef BRELCONFIG_STORE_H
#define BRELCONFIG_STORE_H

#include <cstdlib>
#include <cstring>
#include <memory>

struct config_entry {
    config_entry *next;
    char *key;
    char *value; // never null; a missing value is stored as ""
};

struct config_section {
    config_section *next;
    config_entry *entries;
    char *name;
};

struct config_t {
    config_section *sections;
    char *path; // handed unchanged to the parser at every load
};

namespace brelconfig {

struct free_deleter {
    void operator()(void *p) const noexcept { std::free(p); }
};

template <typename T>
using malloc_ptr = std::unique_ptr<T, free_deleter>;

// Both walks return the first record whose name is byte-wise equal, or null.
// Inline: a lookup in a small file is a few strcmp calls, and two more
// calls around them cost a tenth of it on the target.
inline config_section *find_section(const config_t *handle, const char *name) noexcept
{
    for (config_section *s = handle->sections; s != nullptr; s = s->next) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

inline config_entry *find_key(const config_section *section, const char *key) noexcept
{
    for (config_entry *e = section->entries; e != nullptr; e = e->next) {
        if (std::strcmp(e->key, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Frees every section and entry and leaves sections null; path stays.
void release_sections(config_t *handle) noexcept;

// Fills the store from one parse of handle->path: 1 on success, 0 on failure.
// A failure keeps what was linked in before it.
int load_sections(config_t *handle) noexcept;

} // namespace brelconfig

#endif
