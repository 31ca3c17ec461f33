// SPDX-License-Identifier: MIT
#include "brelparser.h"
#include "store.h"

#include <cstring>

namespace brelconfig {
namespace {

malloc_ptr<char> copy_text(const char *text) noexcept
{
    return malloc_ptr<char>(strdup(text));
}

// Links a new, empty section named name at the head of the handle's list.
config_section *add_section(config_t *handle, const char *name) noexcept
{
    // The guard frees the record if copying the name fails; the handle's list is touched only once
    // both allocations have succeeded.
    malloc_ptr<config_section> section(
        static_cast<config_section *>(std::malloc(sizeof(config_section))));
    if (!section) {
        return nullptr;
    }
    malloc_ptr<char> copy = copy_text(name);
    if (!copy) {
        return nullptr;
    }
    section->next = handle->sections;
    section->entries = nullptr;
    section->name = copy.release();
    handle->sections = section.get();
    return section.release();
}

// Makes all three allocations before linking, so a failure frees the earlier ones and leaves the
// section as it was. Entries go in at the head, so the list runs in reverse file order.
bool add_entry(config_section *section, const char *key, const char *value) noexcept
{
    malloc_ptr<config_entry> entry(
        static_cast<config_entry *>(std::malloc(sizeof(config_entry))));
    if (!entry) {
        return false;
    }
    malloc_ptr<char> key_copy = copy_text(key);
    if (!key_copy) {
        return false;
    }
    malloc_ptr<char> value_copy = copy_text(value);
    if (!value_copy) {
        return false;
    }
    entry->next = section->entries;
    entry->key = key_copy.release();
    entry->value = value_copy.release();
    section->entries = entry.release();
    return true;
}

// Copies every entry of the parse under way; the parser may reuse a record
// and its texts once the next one is asked for.
int copy_entries(config_t *handle) noexcept
{
    while (const brelparser_entry *record = brelparser_getcfg()) {
        const char *value = record->value != nullptr ? record->value : "";
        // A section that comes back later is merged: network, wireless, network gives two
        // sections, the third record joining the first.
        config_section *section = find_section(handle, record->section);
        if (section != nullptr) {
            // A repeated key fails the whole load: with x = 1 then x = 2 in one section, the
            // second returns 0 and x = 1 stays linked. A section just added is empty and needs no
            // such check.
            if (find_key(section, record->key) != nullptr) {
                return 0;
            }
        } else {
            section = add_section(handle, record->section);
            if (section == nullptr) {
                return 0;
            }
        }
        if (!add_entry(section, record->key, value)) {
            return 0;
        }
    }
    return 1;
}

} // namespace

int load_sections(config_t *handle) noexcept
{
    if (brelparser_opencfg(handle->path) == 0) {
        return 0;
    }
    const int result = copy_entries(handle);
    // Reached after a failed copy too, so each successful open is paired with one close.
    brelparser_closecfg();
    return result;
}

} // namespace brelconfig
