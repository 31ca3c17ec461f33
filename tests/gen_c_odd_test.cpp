// The header that gen-c writes for tests/gen_c/odd.schema, at build time:
// schema names that C cannot hold as they stand, texts that literals and
// comments must escape, a key before any section, and two patterns that a
// name can match. Built where the tool runs on the build machine.
//
//   gen_c_odd_tests     (run from the source folder)
#include "oddcfg.h"

#include "scratch_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string at_schema(int line)
{
    return " (tests/gen_c/odd.schema:" + std::to_string(line) + ")";
}

TEST(GenCNames, NamesAreExportsAndTextsComeBackByteForByte)
{
    const std::string path = write_file("gen_c_odd.conf", "[net.lan]\nflag = on\n");
    struct oddcfg cfg = {};
    char why[512];
    ASSERT_EQ(oddcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    EXPECT_FALSE(cfg.has_top_level);
    EXPECT_EQ(cfg.net_lan.mtu_max, 1500);
    EXPECT_EQ(cfg.net_lan.mode, oddcfg_net_lan_mode_c_d);
    EXPECT_STREQ(cfg.net_lan.label, "say \\\"hi\\\"?? */ /* \\ end");
    EXPECT_TRUE(cfg.net_lan.has_flag);
    EXPECT_TRUE(cfg.net_lan.flag);

    // Each word by its place, blanks around it not counted.
    const struct {
        const char *word;
        oddcfg_net_lan_mode mode;
    } words[] = {{"a b", oddcfg_net_lan_mode_a_b}, {"c-d", oddcfg_net_lan_mode_c_d},
                 {"\xc3\xa9", oddcfg_net_lan_mode___}};
    for (const auto &w : words) {
        SCOPED_TRACE(w.word);
        write_file("gen_c_odd.conf", std::string("top-level = -5\n[net.lan]\nmode = ") + w.word + "\n");
        ASSERT_EQ(oddcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
        EXPECT_EQ(cfg.net_lan.mode, w.mode);
        EXPECT_TRUE(cfg.has_top_level);
        EXPECT_EQ(cfg.top_level, -5);
        EXPECT_FALSE(cfg.net_lan.has_flag);
    }
    write_file("gen_c_odd.conf", "top-level = 6\n");
    EXPECT_EQ(oddcfg_load(&cfg, path.c_str(), why, sizeof why), 0);
    EXPECT_EQ(why, path + ": key \"top-level\" in section \"\": \"6\" is not an integer in -5..5" +
                       at_schema(3));
    oddcfg_free(&cfg);
}

// A name that two patterns match is the first one's, as check finds it.
TEST(GenCNames, TheFirstPatternThatMatchesGovernsASection)
{
    const std::string path = write_file("gen_c_odd_wan.conf", "[vlan-wan]\nvid = 8080\n"
                                                              "[x-wan]\nkind = static\nmask = none\n"
                                                              "[y-wan]\nmask = 10.0.0\n");
    struct oddcfg cfg = {};
    struct oddcfg__wan wan = {};
    struct oddcfg_vlan vlan = {};
    char why[512];
    ASSERT_EQ(oddcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    ASSERT_EQ(oddcfg_load__wan(&cfg, "x-wan", &wan, why, sizeof why), 1) << why;
    EXPECT_TRUE(wan.has_kind);
    EXPECT_EQ(wan.kind, oddcfg__wan_kind_static);
    EXPECT_STREQ(wan.mask, "none");
    ASSERT_EQ(oddcfg_load_vlan(&cfg, "vlan-wan", &vlan, why, sizeof why), 1) << why;
    EXPECT_EQ(vlan.vid, 8080);
    EXPECT_EQ(oddcfg_load__wan(&cfg, "vlan-wan", &wan, why, sizeof why), 0);
    EXPECT_EQ(why, path + ": section \"vlan-wan\" is not one of the [*-wan] sections "
                          "(tests/gen_c/odd.schema)");
    EXPECT_EQ(oddcfg_load__wan(&cfg, "y-wan", &wan, why, sizeof why), 0);
    EXPECT_EQ(why, path + ": key \"mask\" in section \"y-wan\": \"10.0.0\" is not an IPv4 address or "
                          "one of none" + at_schema(13));
    ASSERT_EQ(oddcfg_load__wan(&cfg, "z-wan", &wan, why, sizeof why), 1) << why;
    EXPECT_FALSE(wan.has_kind);
    EXPECT_EQ(wan.mask, nullptr);
    oddcfg_free(&cfg);
}

} // namespace
