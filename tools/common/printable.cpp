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

std::size_t utf8_character(const char *text, std::size_t size) noexcept
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    if (bytes[0] < 0x80) {
        return 1;
    }
    if (bytes[0] == 0xc2 && size > 1 && bytes[1] >= 0x80 && bytes[1] <= 0x9f) {
        return 2;
    }
    return config_typed_impl_utf8(bytes, size);
}

void write_quoted(std::FILE *out, std::string_view text) noexcept
{
    std::fprintf(out, "\"%s\"", printable(text).c_str());
}

void write_quoted(std::FILE *out, const char *text) noexcept
{
    write_quoted(out, std::string_view(text));
}
