// SPDX-License-Identifier: MIT
// Text as one word of a POSIX shell that expands to exactly that text.
#ifndef BRELCONFIG_TOOL_SHELL_QUOTE_H
#define BRELCONFIG_TOOL_SHELL_QUOTE_H

#include <cstdio>
#include <string_view>

// Writes text in single quotes, each ' in it as '\'': inside single quotes
// a shell expands nothing, and no byte but ' ends them.
void write_shell_quoted(std::FILE *out, std::string_view text) noexcept;

#endif
