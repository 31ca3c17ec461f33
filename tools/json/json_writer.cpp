// SPDX-License-Identifier: MIT
#include "json_writer.h"

#include "printable.h"

#include <cstdarg>

namespace {

// A character of UTF-8 at text[at] (as printable.h judges it), else 0.
std::size_t character(std::string_view text, std::size_t at) noexcept
{
    return utf8_character(text.data() + at, text.size() - at);
}

} // namespace

bool is_utf8(std::string_view text) noexcept
{
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        length = character(text, at);
        // A length of 0 must end the loop, as at would not move on. Empty text counts as UTF-8.
        if (length == 0) {
            return false;
        }
    }
    return true;
}

void json_escaped(std::FILE *out, std::string_view text) noexcept
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The text must be UTF-8, where 0xc2 always has a byte after it; json_text tests that
        // before it calls here.
        auto c = static_cast<unsigned char>(text[at]);
        // A C1 control is 0xc2 and the code point's own byte, below 0xa0.
        const bool c1 = c == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0;
        if (c1) {
            c = static_cast<unsigned char>(text[++at]);
        }
        if (c1 || c < 0x20 || c == 0x7f) {
            std::fprintf(out, "\\u%04x", c);
            continue;
        }
        if (c == '"' || c == '\\') {
            std::putc('\\', out);
        }
        std::putc(c, out);
    }
}

void json_text(std::FILE *out, std::string_view text) noexcept
{
    // A JSON string cannot carry arbitrary bytes, so such text becomes an object with all of its
    // bytes in hex: 61 ff gives {"hex":"61ff"}.
    if (!is_utf8(text)) {
        std::fputs("{\"hex\":\"", out);
        for (const char c : text) {
            std::fprintf(out, "%02x", static_cast<unsigned char>(c));
        }
        std::fputs("\"}", out);
        return;
    }
    std::putc('"', out);
    json_escaped(out, text);
    std::putc('"', out);
}

// Characters outside a % pair are copied as they are, and each value takes care of its own quotes.
// The arguments must have exactly the types read below, a long long for %d and a pointer to a
// string_view for %v. For example, "%,{\"line\":%n}" with 1 and 0UL writes ,{"line":null} and with
// 0 and 7UL writes {"line":7}.
void json_print(std::FILE *out, const char *format, ...) noexcept
{
    va_list values;
    va_start(values, format);
    for (const char *at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            std::putc(*at, out);
            continue;
        }
        switch (*++at) {
        case 's':
            if (const char *text = va_arg(values, const char *); text != nullptr) {
                json_text(out, text);
            } else {
                std::fputs("null", out);
            }
            break;
        case 'v':
            if (const auto *text = va_arg(values, const std::string_view *); text != nullptr) {
                json_text(out, *text);
            } else {
                std::fputs("null", out);
            }
            break;
        case 'd':
            std::fprintf(out, "%lld", va_arg(values, long long));
            break;
        case 'n':
            if (const unsigned long line = va_arg(values, unsigned long); line != 0) {
                std::fprintf(out, "%lu", line);
            } else {
                std::fputs("null", out);
            }
            break;
        case 'b':
            std::fputs(va_arg(values, int) != 0 ? "true" : "false", out);
            break;
        // Writes a comma only for a non-zero argument, so a caller can pass whether an element
        // came before.
        case ',':
            if (va_arg(values, int) != 0) {
                std::putc(',', out);
            }
            break;
        default: // '%'
            std::putc(*at, out);
            break;
        }
    }
    va_end(values);
}
