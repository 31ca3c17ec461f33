// SPDX-License-Identifier: MIT
#include "brelconfig.h"
#include "store.h"

#include <algorithm>
#include <cstring>

// config_getflt promises IEEE rounding, infinities, NaN and subnormals;
// -ffast-math (or -Ofast) in a device's CFLAGS would quietly break them.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "libbrelconfig needs IEEE floating point: build it without -ffast-math"
#endif

namespace {

[[gnu::always_inline]] inline const config_entry *
walk_to_entry(const config_t *handle, const char *section, const char *key) noexcept
{
    if (handle == nullptr || section == nullptr || key == nullptr) {
        return nullptr;
    }
    const config_section *found = brelconfig::find_section(handle, section);
    return found != nullptr ? brelconfig::find_key(found, key) : nullptr;
}

// One copy for the getters that convert, whose call costs little beside
// the conversion; config_getstr, the lookup most callers make, walks inline.
const config_entry *find_entry(const config_t *handle, const char *section,
                               const char *key) noexcept
{
    return walk_to_entry(handle, section, key);
}

} // namespace

extern "C" [[gnu::visibility("default")]] int
config_getstr(const config_t *handle, const char *section, const char *key,
              const char **value)
{
    const config_entry *entry = walk_to_entry(handle, section, key);
    if (entry == nullptr || value == nullptr) {
        return 0;
    }
    *value = entry->value;
    return 1;
}

extern "C" [[gnu::visibility("default")]] int
config_getint(const config_t *handle, const char *section, const char *key,
              int32_t *value)
{
    const config_entry *entry = find_entry(handle, section, key);
    if (entry == nullptr || value == nullptr) {
        return 0;
    }
    // strtol clamps to the range of long, which is wider than int32 on LP64.
    const long number = std::strtol(entry->value, nullptr, 10);
    *value = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
    return 1;
}

extern "C" [[gnu::visibility("default")]] int
config_getbool(const config_t *handle, const char *section, const char *key,
               const char *true_text, bool *value)
{
    const config_entry *entry = find_entry(handle, section, key);
    if (entry == nullptr || true_text == nullptr || value == nullptr) {
        return 0;
    }
    *value = std::strcmp(entry->value, true_text) == 0;
    return 1;
}

extern "C" [[gnu::visibility("default")]] int
config_getflt(const config_t *handle, const char *section, const char *key,
              float *value)
{
    const config_entry *entry = find_entry(handle, section, key);
    if (entry == nullptr || value == nullptr) {
        return 0;
    }
    // Always through double: parsing straight to float rounds differently
    // for texts just above a float midpoint.
    const double number = std::strtod(entry->value, nullptr);
    *value = static_cast<float>(number);
    return 1;
}
