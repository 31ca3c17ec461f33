#include "convert.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

const char *skip_blanks(const char *text) noexcept
{
    while (is_blank(*text)) {
        ++text;
    }
    return text;
}

} // namespace

int32_t lenient_int(const char *text) noexcept
{
    // strtol clamps to the range of long, which is wider than int32 on LP64.
    const long number = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
}

float lenient_float(const char *text) noexcept
{
    // Through double, as the library goes.
    return static_cast<float>(std::strtod(text, nullptr));
}

bool strict_int(const char *text, int32_t &value) noexcept
{
    const char *digits = text + (*text == '+' || *text == '-' ? 1 : 0);
    if (*digits == '\0') {
        return false;
    }
    for (const char *c = digits; *c != '\0'; ++c) {
        if (!is_digit(*c)) {
            return false;
        }
    }
    // Digits only: strtoll reads them all, and beyond 64 bits says ERANGE.
    errno = 0;
    const long long number = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

bool strict_float(const char *text, float &value) noexcept
{
    // strtod would skip leading space and take a hexadecimal form.
    const char *digits = text + (*text == '+' || *text == '-' ? 1 : 0);
    if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text)) ||
        (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        return false;
    }
    // glibc hands out its built-in C locale here without allocating.
    const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const double number = strtod_l(text, &end, c_locale);
    const bool out_of_range = errno == ERANGE;
    freelocale(c_locale);
    if (end == text || *skip_blanks(end) != '\0') {
        return false;
    }
    // Beyond double either way is ERANGE; beyond float shows in narrowing.
    const auto narrowed = static_cast<float>(number);
    if ((std::isinf(narrowed) && !std::isinf(number)) ||
        (narrowed == 0 && (number != 0 || out_of_range)) || (out_of_range && std::isinf(number))) {
        return false;
    }
    value = narrowed;
    return true;
}

void print_float(std::FILE *out, float value) noexcept
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const float back = lenient_float(text);
        // Bit for bit, so that -0 does not print as 0; a NaN never compares.
        if (std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(value) || value != value) {
            break;
        }
    }
    std::fputs(text, out);
    std::putc('\n', out);
}
