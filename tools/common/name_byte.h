// SPDX-License-Identifier: MIT
// The bytes of a name that a shell variable and a C identifier both hold,
// [A-Za-z0-9_]: export and gen-c write every other byte of a key as '_',
// so that a key has the same name in a script and in a C daemon.
#ifndef BRELCONFIG_TOOL_NAME_BYTE_H
#define BRELCONFIG_TOOL_NAME_BYTE_H

// Internal to each file that includes it, as helpers private to it would
// be: at -Os the compiler then inlines them as it would its own.
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool is_name_byte(char c) noexcept
{
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr char name_byte(char c) noexcept { return is_name_byte(c) ? c : '_'; }

} // namespace

#endif
