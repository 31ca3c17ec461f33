// Finding the lines of a file's buffer: for each line where it ends, its
// first '=', and whether it holds a byte that only the full grammar reads.
// Two ways to the same answers: 64 bytes at a time with SSE2 where the
// target has it (every x86-64), memchr calls elsewhere.
#ifndef BRELPARSER_LINE_SCAN_H
#define BRELPARSER_LINE_SCAN_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brelparser {

struct line_marks {
    char *stop;   // end of the line's text: its LF, or the CR of its CR LF
    char *equals; // first '=' before stop, or null
    // '#', ';', '"' or a CR before stop: the line needs the full grammar.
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

// A memchr for the line end and the '=', and one for each special byte over
// the rest of the buffer, looked up again only once passed.
class memchr_scanner {
public:
    memchr_scanner(char *from, char *end) noexcept : end_(end)
    {
        for (std::size_t i = 0; i < std::size(bytes); ++i) {
            next_[i] = find(from, bytes[i]);
        }
        first_ = *std::min_element(std::begin(next_), std::end(next_));
    }

    // start: the buffer's start, or the last line's next.
    line_marks line(char *start) noexcept
    {
        char *newline = find(start, '\n');
        char *stop = stop_before(newline, start);
        auto *equals = static_cast<char *>(std::memchr(start, '=', stop - start));
        return {stop, equals, first_special(start) < stop, next_after(newline, end_)};
    }

private:
    static constexpr char bytes[] = {'\r', '#', ';', '"'};

    char *find(char *from, char c) const noexcept
    {
        void *at = std::memchr(from, c, end_ - from);
        return at != nullptr ? static_cast<char *>(at) : end_;
    }

    const char *first_special(char *from) noexcept
    {
        if (first_ >= from) {
            return first_;
        }
        for (std::size_t i = 0; i < std::size(bytes); ++i) {
            if (next_[i] < from) {
                next_[i] = find(from, bytes[i]);
            }
        }
        first_ = *std::min_element(std::begin(next_), std::end(next_));
        return first_;
    }

    char *end_;
    char *next_[std::size(bytes)];
    char *first_; // the least of next_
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
            marks |= mask(_mm_or_si128(_mm_or_si128(equal(v, '#'), equal(v, ';')), equal(v, '"')), i);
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
#else
using line_scanner = memchr_scanner;
#endif

} // namespace brelparser

#endif
