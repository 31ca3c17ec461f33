// SPDX-License-Identifier: MIT
// The wrapper's loads with every allocation failed in turn, through the
// library's objects and the scripted parser: a failed open leaves nothing
// allocated, and a failed reload leaves the config and every text taken from
// it exactly as they were.
#include "alloc_failure.h"
#include "brelconfig.hpp"
#include "library_support.h"

#include <gtest/gtest.h>

namespace {

using brelconfig::config;

const fake_parser::script old_store{
    true, {{"net", "name", "old"}, {"net", "mtu", "1500"}, {"wifi", "ssid", "Living Room"}}};
const fake_parser::script new_store{
    true, {{"net", "name", "new"}, {"net", "mtu", "1400"}, {"wifi", "ssid", "Kitchen"}}};

// config_open's allocations for either store: handle, path, 2 sections with
// their names, 3 entries with key and value.
constexpr long load_allocations = 2 + 2 * 2 + 3 * 3;

void expect_store(const config &cfg, const fake_parser::script &store)
{
    for (const fake_parser::entry &e : store.entries) {
        EXPECT_EQ(cfg.get_string(e.section, e.key), e.value) << e.section << "/" << e.key;
    }
}

TEST(WrapperAllocation, OpenFailsCleanlyAtEveryAllocation)
{
    long fail_at = 0;
    for (;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at));
        fake_parser::play(old_store);
        alloc_failure::arm(fail_at);
        std::optional<config> cfg = config::open("device.conf");
        const bool failed = alloc_failure::failed();
        EXPECT_EQ(cfg.has_value(), !failed);
        if (cfg) {
            expect_store(*cfg, old_store);
        }
        cfg.reset();
        alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::held(), 0);
        if (!failed) {
            break;
        }
    }
    // The wrapper's own copy of the path comes first.
    EXPECT_EQ(fail_at, 1 + load_allocations);
}

TEST(WrapperAllocation, FailedReloadKeepsEveryValueAndText)
{
    long fail_at = 0;
    for (;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at));
        fake_parser::play(old_store);
        std::optional<config> cfg = config::open("device.conf");
        ASSERT_TRUE(cfg.has_value());
        const std::string_view name = *cfg->get_string("net", "name");
        const std::string_view ssid = *cfg->get_string("wifi", "ssid");
        fake_parser::play(new_store);
        alloc_failure::arm(fail_at);
        const bool reloaded = cfg->reload();
        const bool failed = alloc_failure::failed();
        EXPECT_EQ(reloaded, !failed);
        if (failed) {
            EXPECT_EQ(name, "old");
            EXPECT_EQ(ssid, "Living Room");
            expect_store(*cfg, old_store);
        } else {
            expect_store(*cfg, new_store);
        }
        // Still armed: the new handle, if any, must go with the config.
        cfg.reset();
        alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::held(), 0);
        if (!failed) {
            break;
        }
    }
    // reload() allocates nothing beyond the new handle's load.
    EXPECT_EQ(fail_at, load_allocations);
}

// Names: a C string, a std::string and a view shorter than the buffer inside
// the call take no allocation; a longer view takes one, freed after the call,
// and its failure reads as absent.
TEST(WrapperAllocation, OnlyLongViewsAllocateAndTheirFailureReadsAsAbsent)
{
    const std::string key127(127, 'k');
    const std::string key128(128, 'k');
    fake_parser::play({true, {{"net", "mtu", "1500"}, {"net", key127, "a"}, {"net", key128, "b"}}});
    std::optional<config> cfg = config::open("device.conf");
    ASSERT_TRUE(cfg.has_value());
    const std::string section = "net";
    alloc_failure::arm(0);
    EXPECT_EQ(cfg->get_string("net", "mtu"), "1500");
    EXPECT_EQ(cfg->get_string(section, std::string("mtu")), "1500");
    EXPECT_EQ(cfg->get_string(std::string_view(section), std::string_view(key127)), "a");
    EXPECT_FALSE(alloc_failure::failed());
    EXPECT_EQ(cfg->get_string(section, std::string_view(key128)), std::nullopt);
    EXPECT_TRUE(alloc_failure::failed());
    alloc_failure::arm(-1);
    EXPECT_EQ(cfg->get_string(section, std::string_view(key128)), "b");
    EXPECT_EQ(alloc_failure::held(), 0);
    alloc_failure::disarm();
}

} // namespace
