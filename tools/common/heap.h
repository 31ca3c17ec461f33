// Heap blocks for the tool, which has no C++ runtime: malloc'd memory owned
// by unique_ptr, grown with realloc.
#ifndef BRELCONFIG_TOOL_HEAP_H
#define BRELCONFIG_TOOL_HEAP_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

struct free_deleter {
    void operator()(void *p) const noexcept { std::free(p); }
};

template <typename T>
using malloc_ptr = std::unique_ptr<T, free_deleter>;

// Room for at least `needed` elements in block, which holds `capacity`:
// grown by doubling; false, with block untouched, when memory runs out.
// For plain records only, since realloc moves them bytewise.
template <typename T>
bool reserve(malloc_ptr<T[]> &block, std::size_t &capacity, std::size_t needed) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (needed <= capacity) {
        return true;
    }
    std::size_t grown = capacity < 32 ? 32 : capacity;
    while (grown < needed) {
        if (grown > SIZE_MAX / 2) {
            return false;
        }
        grown *= 2;
    }
    if (grown > SIZE_MAX / sizeof(T)) {
        return false;
    }
    void *bigger = std::realloc(block.get(), grown * sizeof(T));
    if (bigger == nullptr) {
        return false;
    }
    static_cast<void>(block.release()); // realloc took it over
    block.reset(static_cast<T *>(bigger));
    capacity = grown;
    return true;
}

#endif
