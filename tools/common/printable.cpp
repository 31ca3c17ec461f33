#include "printable.h"
#include "text_view.h"

#include <cstdio>
#include <cstring>

namespace {

// Bytes of the UTF-8 character that starts text, when it is valid and not
// a C1 control; else 0.
std::size_t utf8_length(std::string_view text) noexcept
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80; // the second byte's range, against overlong
    unsigned char high = 0xbf; // forms, surrogates and beyond U+10FFFF
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        low = lead == 0xc2 ? 0xa0 : 0x80; // U+0080..U+009F: C1 controls
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

} // namespace

printable::printable(std::string_view text) noexcept
{
    constexpr char hex[] = "0123456789abcdef";
    std::size_t used = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        char escape[4] = {'\\', 'x', hex[c >> 4], hex[c & 0xf]};
        const char *piece = escape;
        std::size_t width = 4;
        std::size_t taken = 1;
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r') {
            escape[1] = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
            width = 2;
        } else if (c >= 0x20 && c < 0x7f) {
            piece = text.data() + at;
            width = 1;
        } else if (const std::size_t length = c >= 0x80 ? utf8_length(slice(text, at)) : 0;
                   length != 0) {
            piece = text.data() + at;
            width = length;
            taken = length;
        }
        if (used + width > printable_most) {
            const std::size_t left = text.size() - at;
            std::snprintf(text_ + used, sizeof text_ - used, "[%zu more byte%s]", left,
                          left == 1 ? "" : "s");
            return;
        }
        std::memcpy(text_ + used, piece, width);
        used += width;
        at += taken;
    }
    text_[used] = '\0';
}

void write_quoted(std::FILE *out, std::string_view text) noexcept
{
    std::fprintf(out, "\"%s\"", printable(text).c_str());
}
