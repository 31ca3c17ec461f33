// SPDX-License-Identifier: MIT
// Finding the lines of a file's buffer: for each line where it ends, its
// first '=', and whether it holds a byte that only the full grammar reads.
// Two ways to the same answers, each in one pass over the buffer: 64 bytes
// at a time with SSE2 where the target has it (every x86-64), a byte at a
// time through a table elsewhere (MIPS32 has no vector unit).
#ifndef BRELPARSER_LINE_SCAN_H
#define BRELPARSER_LINE_SCAN_H

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brelparser {

struct line_marks {
    char *stop;   // end of the line's text: its LF, or the CR of its CR LF
    char *equals; // first '=' before stop, or null
    // '#', ';', '"', a CR or a NUL before stop: the line needs the full
    // grammar (or holds a NUL, which no file may).
    bool special;
    char *next; // where the next line begins; the buffer's end after the last
};

// A line ends at an LF or at the buffer's end, which counts as one: the last
// line needs no LF, and a CR just before the end is stripped like the CR of
// a CR LF.
inline char *stop_before(char *newline, char *start) noexcept
{
    return newline > start && newline[-1] == '\r' ? newline - 1 : newline;
}

inline char *next_after(char *newline, char *end) noexcept
{
    return newline == end ? end : newline + 1;
}

// Each byte looked up in a table of the bytes that matter: one to a branch
// up to a line's first, four to a branch after it. A memchr per line for its
// end and its '=', and one per rare byte, read every byte several times, and
// on a short line each call cost more than the bytes it read.
class table_scanner {
public:
    // Bytes after *end (the buffer's terminating NUL) that must be readable:
    // the four bytes read together start at most at end.
    static constexpr std::size_t padding = 3;

    table_scanner(char *, char *end) noexcept : end_(end) {}

    // start: the buffer's start, or the last line's next. Always inline,
    // as next_that_matters: -Os would make each a call of its own per line.
    [[gnu::always_inline]] line_marks line(char *start) noexcept
    {
        // A byte at a time up to the first that matters, most often the '='
        // after a short key: four at a time would overshoot it and need the
        // first of the four found.
        char *at = start;
        unsigned k;
        while ((k = kind(*at)) == ordinary) {
            ++at;
        }
        char *equals = nullptr;
        // Most lines stop first at the '=' after the key and then at their
        // end: tested first and alone, they skip the dispatch below and its
        // constants, which -Os loads again for every line.
        if (k == equals_sign) {
            equals = at;
            at = next_that_matters(at + 1);
            k = kind(*at);
        }
        if (k == newline) [[likely]] {
            return {at, equals, false, at + 1};
        }
        bool special = false;
        for (;;) {
            if (k == equals_sign) {
                equals = equals != nullptr ? equals : at;
            } else if (char *const next = rare_line_end(at, k)) {
                return {at, equals, special, next};
            } else {
                special = true;
            }
            at = next_that_matters(at + 1);
            k = kind(*at);
            if (k == newline) {
                return {at, equals, special, at + 1};
            }
        }
    }

private:
    enum : unsigned char { ordinary, newline, equals_sign, carriage_return, nul, mark };

    static constexpr std::array<unsigned char, 256> kinds = [] {
        std::array<unsigned char, 256> table{};
        table['\n'] = newline;
        table['='] = equals_sign;
        table['\r'] = carriage_return;
        table['\0'] = nul;
        table['#'] = mark;
        table[';'] = mark;
        table['"'] = mark;
        return table;
    }();

    static unsigned kind(char c) noexcept { return kinds[static_cast<unsigned char>(c)]; }

    // Four bytes to a branch until one of them matters; the NUL at end stops
    // it. Added, not or'ed: GCC masks an or of bytes, and the sum cannot
    // overflow. Then the first of the four, counted without a branch.
    [[gnu::always_inline]] static char *next_that_matters(char *at) noexcept
    {
        unsigned k0, k1, k2, k3;
        // The step comes first, so that at is the four's start after the loop.
        at -= 4;
        do {
            at += 4;
            k0 = kind(at[0]);
            k1 = kind(at[1]);
            k2 = kind(at[2]);
            k3 = kind(at[3]);
        } while (k0 + k1 + k2 + k3 == ordinary);
        const unsigned skip0 = k0 == ordinary;
        const unsigned skip1 = skip0 & static_cast<unsigned>(k1 == ordinary);
        const unsigned skip2 = skip1 & static_cast<unsigned>(k2 == ordinary);
        return at + skip0 + skip1 + skip2;
    }

    // For a CR, NUL, comment mark or quote of kind k at at: where the next
    // line starts if at ends this one, else null.
    char *rare_line_end(char *at, unsigned k) const noexcept
    {
        // The CR of a CR LF, or the one just before the end, ends the line.
        if (k == carriage_return) {
            if (at[1] == '\n') {
                return at + 2;
            }
            return at + 1 == end_ ? end_ : nullptr;
        }
        return k == nul && at == end_ ? end_ : nullptr;
    }

    char *end_;
};

#if defined(__SSE2__)
// Bit masks of one 64-byte block, bit i for byte i; the lines are then found
// with bit arithmetic alone.
class sse2_scanner {
public:
    sse2_scanner(char *from, char *end) noexcept : end_(end) { load(from); }

    line_marks line(char *start) noexcept
    {
        if (start - base_ == block) {
            load(base_ + block);
        }
        char *equals = nullptr;
        bool special = false;
        std::uint64_t from = ~std::uint64_t{0} << (start - base_);
        for (;;) {
            const std::uint64_t newlines = newlines_ & from;
            // Bits below the first line end, all of them when there is none.
            const std::uint64_t in_line = from & ((newlines & (0 - newlines)) - 1);
            if (const std::uint64_t eq = equals_ & in_line; equals == nullptr && eq != 0) {
                equals = base_ + __builtin_ctzll(eq);
            }
            special = special || (specials_ & in_line) != 0;
            if (newlines != 0) {
                char *const newline = base_ + __builtin_ctzll(newlines);
                return {stop_before(newline, start), equals, special, next_after(newline, end_)};
            }
            load(base_ + block);
            from = ~std::uint64_t{0};
        }
    }

private:
    static constexpr std::ptrdiff_t block = 64;

    static __m128i equal(__m128i bytes, char c) noexcept
    {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
    }

    static std::uint64_t mask(__m128i matches, int chunk) noexcept
    {
        return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(matches))} << (16 * chunk);
    }

    void load(char *base) noexcept
    {
        base_ = base;
        if (end_ - base < block) {
            load_last();
        } else {
            // base[block] is in the buffer: at most its end, where the
            // terminating NUL lies.
            classify(base, base + block == end_ || base[block] == '\n');
        }
    }

    // The block that reaches the end is read from a copy with an LF at the
    // end, so that every line ends at a set bit.
    [[gnu::noinline]] void load_last() noexcept
    {
        alignas(16) char copy[block] = {};
        std::memcpy(copy, base_, static_cast<std::size_t>(end_ - base_));
        copy[end_ - base_] = '\n';
        classify(copy, false);
    }

    // line_end_follows: the byte after the block ends a line.
    void classify(const char *bytes, bool line_end_follows) noexcept
    {
        std::uint64_t newlines = 0;
        std::uint64_t equals = 0;
        std::uint64_t crs = 0;
        std::uint64_t marks = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
            newlines |= mask(equal(v, '\n'), i);
            equals |= mask(equal(v, '='), i);
            crs |= mask(equal(v, '\r'), i);
            marks |= mask(_mm_or_si128(_mm_or_si128(equal(v, '#'), equal(v, ';')),
                                       _mm_or_si128(equal(v, '"'), equal(v, '\0'))),
                          i);
        }
        const std::uint64_t before_line_end =
            (newlines >> 1) | (std::uint64_t{line_end_follows} << 63);
        newlines_ = newlines;
        equals_ = equals;
        specials_ = marks | (crs & ~before_line_end);
    }

    char *end_;
    char *base_ = nullptr;
    std::uint64_t newlines_ = 0;
    std::uint64_t equals_ = 0;
    std::uint64_t specials_ = 0;
};

using line_scanner = sse2_scanner;
constexpr std::size_t line_scanner_padding = 0;
#else
using line_scanner = table_scanner;
constexpr std::size_t line_scanner_padding = table_scanner::padding;
#endif

} // namespace brelparser

#endif
