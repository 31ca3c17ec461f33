// SPDX-License-Identifier: MIT
// Arrays and texts joined at compile time: a table or a text that some
// builds extend (tools/variants/) costs the others not a byte.
#ifndef BRELCONFIG_TOOL_JOINED_H
#define BRELCONFIG_TOOL_JOINED_H

#include <array>
#include <cstddef>

template <typename T, std::size_t N, std::size_t M>
constexpr std::array<T, N + M> joined(const std::array<T, N> &first,
                                      const std::array<T, M> &then) noexcept
{
    std::array<T, N + M> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = first[i];
    }
    for (std::size_t i = 0; i < M; ++i) {
        out[N + i] = then[i];
    }
    return out;
}

template <typename T, std::size_t N, std::size_t M>
constexpr std::array<T, N + M> joined(const T (&first)[N], const std::array<T, M> &then) noexcept
{
    return joined(std::to_array(first), then);
}

// String literals one after the other, as one NUL-terminated text.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1>
joined_text(const char (&...parts)[N]) noexcept
{
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    std::size_t at = 0;
    const auto put = [&out, &at](const char *part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i) {
            out[at++] = part[i];
        }
    };
    (put(parts, N), ...);
    return out;
}

#endif
