// Every allocation of a load failed in turn: each run must report failure,
// end the parse, and leave nothing allocated once the handle is closed.
#include "alloc_failure.h"
#include "library_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const fake_parser::script store{true,
                                {{"network", "hostname", "router"},
                                 {"network", "dns", std::nullopt},
                                 {"wireless", "ssid", "home"},
                                 {"network", "mtu", "1500"}}};

long count(const std::vector<std::string> &calls, const std::string &what)
{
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
        const std::vector<std::string> &calls = fake_parser::calls();
        EXPECT_EQ(count(calls, "close"), count(calls, "open device.conf"));
        if (!failed) {
            EXPECT_NE(handle, nullptr);
            break;
        }
        EXPECT_EQ(handle, nullptr);
    }
    // handle, path, 2 sections with their names, 4 entries with key and value
    EXPECT_EQ(fail_at, 2 + 2 * 2 + 4 * 3);
}

TEST(AllocationFailure, RefreshFailsCleanlyAtEveryAllocation)
{
    for (long fail_at = 0;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at));
        fake_parser::play(store);
        handle_ptr handle(config_open("device.conf"));
        ASSERT_NE(handle, nullptr);
        fake_parser::play(store);
        alloc_failure::arm(fail_at);
        const int result = config_refresh(handle.get());
        const bool failed = alloc_failure::failed();
        EXPECT_EQ(result, failed ? 0 : 1);
        EXPECT_EQ(fake_parser::calls().back(), "close");
        const std::optional<std::string> last = lookup(handle.get(), "network", "mtu");
        handle.reset();
        alloc_failure::disarm();
        EXPECT_EQ(alloc_failure::held(), 0);
        if (!failed) {
            EXPECT_EQ(last, "1500");
            break;
        }
    }
}

} // namespace
