// SPDX-License-Identifier: MIT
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

// What reserve does, in bytes: block holds capacity elements of size bytes
// each. One copy for every kind of element, out of line.
bool reserve_bytes(void *&block, std::size_t &capacity, std::size_t needed,
                   std::size_t size) noexcept;

// Room for at least `needed` elements in block, which holds `capacity`:
// grown by doubling; false, with block untouched, when memory runs out.
// For plain records only, since realloc moves them bytewise.
template <typename T>
bool reserve(malloc_ptr<T[]> &block, std::size_t &capacity, std::size_t needed) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>);
    void *bytes = block.get();
    if (!reserve_bytes(bytes, capacity, needed, sizeof(T))) {
        return false;
    }
    static_cast<void>(block.release()); // realloc took it over
    block.reset(static_cast<T *>(bytes));
    return true;
}

#endif
