// The C++ wrapper over the real library: what each getter gives for a table
// of stored texts, failure without exceptions, refresh and reload, and
// ownership that moves with the object and is released exactly once.
#include "brelconfig.hpp"
#include "handle_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

using brelconfig::config;
using brelconfig::read_status;
using brelconfig::strict;

static_assert(std::is_trivially_copyable_v<strict<float>>);

static_assert(!std::is_copy_constructible_v<config> && !std::is_copy_assignable_v<config>);
static_assert(std::is_nothrow_move_constructible_v<config> &&
              std::is_nothrow_move_assignable_v<config> &&
              std::is_nothrow_default_constructible_v<config>);

const char *const fixture = R"(top = 1
[net]
mtu = 1500
dhcp = yes
power = 17.5
big = 99999999999
label = "  two words "
empty =
bare
)";

struct row {
    const char *section;
    const char *key;
    std::optional<std::string_view> text;
    std::optional<std::int32_t> number;
    std::optional<bool> is_yes; // against true text "yes"
    std::optional<float> real;
};

TEST(Wrapper, GettersGiveWhatTheCGettersRead)
{
    const std::string path = write_file("wrapper.conf", fixture);
    std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    const row rows[] = {
        {"", "top", "1", 1, false, 1.0f},
        {"net", "mtu", "1500", 1500, false, 1500.0f},
        {"net", "dhcp", "yes", 0, true, 0.0f},
        {"net", "power", "17.5", 17, false, 17.5f},
        {"net", "big", "99999999999", INT32_MAX, false, 1e11f},
        {"net", "label", "  two words ", 0, false, 0.0f},
        {"net", "empty", "", 0, false, 0.0f},
        {"net", "bare", "", 0, false, 0.0f},
        {"net", "top", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nosuch", "mtu", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"NET", "mtu", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(cfg->get_string(r.section, r.key), r.text);
        EXPECT_EQ(cfg->get_int(r.section, r.key), r.number);
        EXPECT_EQ(cfg->get_bool(r.section, std::string(r.key), "yes"), r.is_yes);
        EXPECT_EQ(cfg->get_float(std::string(r.section), r.key), r.real);
    }
}

TEST(Wrapper, OpenFailureIsAnEmptyOptional)
{
    EXPECT_FALSE(config::open(testing::TempDir() + "wrapper_missing.conf").has_value());
    EXPECT_FALSE(config::open(write_file("wrapper_repeat.conf", "a = 1\na = 2\n")).has_value());
}

TEST(Wrapper, RefreshReadsTheFileAgain)
{
    const std::string path = write_file("wrapper_refresh.conf", "[s]\nk = old\n");
    std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    write_file("wrapper_refresh.conf", "[s]\nk = new\n");
    EXPECT_TRUE(cfg->refresh());
    EXPECT_EQ(cfg->get_string("s", "k"), "new");
    write_file("wrapper_refresh.conf", "[s]\nk = 1\nk = 2\n");
    EXPECT_FALSE(cfg->refresh());
}

// A view must be cut to its length (it need not end in NUL), copied whole
// past the buffer inside the call, and refused when a NUL is inside, even
// where the text before the NUL is a stored name.
TEST(WrapperNames, ViewsNameWhatTheyShow)
{
    using namespace std::string_view_literals;
    const std::string long_section(300, 's');
    const std::string key127(127, 'k');
    const std::string key128(128, 'k');
    const std::string path = write_file(
        "wrapper_names.conf", "top = t\n[net]\nmtu = 1500\nflag = yes\n[" + long_section +
                                  "]\n" + key127 + " = a\n" + key128 + " = b\n");
    const std::string padded_path = path + ".old";
    std::optional<config> cfg = config::open(std::string_view(padded_path).substr(0, path.size()));
    ASSERT_TRUE(cfg.has_value());
    struct name_case {
        const char *what;
        std::string_view section;
        std::string_view key;
        std::optional<std::string_view> value;
    };
    const name_case cases[] = {
        {"cut from longer texts", "network"sv.substr(0, 3), "mtu_max"sv.substr(0, 3), "1500"},
        {"empty default view", std::string_view(), "top", "t"},
        {"127 bytes", long_section, key127, "a"},
        {"128 bytes", long_section, key128, "b"},
        {"NUL inside a section", "net\0work"sv, "mtu", std::nullopt},
        {"NUL inside a key", "net", "mtu\0"sv, std::nullopt},
        {"NUL at the start", "\0net"sv, "mtu", std::nullopt},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cfg->get_string(c.section, c.key), c.value);
    }
    // The same rule for a std::string, which c_str() would cut at the NUL.
    EXPECT_EQ(cfg->get_int(std::string("net\0x", 5), "mtu"), std::nullopt);
    EXPECT_EQ(cfg->get_int(std::string("net"), std::string("mtu")), 1500);
    // A true text is compared, not looked up: with a NUL inside it equals no
    // value, so a found key is false.
    EXPECT_EQ(cfg->get_bool("net", "flag", "yesno"sv.substr(0, 3)), true);
    EXPECT_EQ(cfg->get_bool("net", "flag", "yes\0"sv), false);
    EXPECT_EQ(cfg->get_bool("net", "nosuch", "yes\0"sv), std::nullopt);
    EXPECT_FALSE(config::open(std::string_view(path + '\0')).has_value());
}

