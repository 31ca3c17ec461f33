// SPDX-License-Identifier: MIT
#include "alloc_failure.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" void *__real_malloc(std::size_t size);
extern "C" char *__real_strdup(const char *text);
extern "C" void *__real_realloc(void *p, std::size_t size);
extern "C" void __real_free(void *p);

namespace alloc_failure {
namespace {

bool armed = false;
long countdown = -1;
bool did_fail = false;

// Few enough live allocations in any one test that a plain array serves,
// and it allocates nothing itself.
constexpr std::size_t max_tracked = 4096;
void *tracked[max_tracked];
std::size_t tracked_count = 0;

bool should_fail()
{
    if (!armed) {
        return false;
    }
    if (countdown == 0) {
        did_fail = true;
        countdown = -1;
        return true;
    }
    if (countdown > 0) {
        --countdown;
    }
    return false;
}

// Past the array a leak would go unseen, so that stops the test instead.
void *track(void *p)
{
    if (p != nullptr && armed) {
        if (tracked_count == max_tracked) {
            std::fputs("alloc_failure: too many live allocations to track\n", stderr);
            std::abort();
        }
        tracked[tracked_count++] = p;
    }
    return p;
}

void untrack(void *p)
{
    for (std::size_t i = 0; i < tracked_count; ++i) {
        if (tracked[i] == p) {
            tracked[i] = tracked[--tracked_count];
            return;
        }
    }
}

} // namespace

void arm(long fail_at)
{
    armed = true;
    countdown = fail_at;
    did_fail = false;
    tracked_count = 0;
}

void disarm()
{
    armed = false;
}

bool failed()
{
    return did_fail;
}

long held()
{
    return static_cast<long>(tracked_count);
}

} // namespace alloc_failure

extern "C" void *__wrap_malloc(std::size_t size)
{
    using namespace alloc_failure;
    return should_fail() ? nullptr : track(__real_malloc(size));
}

extern "C" char *__wrap_strdup(const char *text)
{
    using namespace alloc_failure;
    return should_fail() ? nullptr : static_cast<char *>(track(__real_strdup(text)));
}

// A failed realloc leaves the old block with its owner, still tracked.
extern "C" void *__wrap_realloc(void *p, std::size_t size)
{
    using namespace alloc_failure;
    if (should_fail()) {
        return nullptr;
    }
    void *moved = __real_realloc(p, size);
    if (moved != nullptr) {
        untrack(p);
        track(moved);
    }
    return moved;
}

extern "C" void __wrap_free(void *p)
{
    alloc_failure::untrack(p);
    __real_free(p);
}
