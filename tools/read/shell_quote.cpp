// SPDX-License-Identifier: MIT
#include "shell_quote.h"

// Copies the stretches between quotes whole; each quote ends the quoted part, adds an escaped
// quote and reopens: it's becomes 'it'\''s'.
void write_shell_quoted(std::FILE *out, std::string_view text) noexcept
{
    std::putc('\'', out);
    for (std::size_t quote; (quote = text.find('\'')) != std::string_view::npos;
         text.remove_prefix(quote + 1)) {
        std::fwrite(text.data(), 1, quote, out);
        std::fputs("'\\''", out);
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::putc('\'', out);
}