// Strict reads: one table per type. Each text is stored quoted, so blanks
// around it are kept.
template <class Case, std::size_t N>
std::optional<config> open_texts(const char *file, const Case (&cases)[N])
{
    std::string text = "[v]\n";
    for (std::size_t i = 0; i < N; ++i) {
        text += "k" + std::to_string(i) + " = \"" + cases[i].text + "\"\n";
    }
    return config::open(write_file(file, text));
}

TEST(WrapperStrict, IntIsASignAndDecimalDigitsWithinInt32)
{
    struct int_case {
        const char *text;
        read_status status;
        std::int32_t value;
    };
    const int_case cases[] = {
        {"42", read_status::ok, 42},
        {"-17", read_status::ok, -17},
        {"+5", read_status::ok, 5},
        {"-0", read_status::ok, 0},
        {"010", read_status::ok, 10},
        {"00000000000000000000042", read_status::ok, 42},
        {"2147483647", read_status::ok, INT32_MAX},
        {"-2147483648", read_status::ok, INT32_MIN},
        {"2147483648", read_status::out_of_range, 0},
        {"-2147483649", read_status::out_of_range, 0},
        {"+99999999999999999999", read_status::out_of_range, 0},
        {"", read_status::not_a_number, 0},
        {"+", read_status::not_a_number, 0},
        {"-", read_status::not_a_number, 0},
        {" 1", read_status::not_a_number, 0},
        {"\t1", read_status::not_a_number, 0},
        {"1 ", read_status::not_a_number, 0},
        {"+-1", read_status::not_a_number, 0},
        {"-+1", read_status::not_a_number, 0},
        {"++1", read_status::not_a_number, 0},
        {"0x1A", read_status::not_a_number, 0},
        {"1e5", read_status::not_a_number, 0},
        {"1.0", read_status::not_a_number, 0},
        {"12abc", read_status::not_a_number, 0},
        {"99999999999999999999x", read_status::not_a_number, 0}, // form before range
    };
    const std::optional<config> cfg = open_texts("wrapper_strict_int.conf", cases);
    ASSERT_TRUE(cfg.has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("\"") + cases[i].text + "\"");
        const strict<std::int32_t> got = cfg->strict_int("v", "k" + std::to_string(i));
        EXPECT_EQ(got.status, cases[i].status);
        EXPECT_EQ(got.value, cases[i].value);
        EXPECT_EQ(got.value_or(-7), cases[i].status == read_status::ok ? cases[i].value : -7);
    }
    EXPECT_EQ(cfg->strict_int("v", "nosuch").status, read_status::absent);
    EXPECT_EQ(cfg->strict_int("nosuch", "k0").status, read_status::absent);
}

