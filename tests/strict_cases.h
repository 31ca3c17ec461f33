// SPDX-License-Identifier: MIT
// The strict reads' rules, one table per type, run against every reader
// that follows them: the C reads of brelconfig_strict.h, the C++ wrapper
// (strict_reads_test.cpp), the tool's strict reads in process
// (tool_parts_test.cpp) and its --strict (tool_test.cpp).
#ifndef BRELCONFIG_TESTS_STRICT_CASES_H
#define BRELCONFIG_TESTS_STRICT_CASES_H

#include "brelconfig_strict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct strict_int_case {
    std::string text;
    config_read_status status;
    std::int32_t value; // when ok
};

struct strict_float_case {
    std::string text;
    config_read_status status;
    std::optional<std::uint32_t> bits; // the float bit for bit when ok; nullopt: a NaN
};

struct strict_bool_case {
    const char *text;
    const char *true_text;
    const char *false_text;
    config_read_status status;
    bool value; // when ok
};

inline const std::vector<strict_int_case> &strict_int_cases()
{
    constexpr config_read_status ok = CONFIG_READ_OK;
    constexpr config_read_status nan = CONFIG_READ_NOT_A_NUMBER;
    constexpr config_read_status range = CONFIG_READ_OUT_OF_RANGE;
    static const std::vector<strict_int_case> cases = {
        {"42", ok, 42},
        {"0", ok, 0},
        {"-17", ok, -17},
        {"+5", ok, 5},
        {"-0", ok, 0},
        {"010", ok, 10},
        {"00000000000000000000042", ok, 42},
        {std::string(1000, '0') + "7", ok, 7},
        {"2147483647", ok, INT32_MAX},
        {"-2147483648", ok, INT32_MIN},
        {"2147483648", range, 0},
        {"-2147483649", range, 0},
        {"4294967296", range, 0}, // 2^32: would wrap to 0
        {"+99999999999999999999", range, 0},
        {"1" + std::string(30, '0'), range, 0},
        {"", nan, 0},
        {"+", nan, 0},
        {"-", nan, 0},
        {" 1", nan, 0},
        {"\t1", nan, 0},
        {"1 ", nan, 0},
        {"\n1", nan, 0},
        {"1\n", nan, 0},
        {"+-1", nan, 0},
        {"-+1", nan, 0},
        {"++1", nan, 0},
        {"--1", nan, 0},
        {"0x1A", nan, 0},
        {"1e5", nan, 0},
        {"1.0", nan, 0},
        {"12abc", nan, 0},
        {"15OO", nan, 0},
        {"1,500", nan, 0},
        {"\xd9\xa1", nan, 0},                   // an Arabic-Indic digit one
        {"99999999999999999999x", nan, 0}, // the form before the range
    };
    return cases;
}

