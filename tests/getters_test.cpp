// SPDX-License-Identifier: MIT
// The typed getters, as tables of stored text and expected result.
#include "library_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

using fake_parser::entry;

namespace {

// One handle whose section "t" holds key k with the given value.
handle_ptr store_value(const std::optional<std::string> &value)
{
    // The second entry puts a key in another section, which the not-found test later asks for
    // under "t". A value of nullopt is passed on as it is, so a test can store a key that has no
    // text at all.
    return open_script({true, {{"t", "k", value}, {"other", "only_here", "1"}}});
}

// Each row goes through a fresh handle and must return 1, even for text that holds no number: the
// return value says that the key was found, not that its text was well formed.
TEST(GetInt, ReadsLikeStrtolInBaseTenClampedToInt32)
{
    struct int_case {
        const char *text;
        int32_t expected;
    };
    // "010" gives 10 because base ten lends a leading zero no octal meaning, and "0x1A" gives 0
    // because reading stops at the x. "-4294967297" is -(2^32 + 1), whose low 32 bits alone would
    // read as -1, so INT32_MIN tells clamping from truncation. The longest rows exceed 64 bits
    // too, so strtol itself saturates before the clamp to 32 bits.
    const int_case cases[] = {
        {"42", 42},
        {" -17", -17},
        {"\t+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"010", 10},
        {"0x1A", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"4294967296", INT32_MAX}, // 2^32: wraps to 0 if long is merely truncated
        {"-4294967297", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const int_case &c : cases) {
        // The quotes keep blanks, tabs and the empty text visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const handle_ptr handle = store_value(c.text);
        ASSERT_NE(handle, nullptr);
        // No row expects 7, so a getter that returns 1 without writing fails the comparison below.
        int32_t value = 7;
        EXPECT_EQ(config_getint(handle.get(), "t", "k", &value), 1);
        EXPECT_EQ(value, c.expected);
    }
}

// The stored text is compared with the caller's word byte for byte, so case and a trailing blank
// count. No list of truth words is consulted: "true" is false when the caller asks for "on". A
// missing value compares as empty text, hence true against "".
TEST(GetBool, TrueOnlyOnExactEqualityWithTheCallersText)
{
    struct bool_case {
        std::optional<std::string> stored;
        const char *true_text;
        bool expected;
    };
    const bool_case cases[] = {
        {"yes", "yes", true},  {"Yes", "yes", false}, {"yes ", "yes", false},
        {"1", "yes", false},   {"", "yes", false},    {"", "", true},
        {std::nullopt, "", true}, {"on", "on", true}, {"true", "on", false},
    };
    for (const bool_case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.stored.value_or("(null)") + "\" vs \"" +
                     c.true_text + "\"");
        const handle_ptr handle = store_value(c.stored);
        ASSERT_NE(handle, nullptr);
        // Starting from the opposite of the expected result means that a row passes only if the
        // getter writes.
        bool value = !c.expected;
        EXPECT_EQ(config_getbool(handle.get(), "t", "k", c.true_text, &value), 1);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(GetFlt, ReadsAsDoubleThenRoundsToNearestFloat)
{
    struct float_case {
        const char *text;
        uint32_t bits; // the expected float, bit for bit
    };
    // "0x10" reads as 16 here, since strtod takes hexadecimal, while the integer getter would stop
    // at the x. "1e39" fits a double but not a float and becomes infinity. "1e-45" rounds to the
    // smallest subnormal, whereas "1e-50" is under half of that and becomes zero with its sign
    // kept. "16777217" is 2^24 + 1, halfway between two floats, and ties to the even one, 2^24.
    const float_case cases[] = {
        {"0.1", 0x3dcccccd},
        {"-2.5", 0xc0200000},
        {"  17.5e0", 0x418c0000},
        {"0x10", 0x41800000},
        {"abc", 0x00000000},
        {"", 0x00000000},
        {"-0", 0x80000000},
        {"1e39", 0x7f800000},
        {"-1e39", 0xff800000},
        {"inf", 0x7f800000},
        {"-Infinity", 0xff800000},
        {"3.4028235e38", 0x7f7fffff},           // largest float
        {"3.4028235677973366e38", 0x7f800000},  // its midpoint with 2^128: ties up to inf
        {"1e-40", 0x000116c2},                  // correctly rounded subnormal
        {"1e-45", 0x00000001},
        {"1e-50", 0x00000000},
        {"-1e-50", 0x80000000},
        // Above the midpoint of 1 and the next float by less than half a
        // double step: becomes the midpoint in double, then ties to even.
        // Parsed straight to float it would give 0x3f800001.
        {"1.0000000596046447753906251", 0x3f800000},
        {"16777217", 0x4b800000},
    };
    for (const float_case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const handle_ptr handle = store_value(c.text);
        ASSERT_NE(handle, nullptr);
        float value = 7.0f;
        EXPECT_EQ(config_getflt(handle.get(), "t", "k", &value), 1);
        // Comparing bits keeps the sign of zero in the test: with == the rows "-0" and "-1e-50"
        // would also pass for a positive zero.
        EXPECT_EQ(std::bit_cast<uint32_t>(value), c.bits);
    }
}

// NaN-ness, not bits: legacy MIPS encodes a quiet NaN as 0x7fbfffff where
// x86-64 has 0x7fc00000.
TEST(GetFlt, NanStaysNan)
{
    // strtod accepts a sign, either case and a parenthesised suffix for NaN, so each form gets a
    // turn.
    for (const char *text : {"nan", "-nan", "NAN(123)"}) {
        SCOPED_TRACE(text);
        const handle_ptr handle = store_value(text);
        ASSERT_NE(handle, nullptr);
        float value = 0.0f;
        EXPECT_EQ(config_getflt(handle.get(), "t", "k", &value), 1);
        // NaN is the one float value unequal to itself; the starting 0.0f equals itself, so an
        // output left unwritten fails here.
        EXPECT_NE(value, value);
    }
}

// The decimal point follows LC_NUMERIC, as strtod does.
TEST(GetFlt, FollowsTheNumericLocale)
{
    // A null result means that the locale could not be set, and the current one then stays in
    // force.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        if (BRELCONFIG_TEST_LOCALE_REQUIRED) {
            FAIL() << "locale de_DE.UTF-8 is not installed (scripts/install-deps --test)";
        }
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // With a decimal comma, "1,5" is read whole as 1.5, while "1.5" stops at the point and gives
    // 1.
    const handle_ptr handle = open_script({true, {{"t", "comma", "1,5"}, {"t", "point", "1.5"}}});
    float comma = 0;
    float point = 0;
    // The results are collected in one flag instead of asserted, because a failing ASSERT returns
    // from the test at once and would leave the German locale set for the tests that follow. The
    // null check comes first, so no getter runs without a handle.
    const bool found = handle != nullptr && config_getflt(handle.get(), "t", "comma", &comma) &&
                       config_getflt(handle.get(), "t", "point", &point);
    // The locale belongs to the whole process, so it goes back to "C" before the first assertion
    // that can return.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(found);
    EXPECT_EQ(comma, 1.5f);
    EXPECT_EQ(point, 1.0f);
}

TEST(GetStr, HandsOutTheStoredTextItself)
{
    const handle_ptr handle = store_value("router");
    ASSERT_NE(handle, nullptr);
    const char *first = nullptr;
    const char *second = nullptr;
    ASSERT_EQ(config_getstr(handle.get(), "t", "k", &first), 1);
    ASSERT_EQ(config_getstr(handle.get(), "t", "k", &second), 1);
    EXPECT_STREQ(first, "router");
    // This compares addresses, not text: two reads with no refresh between them must give the same
    // pointer, which a fresh copy for each call would not.
    EXPECT_EQ(first, second);
}

TEST(Getters, EmptyValueReadsAsEmptyZeroAndFalse)
{
    for (const std::optional<std::string> &stored : {std::optional<std::string>(""),
                                                     std::optional<std::string>()}) {
        SCOPED_TRACE(stored ? "empty" : "null");
        const handle_ptr handle = store_value(stored);
        ASSERT_NE(handle, nullptr);
        const char *text = nullptr;
        int32_t number = 7;
        float real = 7.0f;
        // Each output starts with something other than the expected result, so every one of the
        // four must really be written.
        bool flag = true;
        EXPECT_EQ(config_getstr(handle.get(), "t", "k", &text), 1);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(config_getint(handle.get(), "t", "k", &number), 1);
        EXPECT_EQ(number, 0);
        EXPECT_EQ(config_getflt(handle.get(), "t", "k", &real), 1);
        EXPECT_EQ(std::bit_cast<uint32_t>(real), 0u);
        // The true text must not be empty here, since an empty value equals an empty true text and
        // would read as true.
        EXPECT_EQ(config_getbool(handle.get(), "t", "k", "yes", &flag), 1);
        EXPECT_FALSE(flag);
    }
}

// Each getter, reduced to "found, and did the output change?".
struct getter {
    const char *name;
    std::function<int(const config_t *, const char *, const char *, bool &changed)> call;
};

// Each entry plants a sentinel in the output, calls its getter and reports whether the sentinel is
// gone. The sentinels differ from what the stored "1" reads as, so a successful read always shows
// as a change.
const getter all_getters[] = {
    {"getstr",
     [](const config_t *h, const char *s, const char *k, bool &changed) {
         const char *sentinel = "untouched";
         const char *out = sentinel;
         const int r = config_getstr(h, s, k, &out);
         // The pointer itself is compared, so any other address counts as a write, whatever text
         // it points to.
         changed = out != sentinel;
         return r;
     }},
    {"getint",
     [](const config_t *h, const char *s, const char *k, bool &changed) {
         int32_t out = -99;
         const int r = config_getint(h, s, k, &out);
         changed = out != -99;
         return r;
     }},
    {"getbool",
     [](const config_t *h, const char *s, const char *k, bool &changed) {
         // Not 0 or 1, so that any write shows.
         unsigned char raw[sizeof(bool)] = {0x5a};
         bool out = false;
         // The byte is copied in because assigning 0x5a to a bool would convert it to true, which
         // a written true could not be told from. For the same reason memcmp inspects the byte
         // afterwards instead of reading it as a bool.
         std::memcpy(&out, raw, sizeof out);
         const int r = config_getbool(h, s, k, "1", &out);
         changed = std::memcmp(&out, raw, sizeof out) != 0;
         return r;
     }},
    {"getflt",
     [](const config_t *h, const char *s, const char *k, bool &changed) {
         float out = -99.5f;
         const int r = config_getflt(h, s, k, &out);
         changed = std::bit_cast<uint32_t>(out) != std::bit_cast<uint32_t>(-99.5f);
         return r;
     }},
};

TEST(Getters, NotFoundLeavesTheOutputExactlyAsItWas)
{
    const handle_ptr handle = store_value("1");
    ASSERT_NE(handle, nullptr);
    struct miss {
        const char *section;
        const char *key;
    };
    const miss misses[] = {
        {"nosuch", "k"},       // missing section
        {"t", "nosuch"},       // missing key
        {"t", "only_here"},    // key of another section
        {"other", "k"},
        {"T", "k"},            // case differs
        {"t", "K"},
        {"t ", "k"},
        {"", "k"},
    };
    for (const getter &g : all_getters) {
        for (const miss &m : misses) {
            SCOPED_TRACE(std::string(g.name) + " " + m.section + "/" + m.key);
            bool changed = true;
            EXPECT_EQ(g.call(handle.get(), m.section, m.key, changed), 0);
            EXPECT_FALSE(changed);
        }
        // The hit after the misses is the control: it proves that the sentinel check of this
        // getter does notice a write.
        SCOPED_TRACE(g.name);
        bool changed = false;
        EXPECT_EQ(g.call(handle.get(), "t", "k", changed), 1);
        EXPECT_TRUE(changed);
    }
}

TEST(Getters, NullArgumentsGiveNotFound)
{
    const handle_ptr handle = store_value("1");
    ASSERT_NE(handle, nullptr);
    for (const getter &g : all_getters) {
        SCOPED_TRACE(g.name);
        bool changed = true;
        EXPECT_EQ(g.call(nullptr, "t", "k", changed), 0);
        EXPECT_EQ(g.call(handle.get(), nullptr, "k", changed), 0);
        EXPECT_EQ(g.call(handle.get(), "t", nullptr, changed), 0);
        EXPECT_FALSE(changed);
    }
    // The table's getbool entry always passes "1" as the true text, so a null one is tried
    // directly, with the output expected to keep its value.
    bool flag = true;
    EXPECT_EQ(config_getbool(handle.get(), "t", "k", nullptr, &flag), 0);
    EXPECT_TRUE(flag);
    // The key exists in these calls, yet a null output pointer must still give 0.
    EXPECT_EQ(config_getstr(handle.get(), "t", "k", nullptr), 0);
    EXPECT_EQ(config_getint(handle.get(), "t", "k", nullptr), 0);
    EXPECT_EQ(config_getflt(handle.get(), "t", "k", nullptr), 0);
    EXPECT_EQ(config_getbool(handle.get(), "t", "k", "1", nullptr), 0);
}

TEST(Getters, ConvertAnewAfterRefresh)
{
    const handle_ptr handle = store_value("5");
    ASSERT_NE(handle, nullptr);
    // The new script changes what the parser delivers next; the open handle takes it over on
    // config_refresh. A number converted at open and kept would still read 5.
    fake_parser::play({true, {{"t", "k", "6"}}});
    ASSERT_EQ(config_refresh(handle.get()), 1);
    int32_t number = 0;
    ASSERT_EQ(config_getint(handle.get(), "t", "k", &number), 1);
    EXPECT_EQ(number, 6);
}

} // namespace
