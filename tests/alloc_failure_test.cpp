// SPDX-License-Identifier: MIT
// Every allocation of a load failed in turn: each run must report failure,
// end the parse exactly once, and leave nothing allocated once the handle is
// closed. The loop ends at the first run in which nothing had to fail, so
// every allocation site of the load has been reached.
#include "alloc_failure.h"
#include "library_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string long_text(60000, 'x');

// New sections, a section that comes back later, empty names and a long value.
const fake_parser::script store{true,
                                {{"network", "hostname", "router"},
                                 {"network", "dns", std::nullopt},
                                 {"", "", ""},
                                 {"wireless", "ssid", long_text},
                                 {"network", "mtu", "1500"}}};

long count(const std::string &what)
{
    const std::vector<std::string> &calls = fake_parser::calls();
    return std::count(calls.begin(), calls.end(), what);
}

TEST(AllocationFailure, OpenFailsCleanlyAtEveryAllocation)
{
    long fail_at = 0;
    for (;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at));
        fake_parser::play(store);
        alloc_failure::arm(fail_at);
        config_t *handle = config_open("device.conf");
        const bool failed = alloc_failure::failed();
        config_close(handle);
        alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::held(), 0);
        // The handle and its path come before the parse begins.
        EXPECT_EQ(count("close"), fail_at < 2 ? 0 : 1);
        EXPECT_EQ(count("close"), count("open device.conf"));
        if (!failed) {
            EXPECT_NE(handle, nullptr);
            break;
        }
        EXPECT_EQ(handle, nullptr);
    }
    // handle, path, 3 sections with their names, 5 entries with key and value
    EXPECT_EQ(fail_at, 2 + 3 * 2 + 5 * 3);
}

TEST(AllocationFailure, RefreshFailsCleanlyAtEveryAllocation)
{
    long fail_at = 0;
    for (;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at));
        fake_parser::play(store);
        handle_ptr handle(config_open("device.conf"));
        ASSERT_NE(handle, nullptr);
        fake_parser::play(store);
        alloc_failure::arm(fail_at);
        const int result = config_refresh(handle.get());
        const bool failed = alloc_failure::failed();
        EXPECT_EQ(result, failed ? 0 : 1);
        EXPECT_EQ(count("open device.conf"), 1);
        EXPECT_EQ(count("close"), 1);
        if (failed) {
            // The last entry is the one whose copy failed or never came.
            EXPECT_EQ(lookup(handle.get(), "network", "mtu"), std::nullopt);
            // Still a handle: lookups answer, a later refresh fills it again.
            fake_parser::play(store);
            EXPECT_EQ(config_refresh(handle.get()), 1);
        }
        EXPECT_EQ(lookup(handle.get(), "wireless", "ssid"), long_text);
        EXPECT_EQ(lookup(handle.get(), "network", "mtu"), "1500");
        // Still armed: what the failed refresh stored must go with the handle.
        handle.reset();
        alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::held(), 0);
        if (!failed) {
            break;
        }
    }
    EXPECT_EQ(fail_at, 3 * 2 + 5 * 3);
}

} // namespace
