// SPDX-License-Identifier: MIT
// Helpers for tests that hold handles of the library, real or fake parser.
#ifndef BRELCONFIG_TESTS_HANDLE_SUPPORT_H
#define BRELCONFIG_TESTS_HANDLE_SUPPORT_H

#include "brelconfig.h"
#include "scratch_file.h"

#include <memory>
#include <optional>
#include <string>

struct close_handle {
    void operator()(config_t *handle) const { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_handle>;

inline std::optional<std::string> lookup(const config_t *handle, const char *section,
                                         const char *key)
{
    const char *value = nullptr;
    if (config_getstr(handle, section, key, &value) == 0) {
        return std::nullopt;
    }
    return std::string(value);
}

#endif
