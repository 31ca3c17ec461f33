// SPDX-License-Identifier: MIT
// The one glob of section names, for the schema's [vlan*] and for
// sections FILE PATTERN alike.
#ifndef BRELCONFIG_TOOL_PATTERN_H
#define BRELCONFIG_TOOL_PATTERN_H

// Whether name matches pattern, in which '*' stands for any run of bytes
// and every other byte for itself.
bool matches_pattern(const char *pattern, const char *name) noexcept;

#endif
