#include "store.h"

#include <cstring>

namespace brelconfig {

config_section *find_section(const config_t *handle, const char *name) noexcept
{
    for (config_section *s = handle->sections; s != nullptr; s = s->next) {
        if (std::strcmp(s->name, name) == 0) {
            return s;
        }
    }
    return nullptr;
}

config_entry *find_key(const config_section *section, const char *key) noexcept
{
    for (config_entry *e = section->entries; e != nullptr; e = e->next) {
        if (std::strcmp(e->key, key) == 0) {
            return e;
        }
    }
    return nullptr;
}

void release_sections(config_t *handle) noexcept
{
    while (config_section *s = handle->sections) {
        handle->sections = s->next;
        while (config_entry *e = s->entries) {
            s->entries = e->next;
            std::free(e->key);
            std::free(e->value);
            std::free(e);
        }
        std::free(s->name);
        std::free(s);
    }
}

} // namespace brelconfig
