// SPDX-License-Identifier: MIT
// Threads through the real parser and library, meant to be run under
// ThreadSanitizer as well: readers sharing one handle, and loads of distinct
// handles on distinct threads, which this tree's parser keeps apart.
#include "handle_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int thread_count = 8;
constexpr int sections = 4;
constexpr int keys = 16;

// Value of key j in section i: the number i * 100 + j, which every getter reads.
std::string numbered_file(int offset)
{
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text += "[s" + std::to_string(i) + "]\n";
        for (int j = 0; j < keys; ++j) {
            text += "k" + std::to_string(j) + " = " + std::to_string(offset + i * 100 + j) + "\n";
        }
    }
    return text;
}

// Every getter on every key; counts what did not read back as written.
int check_all(const config_t *handle, int offset)
{
    int wrong = 0;
    for (int i = 0; i < sections; ++i) {
        const std::string section = "s" + std::to_string(i);
        for (int j = 0; j < keys; ++j) {
            const std::string key = "k" + std::to_string(j);
            const int expected = offset + i * 100 + j;
            const char *text = nullptr;
            int32_t number = 0;
            float real = 0;
            bool flag = false;
            const bool found =
                config_getstr(handle, section.c_str(), key.c_str(), &text) == 1 &&
                config_getint(handle, section.c_str(), key.c_str(), &number) == 1 &&
                config_getflt(handle, section.c_str(), key.c_str(), &real) == 1 &&
                config_getbool(handle, section.c_str(), key.c_str(),
                               std::to_string(expected).c_str(), &flag) == 1;
            wrong += !found || text != std::to_string(expected) || number != expected ||
                     real != static_cast<float>(expected) || !flag;
        }
        const char *missing = nullptr;
        wrong += config_getstr(handle, section.c_str(), "missing", &missing) != 0;
    }
    return wrong;
}

void run_threads(const std::function<void(int)> &body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back(body, t);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

TEST(Concurrency, ReadersShareOneHandle)
{
    handle_ptr handle(config_open(write_file("shared.conf", numbered_file(0)).c_str()));
    ASSERT_NE(handle, nullptr);
    std::atomic<int> wrong{0};
    run_threads([&](int) {
        for (int round = 0; round < 50; ++round) {
            wrong += check_all(handle.get(), 0);
        }
    });
    EXPECT_EQ(wrong, 0);
}

TEST(Concurrency, LoadsOfDistinctHandlesOnDistinctThreads)
{
    std::vector<std::string> paths;
    for (int t = 0; t < thread_count; ++t) {
        paths.push_back(
            write_file("thread" + std::to_string(t) + ".conf", numbered_file(t * 1000)));
    }
    std::atomic<int> wrong{0};
    run_threads([&](int t) {
        for (int round = 0; round < 100; ++round) {
            handle_ptr handle(config_open(paths[t].c_str()));
            if (!handle || config_refresh(handle.get()) != 1) {
                ++wrong;
                continue;
            }
            wrong += check_all(handle.get(), t * 1000);
        }
    });
    EXPECT_EQ(wrong, 0);
}

} // namespace
