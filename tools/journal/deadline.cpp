// SPDX-License-Identifier: MIT
#include "deadline.h"

#include <climits>

timespec clock_now() noexcept
{
    timespec now {};
    // CLOCK_BOOTTIME came with Linux 2.6.39; the monotonic clock stops in a
    // suspend, which only makes a deadline later.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    return now;
}

long long deadline_after(const timespec &now, unsigned long seconds) noexcept
{
    // A deadline of 0 seconds has come as the change lands.
    const long long wait = static_cast<long long>(seconds) + (seconds != 0 && now.tv_nsec != 0 ? 1 : 0);
    return wait < LLONG_MAX - now.tv_sec ? now.tv_sec + wait : LLONG_MAX;
}

long long seconds_left(long long deadline, const timespec &now) noexcept
{
    // The deadline is a whole second, rounded up: the part of a second
    // that now holds counts as gone.
    return deadline <= now.tv_sec ? 0 : deadline - now.tv_sec - (now.tv_nsec != 0 ? 1 : 0);
}

int wait_for(long long deadline, const timespec &now) noexcept
{
    constexpr long long day = 86400;
    if (deadline <= now.tv_sec) {
        return 0;
    }
    const long long seconds = deadline - now.tv_sec;
    return seconds > day ? static_cast<int>(day * 1000)
                         : static_cast<int>(seconds) * 1000 - static_cast<int>(now.tv_nsec / 1000000);
}
