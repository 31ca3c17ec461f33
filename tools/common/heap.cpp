// SPDX-License-Identifier: MIT
#include "heap.h"

bool reserve_bytes(void *&block, std::size_t &capacity, std::size_t needed,
                   std::size_t size) noexcept
{
    if (needed <= capacity) {
        return true;
    }
    std::size_t grown = capacity < 32 ? 32 : capacity;
    // Doubles from 32 at least: 100 needed elements give 128.
    while (grown < needed) {
        if (grown > SIZE_MAX / 2) {
            return false;
        }
        grown *= 2;
    }
    // Capacity counts elements, so the size in bytes can overflow separately.
    if (grown > SIZE_MAX / size) {
        return false;
    }
    void *bigger = std::realloc(block, grown * size);
    // realloc leaves the old block valid when it fails.
    if (bigger == nullptr) {
        return false;
    }
    block = bigger;
    capacity = grown;
    return true;
}