inline const std::vector<strict_float_case> &strict_float_cases()
{
    constexpr config_read_status ok = CONFIG_READ_OK;
    constexpr config_read_status nan = CONFIG_READ_NOT_A_NUMBER;
    constexpr config_read_status range = CONFIG_READ_OUT_OF_RANGE;
    // 1 + 2^-24 + 2^-53, exactly: the midpoint of two doubles just above the
    // midpoint of 1.0f and the next float, so through double it ties to even
    // (down to 1.0f) and any more digit, however far out, sends it up.
    const std::string above_midpoint = "1.00000005960464488641292746251565404236316680908203125";
    static const std::vector<strict_float_case> cases = {
        {"1.5", ok, 0x3fc00000},
        {"-2.5", ok, 0xc0200000},
        {"+2.5", ok, 0x40200000},
        {"0.1", ok, 0x3dcccccd},
        {".5", ok, 0x3f000000},
        {"5.", ok, 0x40a00000},
        {"5.e1", ok, 0x42480000},
        {"1e5", ok, 0x47c35000},
        {"1e+5", ok, 0x47c35000},
        {"1E-3", ok, 0x3a83126f},
        {"-0", ok, 0x80000000},
        {"0e999", ok, 0x00000000}, // zero is not an underflow
        {"0e99999999999999999999", ok, 0x00000000},
        {"inf", ok, 0x7f800000},
        {"+Infinity", ok, 0x7f800000},
        {"-INF", ok, 0xff800000},
        {"-Infinity", ok, 0xff800000},
        {"nan", ok, std::nullopt},
        {"-nan", ok, std::nullopt},
        {"NaN(payload_1)", ok, std::nullopt},
        {"3.4028235e38", ok, 0x7f7fffff},               // largest float
        {"3.4028235677973362e38", ok, 0x7f7fffff},      // just below the midpoint to infinity
        {"3.4028235677973366e38", range, 0},            // rounds to infinity
        {"1e39", range, 0},
        {"-1e39", range, 0},
        {"1e400", range, 0},                            // beyond double
        {"1e99999999999999999999", range, 0},
        {"1.17549435e-38", ok, 0x00800000},             // smallest normal
        {"1e-40", ok, 0x000116c2},                      // subnormal float
        {"1e-45", ok, 0x00000001},                      // smallest subnormal
        {"8e-46", ok, 0x00000001},                      // rounds up to it
        {"7e-46", range, 0},                            // rounds to zero
        {"-1e-50", range, 0},
        {"1e-310", range, 0},                           // subnormal double
        {"1e-400", range, 0},                           // below any double
        {"1e-99999999999999999999", range, 0},
        // Above the midpoint of 1 and the next float by less than half a
        // double step: through double it ties to even, as get_float reads.
        {"1.0000000596046447753906251", ok, 0x3f800000},
        {above_midpoint, ok, 0x3f800000},
        {above_midpoint + std::string(900, '0') + "1", ok, 0x3f800001},
        {above_midpoint + std::string(900, '0'), ok, 0x3f800000},
        {"0." + std::string(1000, '0') + "1e1001", ok, 0x3f800000},
        {"1" + std::string(1000, '0') + "e-1000", ok, 0x3f800000},
        {"", nan, 0},
        {"  ", nan, 0},
        {".", nan, 0},
        {".e5", nan, 0},
        {"e5", nan, 0},
        {" 1.5", nan, 0},
        {"1.5 ", nan, 0},
        {"1.5 \t", nan, 0},
        {"\n1", nan, 0},
        {"1\n", nan, 0},
        {"1,5", nan, 0},
        {"1 2", nan, 0},
        {"1.5x", nan, 0},
        {"0x10", nan, 0},
        {"-0X10", nan, 0},
        {"0x1p3", nan, 0},
        {"1e", nan, 0},
        {"1e+", nan, 0},
        {"1e5.0", nan, 0},
        {"1e400x", nan, 0}, // the form before the range
        {"+-1", nan, 0},
        {"++1", nan, 0},
        {"infinit", nan, 0},
        {"infinityy", nan, 0},
        {"nan(", nan, 0},
        {"nan(a-b)", nan, 0},
        {"abc", nan, 0},
    };
    return cases;
}

inline const std::vector<strict_bool_case> &strict_bool_cases()
{
    static const std::vector<strict_bool_case> cases = {
        {"yes", "yes", "no", CONFIG_READ_OK, true},
        {"no", "yes", "no", CONFIG_READ_OK, false},
        {"Yes", "yes", "no", CONFIG_READ_NOT_A_BOOLEAN, false},
        {"yes ", "yes", "no", CONFIG_READ_NOT_A_BOOLEAN, false},
        {"1", "yes", "no", CONFIG_READ_NOT_A_BOOLEAN, false},
        {"", "yes", "no", CONFIG_READ_NOT_A_BOOLEAN, false},
        {"", "on", "", CONFIG_READ_OK, false},
        {"off", "on", "off", CONFIG_READ_OK, false},
        {"x", "x", "x", CONFIG_READ_OK, true}, // equal words: the true text wins
    };
    return cases;
}

// A file of the texts as values k0, k1, ... of section v, each quoted (with
// \" and \\) where the syntax would trim it or read it otherwise. Texts that
// no value can hold (a line end) are left out, and so are those that need
// quotes when only_plain is set (a parser without quotes).
template <class Case>
std::string strict_cases_file(const std::vector<Case> &cases, bool only_plain = false)
{
    std::string file = "[v]\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string text = cases[i].text;
        if (text.find_first_of("\r\n") != std::string::npos) {
            continue;
        }
        const bool quoted = !text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                              text.back() == ' ' || text.back() == '\t' ||
                                              text.front() == '"');
        if (quoted && only_plain) {
            continue;
        }
        file += "k" + std::to_string(i) + " = ";
        if (!quoted) {
            file += text;
        } else {
            file += '"';
            for (const char c : text) {
                file += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            }
            file += '"';
        }
        file += '\n';
    }
    return file;
}

// Whether case i is in strict_cases_file's file.
template <class Case>
bool in_strict_cases_file(const std::vector<Case> &cases, std::size_t i, bool only_plain = false)
{
    const std::string file = strict_cases_file(cases, only_plain);
    return file.find("\nk" + std::to_string(i) + " = ") != std::string::npos;
}

#endif
