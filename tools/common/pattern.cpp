// SPDX-License-Identifier: MIT
#include "pattern.h"

#include "brelconfig_typed.h"

// The glob of include/brelconfig_typed.h, by which a generated loader finds
// the pattern that governs a section: one matcher for the tool and daemons.
bool matches_pattern(const char *pattern, const char *name) noexcept
{
    return config_typed_impl_matches(pattern, name) != 0;
}
