// SPDX-License-Identifier: MIT
// Loaded at run time, as a plugin host would: the parser's per-thread state
// uses the initial-exec TLS model, which dlopen must still be able to place.
// This program links neither library.
#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <string>

namespace {

struct config_t;
using open_fn = config_t *(*)(const char *);
using getstr_fn = int (*)(const config_t *, const char *, const char *, const char **);
using close_fn = void (*)(config_t *);

TEST(Dlopen, LibraryAndParserLoadAndReadAtRunTime)
{
    void *library = dlopen(BRELCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto open = reinterpret_cast<open_fn>(dlsym(library, "config_open"));
    const auto getstr = reinterpret_cast<getstr_fn>(dlsym(library, "config_getstr"));
    const auto close = reinterpret_cast<close_fn>(dlsym(library, "config_close"));
    ASSERT_TRUE(open && getstr && close);
    config_t *handle = open(BRELCONFIG_EXAMPLE);
    ASSERT_NE(handle, nullptr);
    const char *ssid = nullptr;
    EXPECT_EQ(getstr(handle, "wireless", "ssid", &ssid), 1);
    EXPECT_EQ(std::string(ssid), "Living Room");
    close(handle);
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
