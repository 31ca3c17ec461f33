// Helpers shared by the tests that drive the library through the fake parser.
#ifndef BRELCONFIG_TESTS_LIBRARY_SUPPORT_H
#define BRELCONFIG_TESTS_LIBRARY_SUPPORT_H

#include "brelconfig.h"
#include "fake_parser.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct close_handle {
    void operator()(config_t *handle) const { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_handle>;

inline handle_ptr open_script(fake_parser::script script, const char *path = "device.conf")
{
    fake_parser::play(std::move(script));
    return handle_ptr(config_open(path));
}

inline std::optional<std::string> lookup(const config_t *handle, const char *section,
                                         const char *key)
{
    const char *value = nullptr;
    if (config_getstr(handle, section, key, &value) == 0) {
        return std::nullopt;
    }
    return std::string(value);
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
