// SPDX-License-Identifier: MIT
// Both ways of finding lines against a byte-by-byte reading of what a line
// is: hand cases at the edges of a 64-byte block, then many random buffers
// of the bytes that matter. Buffers are allocated to the exact size, so a
// read past the terminating NUL shows under the sanitizers.
#include "line_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using brelparser::line_marks;

// Offsets into the buffer, so that marks from different buffers compare.
struct marks {
    long stop, equals, next; // equals -1 when there is none
    bool special;
    bool operator==(const marks &) const = default;
};

std::ostream &operator<<(std::ostream &out, const marks &m)
{
    return out << "{stop " << m.stop << ", equals " << m.equals << ", special " << m.special
               << ", next " << m.next << "}";
}

// The contract of line_marks, one byte at a time.
marks reference_line(const char *data, long start, long size)
{
    long newline = start;
    while (newline < size && data[newline] != '\n') {
        ++newline;
    }
    long stop = newline;
    if (stop > start && data[stop - 1] == '\r') {
        --stop;
    }
    marks m{stop, -1, newline < size ? newline + 1 : size, false};
    for (long i = start; i < stop; ++i) {
        if (data[i] == '=' && m.equals < 0) {
            m.equals = i;
        }
        if (std::string_view("\r#;\"\0", 5).find(data[i]) != std::string_view::npos) {
            m.special = true;
        }
    }
    return m;
}

template <typename Scanner, std::size_t padding = 0>
std::vector<marks> scan_all(const std::string &text)
{
    // Exactly the bytes that the scanner may read: the text, its NUL and the
    // padding it asks for.
    const std::unique_ptr<char[]> data(new char[text.size() + 1 + padding]());
    std::memcpy(data.get(), text.c_str(), text.size() + 1);
    char *const end = data.get() + text.size();
    std::vector<marks> lines;
    Scanner scanner(data.get(), end);
    for (char *start = data.get(); start != end;) {
        const line_marks m = scanner.line(start);
        lines.push_back({m.stop - data.get(), m.equals != nullptr ? m.equals - data.get() : -1,
                         m.next - data.get(), m.special});
        start = m.next;
    }
    return lines;
}

std::vector<marks> reference_all(const std::string &text)
{
    std::vector<marks> lines;
    const long size = static_cast<long>(text.size());
    for (long start = 0; start != size;) {
        lines.push_back(reference_line(text.data(), start, size));
        start = lines.back().next;
    }
    return lines;
}

void expect_all_agree(const std::string &text)
{
    const std::vector<marks> expected = reference_all(text);
    EXPECT_EQ((scan_all<brelparser::table_scanner, brelparser::table_scanner::padding>(text)),
              expected);
#if defined(__SSE2__)
    EXPECT_EQ(scan_all<brelparser::sse2_scanner>(text), expected);
#endif
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(LineScan, EdgeCases)
{
    const std::string cases[] = {
        "k=v",
        "k = v\n",
        "k=v\r\n",
        "k=v\r",           // a CR at the end of the buffer ends the line
        "k\r=v\n",         // a bare CR needs the grammar
        "k=v\r\r\n",       // only the CR before the LF is the line end's
        "k = v # c\n; c\n\"q\"\n",
        "\n\n\n",
        "a=b=c\n",
        "a\nb\r\nc",
        std::string("k=\0v\n\0", 6), // a NUL in a line needs the grammar, which refuses it
        // Short buffers and the last bytes, which the table is not read
        // four at a time for.
        "a", "ab", "a=", "abc", "ab\n", "ab\r", "abcd", "abc=", "abcd\n", "abcde#",
        // Around the 64-byte block boundary: line ends, CRs, '=' and marks on
        // either side of it, and a buffer that ends exactly there.
        repeat('a', 63) + "\n" + "b=c\n",
        repeat('a', 63) + "\r" + "\nb",
        repeat('a', 63) + "\r",
        repeat('a', 62) + "\r" + "x\n",
        repeat('a', 64),
        repeat('a', 64) + "\n",
        repeat('a', 70) + "=" + repeat('b', 70) + "#\n",
        repeat('a', 40) + "\n" + repeat('b', 40) + "=" + repeat('c', 200) + "\r\n" + "z",
        repeat('\n', 130),
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        expect_all_agree(text);
    }
}

TEST(LineScan, RandomBuffersOfTheBytesThatMatter)
{
    std::mt19937 random(20261222);
    const std::string_view alphabet("ab =\n\n\r#;\"\0", 11);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 300, ' ');
        for (char &c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        expect_all_agree(text);
        if (testing::Test::HasFailure()) {
            break;
        }
    }
}

} // namespace