TEST(WrapperStrict, FloatIsADecimalNumberNarrowedLikeGetFloat)
{
    struct float_case {
        const char *text;
        read_status status;
        std::optional<std::uint32_t> bits; // the float bit for bit; nullopt: a NaN
    };
    const float_case cases[] = {
        {"1.5", read_status::ok, 0x3fc00000},
        {"-2.5", read_status::ok, 0xc0200000},
        {"+2.5", read_status::ok, 0x40200000},
        {"0.1", read_status::ok, 0x3dcccccd},
        {".5", read_status::ok, 0x3f000000},
        {"5.", read_status::ok, 0x40a00000},
        {"1e5", read_status::ok, 0x47c35000},
        {"1E-3", read_status::ok, 0x3a83126f},
        {"-0", read_status::ok, 0x80000000},
        {"0e999", read_status::ok, 0x00000000}, // zero is not an underflow
        {"inf", read_status::ok, 0x7f800000},
        {"+Infinity", read_status::ok, 0x7f800000},
        {"-INF", read_status::ok, 0xff800000},
        {"nan", read_status::ok, std::nullopt},
        {"-nan", read_status::ok, std::nullopt},
        {"3.4028235e38", read_status::ok, 0x7f7fffff},               // largest float
        {"3.4028235677973366e38", read_status::out_of_range, 0},    // rounds to infinity
        {"1e39", read_status::out_of_range, 0},
        {"-1e39", read_status::out_of_range, 0},
        {"1e400", read_status::out_of_range, 0},                     // beyond double
        {"1.17549435e-38", read_status::ok, 0x00800000},             // smallest normal
        {"1e-40", read_status::ok, 0x000116c2},                      // subnormal float
        {"1e-45", read_status::ok, 0x00000001},                      // smallest subnormal
        {"8e-46", read_status::ok, 0x00000001},                      // rounds up to it
        {"7e-46", read_status::out_of_range, 0},                     // rounds to zero
        {"-1e-50", read_status::out_of_range, 0},
        {"1e-310", read_status::out_of_range, 0},                    // subnormal double
        {"1e-400", read_status::out_of_range, 0},                    // below any double
        // Above the midpoint of 1 and the next float by less than half a
        // double step: through double it ties to even, as get_float reads.
        {"1.0000000596046447753906251", read_status::ok, 0x3f800000},
        {"", read_status::not_a_number, 0},
        {" 1.5", read_status::not_a_number, 0},
        {"1.5 ", read_status::not_a_number, 0},
        {"1,5", read_status::not_a_number, 0},
        {"0x10", read_status::not_a_number, 0},
        {"1e", read_status::not_a_number, 0},
        {"1e400x", read_status::not_a_number, 0}, // form before range
        {"+-1", read_status::not_a_number, 0},
        {"++1", read_status::not_a_number, 0},
        {"abc", read_status::not_a_number, 0},
    };
    const std::optional<config> cfg = open_texts("wrapper_strict_float.conf", cases);
    ASSERT_TRUE(cfg.has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("\"") + cases[i].text + "\"");
        const strict<float> got = cfg->strict_float("v", "k" + std::to_string(i));
        EXPECT_EQ(got.status, cases[i].status);
        EXPECT_EQ(static_cast<bool>(got), cases[i].status == read_status::ok);
        if (cases[i].bits) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.value), *cases[i].bits);
        } else {
            EXPECT_TRUE(std::isnan(got.value));
        }
    }
    EXPECT_EQ(cfg->strict_float("v", "nosuch").status, read_status::absent);
}

// The strict float never follows LC_NUMERIC; get_float does, which shows the
// locale took effect.
TEST(WrapperStrict, FloatIgnoresTheNumericLocale)
{
    const std::string path = write_file("wrapper_locale.conf", "comma = 1,5\npoint = 1.5\n");
    const std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        if (BRELCONFIG_TEST_LOCALE_REQUIRED) {
            FAIL() << "locale de_DE.UTF-8 is not installed (scripts/install-deps --test)";
        }
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    const std::optional<float> lenient = cfg->get_float("", "comma");
    const strict<float> comma = cfg->strict_float("", "comma");
    const strict<float> point = cfg->strict_float("", "point");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(lenient, 1.5f);
    EXPECT_EQ(comma.status, read_status::not_a_number);
    EXPECT_EQ(point.status, read_status::ok);
    EXPECT_EQ(point.value, 1.5f);
}

TEST(WrapperStrict, BoolIsOneOfTheTwoWords)
{
    struct bool_case {
        const char *text;
        const char *true_text;
        const char *false_text;
        read_status status;
        bool value;
    };
    const bool_case cases[] = {
        {"yes", "yes", "no", read_status::ok, true},
        {"no", "yes", "no", read_status::ok, false},
        {"Yes", "yes", "no", read_status::not_a_boolean, false},
        {"yes ", "yes", "no", read_status::not_a_boolean, false},
        {"1", "yes", "no", read_status::not_a_boolean, false},
        {"", "yes", "no", read_status::not_a_boolean, false},
        {"", "on", "", read_status::ok, false},
        {"off", "on", "off", read_status::ok, false},
        {"x", "x", "x", read_status::ok, true}, // equal words: the true text wins
    };
    const std::optional<config> cfg = open_texts("wrapper_strict_bool.conf", cases);
    ASSERT_TRUE(cfg.has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const bool_case &c = cases[i];
        SCOPED_TRACE(std::string("\"") + c.text + "\" against \"" + c.true_text + "\"/\"" +
                     c.false_text + "\"");
        const strict<bool> got =
            cfg->strict_bool("v", "k" + std::to_string(i), c.true_text, c.false_text);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.value, c.value);
    }
    EXPECT_EQ(cfg->strict_bool("v", "nosuch", "yes", "no").status, read_status::absent);
}

