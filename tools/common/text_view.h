// SPDX-License-Identifier: MIT
// Cuts and compares of string views that cannot throw. The tool links no C++
// runtime, and std::string_view's substr (and starts_with and ends_with,
// which use it) keeps a call to the runtime's out_of_range thrower wherever
// the optimiser cannot prove the bounds: an unoptimised build, or a cut whose
// position comes from a search.
#ifndef BRELCONFIG_TOOL_TEXT_VIEW_H
#define BRELCONFIG_TOOL_TEXT_VIEW_H

#include <cstddef>
#include <string_view>

// The bytes of text from from, at most count of them; from must not pass
// text's end.
constexpr std::string_view slice(std::string_view text, std::size_t from,
                                 std::size_t count = std::string_view::npos) noexcept
{
    const std::size_t left = text.size() - from;
    return std::string_view(text.data() + from, count < left ? count : left);
}

constexpr bool starts_with(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() &&
           std::string_view(text.data(), prefix.size()) == prefix;
}

constexpr bool starts_with(std::string_view text, char c) noexcept
{
    return !text.empty() && text.front() == c;
}

constexpr bool ends_with(std::string_view text, std::string_view suffix) noexcept
{
    return text.size() >= suffix.size() &&
           std::string_view(text.data() + text.size() - suffix.size(), suffix.size()) == suffix;
}

constexpr bool ends_with(std::string_view text, char c) noexcept
{
    return !text.empty() && text.back() == c;
}

#endif
