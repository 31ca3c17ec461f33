// SPDX-License-Identifier: MIT
#include "convert.h"

#include "brelconfig_strict.h"
#include "brelconfig_types.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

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
    return config_strict_readint(text, &value) == CONFIG_READ_OK;
}

bool strict_float(const char *text, float &value) noexcept
{
    return config_strict_readflt(text, &value) == CONFIG_READ_OK;
}

bool type_accepts(const config_type *types, std::size_t at, const char *value) noexcept
{
    return config_type_accepts(types, at, value) != 0;
}

int type_truth(const char *value) noexcept
{
    return config_type_truth(value);
}

namespace {

// value as a double, exactly, from its bits (a NaN as a NaN of its sign,
// which is all that "%g" shows of one): a conversion would take libgcc's
// soft-float helper into the device's tool.
double widened(float value) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t exponent = bits >> 23 & 0xff;
    uint32_t fraction = bits & 0x7fffff;
    if (exponent == 0xff) {
        exponent = 0x7ff; // an infinity or a NaN
    } else if (exponent != 0) {
        exponent += 1023 - 127;
    } else if (fraction != 0) {
        // A subnormal float is a normal double: its leading 1 moves out.
        exponent = 1023 - 126;
        do {
            fraction <<= 1;
            --exponent;
        } while ((fraction & 0x800000) == 0);
        fraction &= 0x7fffff;
    }
    const uint64_t sign_and_exponent = (bits & 0x80000000U) | exponent << 20;
    return std::bit_cast<double>(sign_and_exponent << 32 | uint64_t{fraction} << 29);
}

} // namespace

void float_text(float value, char (&text)[float_text_size]) noexcept
{
    const double wide = widened(value);
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, wide);
        const float back = lenient_float(text);
        // Bit for bit, so that -0 does not print as 0; a NaN (bits above an
        // infinity's) reads back as another NaN. Bits, not float compares,
        // which a soft-float device takes from libgcc.
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (std::bit_cast<uint32_t>(back) == bits || (bits & 0x7fffffffU) > 0x7f800000U) {
            break;
        }
    }
    // Digits that end before the point are written with an exponent by
    // %g ("2e+01", "1.5e+03"): the number itself where it is no longer.
    // A float whole at that many digits is whole: %.0f writes it exactly.
    const char *exponent = std::strchr(text, 'e');
    if (exponent != nullptr && exponent[1] == '+') {
        char whole[float_text_size];
        if (std::snprintf(whole, sizeof whole, "%.0f", wide) <= static_cast<int>(std::strlen(text))) {
            std::memcpy(text, whole, sizeof whole);
        }
    }
}

void print_float(std::FILE *out, float value) noexcept
{
    char text[float_text_size];
    float_text(value, text);
    std::fputs(text, out);
    std::putc('\n', out);
}
