// SPDX-License-Identifier: MIT
#include "deadline.h"

#include <climits>
#include <ctime>

long long clock_now() noexcept
{
    timespec now {};
    // CLOCK_BOOTTIME came with Linux 2.6.39; the monotonic clock stops in a
    // suspend, which only makes a deadline later.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long deadline_after(long long now, unsigned long seconds) noexcept
{
    const long long room = (LLONG_MAX - now) / 1000;
    return static_cast<unsigned long long>(seconds) > static_cast<unsigned long long>(room)
               ? LLONG_MAX
               : now + static_cast<long long>(seconds) * 1000;
}

long long seconds_left(long long deadline, long long now) noexcept
{
    return deadline <= now ? 0 : (deadline - now) / 1000 + ((deadline - now) % 1000 != 0 ? 1 : 0);
}

int wait_for(long long deadline, long long now) noexcept
{
    return deadline <= now ? 0 : deadline - now > INT_MAX ? INT_MAX : static_cast<int>(deadline - now);
}
