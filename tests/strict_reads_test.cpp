// SPDX-License-Identifier: MIT
// The strict reads of brelconfig_strict.h, on texts and over a loaded file,
// and the C++ wrapper's, which are the same functions: one table per type
// (strict_cases.h) that all of them must read alike.
#include "brelconfig.hpp"
#include "brelconfig_strict.h"
#include "handle_support.h"
#include "strict_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>

namespace {

using brelconfig::config;
using brelconfig::read_status;
using brelconfig::strict;

// Gives a case's text for a failure trace, cut to 60 characters, because some table rows run to
// about a thousand digits. A text of exactly 60 is shown whole; a longer one ends in dots inside
// the closing quote.
std::string shown(const std::string &text)
{
    return "\"" + text.substr(0, 60) + (text.size() > 60 ? "...\"" : "\"");
}

// Each row is read straight from its text by the C function. If a file can hold it, it is also
// read by key through a C handle and through the wrapper, which opens the same file on its own.
TEST(StrictReads, IntsReadAlikeInCAndThroughTheWrapper)
{
    const std::vector<strict_int_case> &cases = strict_int_cases();
    // Texts such as " 1" go into the file in quotes, so their blanks reach the readers and must be
    // refused there rather than trimmed by the syntax.
    const std::string path = write_file("strict_ints.conf", strict_cases_file(cases));
    const handle_ptr handle(config_open(path.c_str()));
    ASSERT_NE(handle, nullptr);
    const std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const strict_int_case &c = cases[i];
        SCOPED_TRACE(shown(c.text));
        const bool ok = c.status == CONFIG_READ_OK;
        // No row reads as -7, so a value still at -7 was not written.
        int32_t value = -7; // written only when ok
        EXPECT_EQ(config_strict_readint(c.text.c_str(), &value), c.status);
        EXPECT_EQ(value, ok ? c.value : -7);
        // With nowhere to put the number, the status must still be the same.
        EXPECT_EQ(config_strict_readint(c.text.c_str(), nullptr), c.status);
        // Rows with a line end, such as "1\n", are not in the file and are checked only as texts
        // above. This call must take the same only_plain as the call that wrote the file, here the
        // default in both.
        if (!in_strict_cases_file(cases, i)) {
            continue;
        }
        // Keys carry the row's index in the table, and rows left out leave gaps, so i finds the
        // right key without a count of its own.
        const std::string key = "k" + std::to_string(i);
        value = -7;
        EXPECT_EQ(config_strict_getint(handle.get(), "v", key.c_str(), &value), c.status);
        EXPECT_EQ(value, ok ? c.value : -7);
        const strict<std::int32_t> got = cfg->strict_int("v", key);
        // The two statuses are different types, so they are compared as numbers: the wrapper's
        // enumerators must keep the values of the C ones.
        EXPECT_EQ(static_cast<int>(got.status), static_cast<int>(c.status));
        // Unlike the C reads, which leave the caller's variable alone, the wrapper holds 0 when
        // refused, and value_or gives the fallback instead.
        EXPECT_EQ(got.value, ok ? c.value : 0);
        EXPECT_EQ(got.value_or(-7), ok ? c.value : -7);
    }
}

TEST(StrictReads, FloatsReadAlikeInCAndThroughTheWrapper)
{
    const std::vector<strict_float_case> &cases = strict_float_cases();
    const std::string path = write_file("strict_floats.conf", strict_cases_file(cases));
    const handle_ptr handle(config_open(path.c_str()));
    ASSERT_NE(handle, nullptr);
    const std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    // Compares bits, since == would take -0 for 0 and lose the sign that the row "-0" (0x80000000)
    // asks for. The status is asked first because refused rows hold bits 0, not nullopt; otherwise
    // is what a refused read must leave. A NaN row accepts any NaN, whatever its sign or payload.
    const auto expect_float = [](float got, const strict_float_case &c, float otherwise) {
        if (c.status != CONFIG_READ_OK) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(otherwise));
        } else if (c.bits) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), *c.bits);
        } else {
            EXPECT_TRUE(std::isnan(got)) << got;
        }
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const strict_float_case &c = cases[i];
        SCOPED_TRACE(shown(c.text));
        float value = -7.0f;
        EXPECT_EQ(config_strict_readflt(c.text.c_str(), &value), c.status);
        expect_float(value, c, -7.0f);
        EXPECT_EQ(config_strict_readflt(c.text.c_str(), nullptr), c.status);
        if (!in_strict_cases_file(cases, i)) {
            continue;
        }
        const std::string key = "k" + std::to_string(i);
        value = -7.0f;
        EXPECT_EQ(config_strict_getflt(handle.get(), "v", key.c_str(), &value), c.status);
        expect_float(value, c, -7.0f);
        const strict<float> got = cfg->strict_float("v", key);
        EXPECT_EQ(static_cast<int>(got.status), static_cast<int>(c.status));
        EXPECT_EQ(static_cast<bool>(got), c.status == CONFIG_READ_OK);
        // A refused read leaves 0 in the wrapper's result, where the C read above left -7.
        expect_float(got.value, c, 0.0f);
    }
}

