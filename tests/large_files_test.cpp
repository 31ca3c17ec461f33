// SPDX-License-Identifier: MIT
// Files with more sections and keys than a device will ever see, but that
// anyone can write: they load exactly, in heap proportional to the file, or
// fail cleanly. The store's lists make the section and key walks quadratic,
// so these take seconds by design and stay out of the emulated and memcheck
// runs.
#include "handle_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <vector>

namespace {

struct large_case {
    const char *name;
    std::function<std::string()> content;
    bool opens;
    std::vector<std::pair<std::string, std::string>> present; // section, key
};

std::string many_sections(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "[s" + std::to_string(i) + "]\nk = v\n";
    }
    return text;
}

std::string many_keys(int count)
{
    std::string text = "[one]\n";
    for (int i = 0; i < count; ++i) {
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    return text;
}

// Two sections that come back in turn, each stretch adding one key; the
// last stretch may repeat a key of the first.
std::string stretches(int count, bool repeat_first_key)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(i % 2 == 0 ? "[a]\n" : "[b]\n") + "k" + std::to_string(i / 2) + " = 1\n";
    }
    if (repeat_first_key) {
        text += "[a]\nk0 = 1\n";
    }
    return text;
}

// A sanitizer's allocator does not report to mallinfo2.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool glibc_heap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool glibc_heap = false;
#else
constexpr bool glibc_heap = true;
#endif
#else
constexpr bool glibc_heap = true;
#endif

// Freed blocks parked in the allocator's per-thread cache count as in use.
constexpr std::size_t allocator_slack = 4096;

std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

TEST(LargeFiles, LoadExactlyInHeapProportionalToTheFile)
{
    const large_case cases[] = {
        {"100 000 sections", [] { return many_sections(100000); }, true,
         {{"s0", "k"}, {"s50000", "k"}, {"s99999", "k"}}},
        {"50 000 keys in one section", [] { return many_keys(50000); }, true,
         {{"one", "k0"}, {"one", "k49999"}}},
        {"20 000 stretches of two sections", [] { return stretches(20000, false); }, true,
         {{"a", "k0"}, {"b", "k0"}, {"a", "k9999"}, {"b", "k9999"}}},
        {"a key repeated 20 000 stretches later", [] { return stretches(20000, true); }, false,
         {}},
    };
    for (const large_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = c.content();
        const std::string path = write_file("large.conf", content);
        const std::size_t before = heap_in_use();
        handle_ptr handle(config_open(path.c_str()));
        const std::size_t held = heap_in_use() - before;
        ASSERT_EQ(handle != nullptr, c.opens);
        for (const auto &[section, key] : c.present) {
            EXPECT_NE(lookup(handle.get(), section.c_str(), key.c_str()), std::nullopt)
                << section << " " << key;
        }
        if (glibc_heap) {
            // A few small blocks per line of a few bytes; nothing after a failure.
            EXPECT_LE(held, handle ? 16 * content.size() + allocator_slack : allocator_slack);
        }
    }
}

} // namespace
