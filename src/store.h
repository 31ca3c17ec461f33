// The in-memory store behind a handle: plain singly linked lists of owned
// texts, every record and text from malloc/strdup and released with free.
#ifndef BRELCONFIG_STORE_H
#define BRELCONFIG_STORE_H

#include <cstdlib>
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
config_section *find_section(const config_t *handle, const char *name) noexcept;
config_entry *find_key(const config_section *section, const char *key) noexcept;

// Frees every section and entry and leaves sections null; path stays.
void release_sections(config_t *handle) noexcept;

// Fills the store from one parse of handle->path: 1 on success, 0 on failure.
// A failure keeps what was linked in before it.
int load_sections(config_t *handle) noexcept;

} // namespace brelconfig

#endif