// A boolean is read only by key, against two words, so there is no check on bare texts. No row
// holds a line end, so every row is in the file and none is skipped.
TEST(StrictReads, BoolsReadAlikeInCAndThroughTheWrapper)
{
    const std::vector<strict_bool_case> &cases = strict_bool_cases();
    const std::string path = write_file("strict_bools.conf", strict_cases_file(cases));
    const handle_ptr handle(config_open(path.c_str()));
    ASSERT_NE(handle, nullptr);
    const std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const strict_bool_case &c = cases[i];
        SCOPED_TRACE(std::string("\"") + c.text + "\" against \"" + c.true_text + "\"/\"" +
                     c.false_text + "\"");
        const std::string key = "k" + std::to_string(i);
        // Set to the other word's value, to see that only ok writes it.
        bool value = !c.value;
        EXPECT_EQ(config_strict_getbool(handle.get(), "v", key.c_str(), c.true_text, c.false_text,
                                        &value),
                  c.status);
        // For "no", value starts true and must become false; for "1", which is neither word, it
        // starts true and must stay so.
        EXPECT_EQ(value, c.status == CONFIG_READ_OK ? c.value : !c.value);
        const strict<bool> got = cfg->strict_bool("v", key, c.true_text, c.false_text);
        EXPECT_EQ(static_cast<int>(got.status), static_cast<int>(c.status));
        EXPECT_EQ(got.value, c.status == CONFIG_READ_OK && c.value);
    }
}

// A missing section or key, and a null argument, read as absent in C; a
// null word equals no text.
TEST(StrictReads, AbsentAndNullArgumentsInC)
{
    const std::string path = write_file("strict_null.conf", "[v]\nn = 5\nf = 1.5\nb = yes\n");
    const handle_ptr handle(config_open(path.c_str()));
    ASSERT_NE(handle, nullptr);
    int32_t number = -7;
    float real = -7.0f;
    bool flag = false;
    EXPECT_EQ(config_strict_getint(handle.get(), "v", "nosuch", &number), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_getint(handle.get(), "nosuch", "n", &number), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_getint(nullptr, "v", "n", &number), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_getint(handle.get(), nullptr, "n", &number), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_getflt(handle.get(), "v", nullptr, &real), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_getbool(handle.get(), "v", "nosuch", "yes", "no", &flag),
              CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_readint(nullptr, &number), CONFIG_READ_ABSENT);
    EXPECT_EQ(config_strict_readflt(nullptr, &real), CONFIG_READ_ABSENT);
    // One check after all the absent reads covers them together: none of them may write its
    // result.
    EXPECT_EQ(number, -7);
    EXPECT_EQ(real, -7.0f);
    // The text is "yes": a null true word cannot match it and "no" does not. Below, "yes" as the
    // false word matches and reads as false.
    EXPECT_EQ(config_strict_getbool(handle.get(), "v", "b", nullptr, "no", &flag),
              CONFIG_READ_NOT_A_BOOLEAN);
    EXPECT_EQ(config_strict_getbool(handle.get(), "v", "b", nullptr, "yes", &flag), CONFIG_READ_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(config_strict_getbool(handle.get(), "v", "b", "yes", nullptr, nullptr), CONFIG_READ_OK);
    EXPECT_STREQ(config_read_status_text(CONFIG_READ_OUT_OF_RANGE), "out of range");
}

// The strict float never follows LC_NUMERIC; get_float does, which shows the
// locale took effect. errno is left as it was.
TEST(StrictReads, FloatsIgnoreTheNumericLocale)
{
    // These keys stand before any section, so they are read with "" as the section.
    const std::string path = write_file("strict_locale.conf", "comma = 1,5\npoint = 1.5\n");
    const std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    // The locale belongs to the whole process. From here to its reset nothing checks or returns,
    // so a failure cannot leave it set for other tests; results are kept and judged afterwards.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        if (BRELCONFIG_TEST_LOCALE_REQUIRED) {
            FAIL() << "locale de_DE.UTF-8 is not installed (scripts/install-deps --test)";
        }
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    const std::optional<float> lenient = cfg->get_float("", "comma");
    const strict<float> comma = cfg->strict_float("", "comma");
    const strict<float> point = cfg->strict_float("", "point");
    float c_point = 0;
    float c_tiny = 0;
    // A mark that the three C reads below must leave in place.
    errno = EINTR;
    const config_read_status c_point_status = config_strict_readflt("1.5", &c_point);
    // Reads into c_point again: the 1.5 expected below also shows that this refused read did not
    // overwrite it.
    const config_read_status c_comma_status = config_strict_readflt("1,5", &c_point);
    const config_read_status c_tiny_status = config_strict_readflt("2.5e-310", &c_tiny);
    // Taken before setlocale, which might change errno itself.
    const int errno_after = errno;
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(lenient, 1.5f);
    EXPECT_EQ(comma.status, read_status::not_a_number);
    EXPECT_EQ(point.status, read_status::ok);
    EXPECT_EQ(point.value, 1.5f);
    EXPECT_EQ(c_point_status, CONFIG_READ_OK);
    EXPECT_EQ(c_point, 1.5f);
    EXPECT_EQ(c_comma_status, CONFIG_READ_NOT_A_NUMBER);
    EXPECT_EQ(c_tiny_status, CONFIG_READ_OUT_OF_RANGE); // strtod says ERANGE here
    EXPECT_EQ(errno_after, EINTR);
}

} // namespace
