// SPDX-License-Identifier: MIT
// A library handle owned for a scope: closed however the scope is left.
#ifndef BRELCONFIG_TOOL_HANDLE_H
#define BRELCONFIG_TOOL_HANDLE_H

#include "brelconfig.h"

#include <memory>

struct handle_closer {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, handle_closer>;

#endif
