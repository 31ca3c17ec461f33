// The one glob of section names, for the schema's [vlan*] and for
// sections FILE PATTERN alike.
#ifndef BRELCONFIG_TOOL_PATTERN_H
#define BRELCONFIG_TOOL_PATTERN_H

#include <string_view>

// Whether name matches pattern, in which '*' stands for any run of bytes
// and every other byte for itself.
bool matches_pattern(std::string_view pattern, std::string_view name) noexcept;

#endif
