// SPDX-License-Identifier: MIT
// The clock of a change that awaits confirmation: seconds since boot, the
// time of a suspend included, which no setting of the date moves (a
// router's clock jumps by years when it first reaches a time server). A
// deadline is such a second, kept in the change's record; it means nothing
// after a reboot, when every change still awaiting one is rolled back.
#ifndef BRELCONFIG_TOOL_DEADLINE_H
#define BRELCONFIG_TOOL_DEADLINE_H

#include <ctime>

// Now, on that clock.
timespec clock_now() noexcept;

// The deadline seconds after now, rounded up to a whole second, so that a
// change is never rolled back early (0: now); the clock's end when that is
// beyond it.
long long deadline_after(const timespec &now, unsigned long seconds) noexcept;

// Whole seconds from now to the deadline, rounded down: 0 in its last
// second and once it has come.
long long seconds_left(long long deadline, const timespec &now) noexcept;

// How long a wait for the deadline may take, in milliseconds as poll(2)
// takes them: 0 once it has come, at most a day (a longer one is waited
// for in turns).
int wait_for(long long deadline, const timespec &now) noexcept;

#endif
