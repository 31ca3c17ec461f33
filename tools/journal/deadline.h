// SPDX-License-Identifier: MIT
// The clock of a change that awaits confirmation: milliseconds since boot,
// the time of a suspend included, which no setting of the date moves (a
// router's clock jumps by years when it first reaches a time server). A
// deadline is such a time, kept in the change's record; it means nothing
// after a reboot, when every pending change is rolled back anyway.
#ifndef BRELCONFIG_TOOL_DEADLINE_H
#define BRELCONFIG_TOOL_DEADLINE_H

// Now, on that clock.
long long clock_now() noexcept;

// The deadline seconds after now; the end of the clock's range when that is
// beyond it.
long long deadline_after(long long now, unsigned long seconds) noexcept;

// Whole seconds from now to the deadline, rounded up: 0 once it has passed.
long long seconds_left(long long deadline, long long now) noexcept;

// How long a wait for the deadline may take at most, in milliseconds as
// poll(2) takes them: 0 once it has passed, at most INT_MAX (a longer wait
// is taken in turns).
int wait_for(long long deadline, long long now) noexcept;

#endif