// What a daemon does on SIGHUP while someone else rewrites its file.
TEST(WrapperReload, OnlyASuccessfulLoadReplacesTheStore)
{
    const std::string old_text = "[net]\nmtu = 1500\nname = old\n[wifi]\nssid = \"Living Room\"\n";
    std::string path = write_file("wrapper_reload.conf", old_text);
    std::optional<config> cfg = config::open(path);
    ASSERT_TRUE(cfg.has_value());
    // reload() must use its own copy of the path, not the caller's text.
    const std::string real_path = path;
    path = testing::TempDir() + "wrapper_other.conf";
    const std::string_view name = *cfg->get_string("net", "name");
    const std::string_view ssid = *cfg->get_string("wifi", "ssid");
    struct failing_file {
        const char *what;
        std::optional<std::string> text; // nullopt: the file is gone
    };
    const failing_file failures[] = {
        {"missing file", std::nullopt},
        {"syntax error", "[net]\nmtu = 1400\nname = \"new\n"},
        // refresh() would keep mtu and name new and lose ssid.
        {"key repeated late", "[net]\nmtu = 1400\nname = new\n[wifi]\nssid = x\n[net]\nmtu = 1\n"},
    };
    for (const failing_file &f : failures) {
        SCOPED_TRACE(f.what);
        if (f.text) {
            write_file("wrapper_reload.conf", *f.text);
        } else {
            ASSERT_EQ(std::remove(real_path.c_str()), 0);
        }
        EXPECT_FALSE(cfg->reload());
        EXPECT_EQ(name, "old");
        EXPECT_EQ(ssid, "Living Room");
        EXPECT_EQ(cfg->get_int("net", "mtu"), 1500);
        EXPECT_EQ(cfg->get_string("net", "name")->data(), name.data());
    }
    write_file("wrapper_reload.conf", "[net]\nmtu = 1400\nname = new\n");
    EXPECT_TRUE(cfg->reload());
    EXPECT_EQ(cfg->get_int("net", "mtu"), 1400);
    EXPECT_EQ(cfg->get_string("net", "name"), "new");
    EXPECT_EQ(cfg->get_string("wifi", "ssid"), std::nullopt);
}

TEST(Wrapper, EmptyConfigHoldsNothingUntilAssigned)
{
    const std::string path = write_file("wrapper_member.conf", "k = a\n");
    config member;
    EXPECT_EQ(member.handle(), nullptr);
    EXPECT_EQ(member.get_string("", "k"), std::nullopt);
    EXPECT_FALSE(member.reload());
    EXPECT_FALSE(member.refresh());
    std::optional<config> opened = config::open(path);
    ASSERT_TRUE(opened.has_value());
    member = std::move(*opened);
    EXPECT_EQ(member.get_string("", "k"), "a");
    write_file("wrapper_member.conf", "k = b\n");
    EXPECT_TRUE(member.reload());
    EXPECT_EQ(member.get_string("", "k"), "b");
}

TEST(Wrapper, OwnershipMovesAndIsReleasedOnce)
{
    const std::string first = write_file("wrapper_a.conf", "k = a\n");
    const std::string second = write_file("wrapper_b.conf", "k = b\n");
    std::optional<config> a = config::open(first);
    std::optional<config> b = config::open(second);
    ASSERT_TRUE(a && b);
    const std::string_view kept = *a->get_string("", "k");
    config moved(std::move(*a));
    // The text moves with the handle; the moved-from object holds nothing.
    EXPECT_EQ(kept, "a");
    EXPECT_EQ(moved.get_string("", "k"), "a");
    EXPECT_EQ(a->handle(), nullptr);
    EXPECT_EQ(a->get_string("", "k"), std::nullopt);
    EXPECT_FALSE(a->refresh());
    EXPECT_FALSE(a->reload());
    // Assignment closes the old handle (ASan and memcheck see a leak or a
    // double close) and takes the other, with its path.
    moved = std::move(*b);
    EXPECT_EQ(moved.get_string("", "k"), "b");
    EXPECT_EQ(b->handle(), nullptr);
    write_file("wrapper_b.conf", "k = b2\n");
    EXPECT_TRUE(moved.reload());
    EXPECT_EQ(moved.get_string("", "k"), "b2");
}

} // namespace

namespace brelconfig {

void PrintTo(read_status status, std::ostream *out)
{
    static const char *const names[] = {"ok", "absent", "not_a_number", "not_a_boolean",
                                        "out_of_range"};
    *out << names[static_cast<int>(status)];
}

} // namespace brelconfig
