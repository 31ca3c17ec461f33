// SPDX-License-Identifier: MIT
#include "printable.h"

#include "brelconfig_typed.h"

#include <cstdio>

// The escapes and the cut of include/brelconfig_typed.h, which a generated
// loader writes its messages with: one implementation, so that a daemon's
// message and check's say a name or value alike.
static_assert(printable_most == config_typed_impl_most);

printable::printable(std::string_view text) noexcept
{
    config_type_impl_text out{text_, sizeof text_, 0};
    config_typed_impl_shown(&out, text.data(), text.size());
    config_typed_impl_terminate(&out);
}

printable::printable(const char *text) noexcept : printable(std::string_view(text)) {}

void write_quoted(std::FILE *out, std::string_view text) noexcept
{
    std::fprintf(out, "\"%s\"", printable(text).c_str());
}

void write_quoted(std::FILE *out, const char *text) noexcept
{
    write_quoted(out, std::string_view(text));
}
