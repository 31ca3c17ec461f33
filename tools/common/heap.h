// SPDX-License-Identifier: MIT
// Heap blocks for the tool, which has no C++ runtime: malloc'd memory owned
// by unique_ptr, grown with realloc.
#ifndef BRELCONFIG_TOOL_HEAP_H
#define BRELCONFIG_TOOL_HEAP_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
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

// An array of count objects that have constructors and destructors, which
// the tool (without operator new) makes in malloc'd memory.
template <typename T>
class object_array {
public:
    object_array() noexcept = default;
    object_array(const object_array &) = delete;
    object_array &operator=(const object_array &) = delete;
    ~object_array() { clear(); }

    // count new objects, the old ones gone: false when memory runs out.
    bool make(std::size_t count) noexcept
    {
        clear();
        items_ = static_cast<T *>(std::calloc(count != 0 ? count : 1, sizeof(T)));
        for (; items_ != nullptr && count_ < count; ++count_) {
            new (items_ + count_) T();
        }
        return items_ != nullptr;
    }

    void clear() noexcept
    {
        while (count_ != 0) {
            items_[--count_].~T();
        }
        std::free(items_);
        items_ = nullptr;
    }

    std::size_t size() const noexcept { return count_; }
    T &operator[](std::size_t i) noexcept { return items_[i]; }
    const T &operator[](std::size_t i) const noexcept { return items_[i]; }

private:
    T *items_ = nullptr;
    std::size_t count_ = 0;
};

#endif
