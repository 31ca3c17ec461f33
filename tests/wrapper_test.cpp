// SPDX-License-Identifier: MIT
// The C++ wrapper over the real library: what each getter gives for a table
// of stored texts, failure without exceptions, refresh and reload, and
// ownership that moves with the object and is released exactly once.
#include "brelconfig.hpp"
#include "handle_support.h"

#include <gtest/gtest.h>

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

// Strict reads: strict_reads_test.cpp, with the C reads they are made of.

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
