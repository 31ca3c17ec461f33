// SPDX-License-Identifier: MIT
// Helpers shared by the tests that drive the library through the fake parser.
#ifndef BRELCONFIG_TESTS_LIBRARY_SUPPORT_H
#define BRELCONFIG_TESTS_LIBRARY_SUPPORT_H

#include "fake_parser.h"
#include "handle_support.h"

#include <string>
#include <vector>

inline handle_ptr open_script(fake_parser::script script, const char *path = "device.conf")
{
    fake_parser::play(std::move(script));
    return handle_ptr(config_open(path));
}

// The calls of one load that begins and streams n entries.
inline std::vector<std::string> full_load(const std::string &path, std::size_t n)
{
    std::vector<std::string> calls{"open " + path};
    calls.insert(calls.end(), n + 1, "get");
    calls.emplace_back("close");
    return calls;
}

#endif
