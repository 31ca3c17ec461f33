// SPDX-License-Identifier: MIT
#include "store.h"

namespace brelconfig {

// Each head moves on to next before its record is freed, since next lies inside that record.
// Repeating the call does nothing.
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
