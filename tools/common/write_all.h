// SPDX-License-Identifier: MIT
// A whole text written to a descriptor, however the kernel cuts the writes.
#ifndef BRELCONFIG_TOOL_WRITE_ALL_H
#define BRELCONFIG_TOOL_WRITE_ALL_H

#include <string_view>

// Writes all of text to fd, again after a short write or a signal: false,
// with errno from the write that failed.
bool write_all(int fd, std::string_view text) noexcept;

#endif
