// SPDX-License-Identifier: MIT
// Heap held by a loaded store, as glibc's allocator counts it.
#ifndef BRELCONFIG_BENCH_HEAP_H
#define BRELCONFIG_BENCH_HEAP_H

#include <cstddef>
#include <malloc.h>

namespace bench {

// Heap held by what load() returns, until release() frees it, per entry.
template <typename Load, typename Release>
double heap_per_entry(Load load, Release release, int entries)
{
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto kept = load();
    const std::size_t after = mallinfo2().uordblks;
    release(kept);
    return static_cast<double>(after - before) / entries;
}

} // namespace bench

#endif
