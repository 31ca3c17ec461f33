/* SPDX-License-Identifier: MIT */
/*
 * brelconfig_strict.h: strict reads of brelconfig.h's values, for C.
 *
 * config_getint, config_getflt and config_getbool never fail: "15OO" reads
 * as 15, "1,500" as 1, "abc" as 0, and any text but the true text as false.
 * The functions here read the whole text or refuse it, and say why, so that
 * a daemon can tell a typo from a missing key:
 *
 *     int32_t mtu = 1500;                     // kept unless the file's is good
 *     config_read_status status = config_strict_getint(cfg, "network", "lan_mtu", &mtu);
 *     if (status != CONFIG_READ_OK && status != CONFIG_READ_ABSENT) {
 *         syslog(LOG_WARNING, "network.lan_mtu: %s, using %ld",
 *                config_read_status_text(status), (long)mtu);
 *     }
 *
 * The output is written only when the result is CONFIG_READ_OK, so a
 * default set before stays otherwise; it may be NULL, for the status alone.
 * NULL for the handle, section, key or text gives CONFIG_READ_ABSENT.
 *
 * Every function is static inline over config_getstr: nothing here is
 * exported by libbrelconfig, and a program that uses it runs with any
 * libbrelconfig.so.0. The C++ wrapper's strict reads (brelconfig.hpp) and
 * the tool's --strict read through these functions, so all three agree.
 *
 * Integers, config_strict_getint and config_strict_readint: an optional
 * '+' or '-', then one or more decimal digits, and nothing else, not even a
 * blank. "42" gives 42, "+7" 7, "010" 10, "-0" 0; "", " 1", "1 ", "15OO",
 * "0x1A", "1e3", "1.0" and "+-1" are CONFIG_READ_NOT_A_NUMBER;
 * "2147483648" and "-2147483649" are CONFIG_READ_OUT_OF_RANGE (the form is
 * judged first: "99999999999x" is not a number).
 *
 * Floats, config_strict_getflt and config_strict_readflt: an optional '+'
 * or '-', then digits with an optional '.' (one digit at least, before or
 * after it) and an optional exponent ('e' or 'E', an optional sign,
 * digits);
 * or inf, infinity, nan or nan(letters, digits and '_'), in any letter
 * case. No blanks, no hexadecimal form, and the decimal point is '.'
 * whatever LC_NUMERIC says. The number is rounded to the nearest double and
 * then to the nearest float, as config_getflt reads it: "0.1" gives 0.1f,
 * ".5" 0.5, "5." 5, "-0" -0.0f, "0e999" 0, "1e-45" the smallest subnormal
 * float. CONFIG_READ_OUT_OF_RANGE: a finite number that becomes an infinity
 * as a float ("1e39", "3.4028235677973366e38"), or one that is not zero and
 * becomes zero ("7e-46", "1e-400"). "1,5", "1.5 ", "0x10", "1e" and
 * "1e400x" are CONFIG_READ_NOT_A_NUMBER.
 *
 * Booleans, config_strict_getbool: true when the text equals true_text
 * byte for byte, false when it equals false_text (the true text is
 * compared first), else CONFIG_READ_NOT_A_BOOLEAN. With "yes" and "no",
 * "Yes", "yes " and "1" are not booleans. A NULL word equals no text.
 *
 * Needs C99 (or C++) and IEEE floating point, as the library does; the
 * float reads call strtod and keep errno as it was.
 */
#ifndef BRELCONFIG_STRICT_H
#define BRELCONFIG_STRICT_H

#include "brelconfig.h"

#include <errno.h>
#include <float.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a strict read found. */
typedef enum config_read_status {
    CONFIG_READ_OK = 0,        /* the output holds what the text says */
    CONFIG_READ_ABSENT,        /* the section or the key does not exist */
    CONFIG_READ_NOT_A_NUMBER,  /* not one number in the type's form */
    CONFIG_READ_NOT_A_BOOLEAN, /* neither of the two words */
    CONFIG_READ_OUT_OF_RANGE   /* a number in the right form that the type cannot hold */
} config_read_status;

/* The status in words, for a log line: "ok", "absent", "not a number",
   "not a boolean", "out of range". */
static inline const char *config_read_status_text(config_read_status status)
{
    switch (status) {
    case CONFIG_READ_OK:
        return "ok";
    case CONFIG_READ_ABSENT:
        return "absent";
    case CONFIG_READ_NOT_A_NUMBER:
        return "not a number";
    case CONFIG_READ_NOT_A_BOOLEAN:
        return "not a boolean";
    case CONFIG_READ_OUT_OF_RANGE:
        return "out of range";
    }
    return "unknown status";
}

/* Helpers of the reads below; not for callers. */
enum {
    /* Significant digits of a float's text that are read as they stand. A
       decimal that lies between two doubles needs at most 767 of them to
       show on which side of their midpoint it lies, so the digits after
       these count only as "some of them are not zero". */
    config_strict_impl_digits = 800
};

static inline int config_strict_impl_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* Whether text starts with word (lower case), in any letter case; ASCII
   only, since tolower follows the locale. */
static inline int config_strict_impl_word(const char *text, const char *word)
{
    size_t i;
    for (i = 0; word[i] != '\0'; ++i) {
        if ((text[i] | 0x20) != word[i]) {
            return 0;
        }
    }
    return 1;
}

/* The magnitude of a double or float that is not a NaN, as its bits: for
   such numbers the order of the bits is the order of the magnitudes. Tests
   on these need none of the floating-point compares that a soft-float
   program takes from libgcc (0.9 KB on 32-bit MIPS). */
static inline uint64_t config_strict_impl_double_bits(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return bits & 0x7fffffffffffffffULL;
}

static inline uint32_t config_strict_impl_float_bits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits & 0x7fffffffU;
}

/* The whole text as an int32; see the top of this file. */
static inline config_read_status config_strict_readint(const char *text, int32_t *value)
{
    const char *c;
    int negative;
    int beyond = 0;
    int32_t number = 0; /* negative numbers are gathered below zero */

    if (text == NULL) {
        return CONFIG_READ_ABSENT;
    }
    negative = text[0] == '-';
    c = text + (text[0] == '+' || text[0] == '-');
    if (!config_strict_impl_digit(*c)) {
        return CONFIG_READ_NOT_A_NUMBER;
    }
    for (; *c != '\0'; ++c) {
        int digit;
        if (!config_strict_impl_digit(*c)) {
            return CONFIG_READ_NOT_A_NUMBER;
        }
        digit = *c - '0';
        if (beyond) {
            continue; /* the rest must still be digits */
        }
        /* Division truncates toward zero: the bound rounds toward it. */
        if (negative ? number < (INT32_MIN + digit) / 10 : number > (INT32_MAX - digit) / 10) {
            beyond = 1;
        } else {
            number = negative ? number * 10 - digit : number * 10 + digit;
        }
    }
    if (beyond) {
        return CONFIG_READ_OUT_OF_RANGE;
    }
    if (value != NULL) {
        *value = number;
    }
    return CONFIG_READ_OK;
}

/* The whole text as a float; see the top of this file. */
static inline config_read_status config_strict_readflt(const char *text, float *value)
{
    /* The number again as sign, significant digits (and a last '1' when
       digits beyond them are not all zero), 'e' and exponent: no decimal
       point, so strtod reads it alike in every locale. */
    char number[config_strict_impl_digits + 16];
    size_t kept = 0;
    size_t at;
    int seen = 0;
    int more = 0;
    long long shift = 0; /* the number is its kept digits times 10^shift */
    long long exponent = 0;
    const char *c;
    int negative;
    char *end;
    double read;
    float narrowed;
    int saved_errno;

    if (text == NULL) {
        return CONFIG_READ_ABSENT;
    }
    negative = text[0] == '-';
    c = text + (text[0] == '+' || text[0] == '-');
    if (config_strict_impl_word(c, "inf") || config_strict_impl_word(c, "nan")) {
        const int nan = config_strict_impl_word(c, "nan");
        c += 3;
        if (!nan && config_strict_impl_word(c, "inity")) {
            c += 5;
        } else if (nan && *c == '(') {
            ++c;
            while (config_strict_impl_digit(*c) || *c == '_' ||
                   ((*c | 0x20) >= 'a' && (*c | 0x20) <= 'z')) {
                ++c;
            }
            if (*c != ')') {
                return CONFIG_READ_NOT_A_NUMBER;
            }
            ++c;
        }
        if (*c != '\0') {
            return CONFIG_READ_NOT_A_NUMBER;
        }
        if (value != NULL) {
            saved_errno = errno;
            *value = strtod(nan ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf"), NULL);
            errno = saved_errno;
        }
        return CONFIG_READ_OK;
    }
    for (; config_strict_impl_digit(*c); ++c) {
        seen = 1;
        if (kept == 0 && *c == '0') {
            continue;
        }
        if (kept < config_strict_impl_digits) {
            number[1 + kept++] = *c;
        } else {
            more |= *c != '0';
            ++shift;
        }
    }
    if (*c == '.') {
        for (++c; config_strict_impl_digit(*c); ++c) {
            seen = 1;
            if (kept == 0 && *c == '0') {
                --shift;
            } else if (kept < config_strict_impl_digits) {
                number[1 + kept++] = *c;
                --shift;
            } else {
                more |= *c != '0';
            }
        }
    }
    if (!seen) {
        return CONFIG_READ_NOT_A_NUMBER;
    }
    if (*c == 'e' || *c == 'E') {
        const int negative_exponent = c[1] == '-';
        c += 1 + (c[1] == '+' || c[1] == '-');
        if (!config_strict_impl_digit(*c)) {
            return CONFIG_READ_NOT_A_NUMBER;
        }
        for (; config_strict_impl_digit(*c); ++c) {
            /* Beyond 10^17 every number is zero or infinite anyway. */
            if (exponent < 100000000000000000LL) {
                exponent = exponent * 10 + (*c - '0');
            }
        }
        if (negative_exponent) {
            exponent = -exponent;
        }
    }
    if (*c != '\0') {
        return CONFIG_READ_NOT_A_NUMBER;
    }
    if (kept == 0) {
        if (value != NULL) {
            *value = negative ? -0.0f : 0.0f;
        }
        return CONFIG_READ_OK;
    }
    number[0] = negative ? '-' : '+';
    at = 1 + kept;
    if (more) {
        number[at++] = '1';
        --shift;
    }
    shift += exponent;
    /* Far beyond what a double holds either way, and short to write. */
    shift = shift > 99999 ? 99999 : shift < -99999 ? -99999 : shift;
    number[at++] = 'e';
    if (shift < 0) {
        number[at++] = '-';
        shift = -shift;
    }
    {
        /* Five digits in int: a division of long long would pull libgcc's
           64-bit helpers (4.6 KB on 32-bit MIPS) into every program. */
        const int written = (int)shift;
        int power = 10000;
        for (; power > 0; power /= 10) {
            number[at++] = "0123456789"[written / power % 10];
        }
    }
    number[at] = '\0';
    saved_errno = errno;
    read = strtod(number, &end);
    errno = saved_errno;
    /* Beyond double (strtod gives an infinity), or at least the midpoint of
       the largest float and 2^128 (2^128 - 2^103, the double whose bits are
       0x47effffff0000000), which rounds to an infinity; checked before
       narrowing, which C leaves undefined there. strtod gives no NaN for
       these digits. */
    if (*end != '\0' || config_strict_impl_double_bits(read) >= 0x47effffff0000000ULL) {
        return CONFIG_READ_OUT_OF_RANGE;
    }
    narrowed = read;
    if (config_strict_impl_float_bits(narrowed) == 0) {
        return CONFIG_READ_OUT_OF_RANGE; /* the text is not zero: a digit is not */
    }
    if (value != NULL) {
        *value = narrowed;
    }
    return CONFIG_READ_OK;
}

/* The value of key in section, read as config_strict_readint reads. */
static inline config_read_status config_strict_getint(const config_t *handle, const char *section,
                                                      const char *key, int32_t *value)
{
    const char *text = NULL;
    if (config_getstr(handle, section, key, &text) == 0) {
        return CONFIG_READ_ABSENT;
    }
    return config_strict_readint(text, value);
}

/* The value of key in section, read as config_strict_readflt reads. */
static inline config_read_status config_strict_getflt(const config_t *handle, const char *section,
                                                      const char *key, float *value)
{
    const char *text = NULL;
    if (config_getstr(handle, section, key, &text) == 0) {
        return CONFIG_READ_ABSENT;
    }
    return config_strict_readflt(text, value);
}

/* The value of key in section as one of two words; see the top of this
   file. */
static inline config_read_status config_strict_getbool(const config_t *handle, const char *section,
                                                       const char *key, const char *true_text,
                                                       const char *false_text, bool *value)
{
    const char *text = NULL;
    if (config_getstr(handle, section, key, &text) == 0) {
        return CONFIG_READ_ABSENT;
    }
    if (true_text != NULL && strcmp(text, true_text) == 0) {
        if (value != NULL) {
            *value = true;
        }
        return CONFIG_READ_OK;
    }
    if (false_text != NULL && strcmp(text, false_text) == 0) {
        if (value != NULL) {
            *value = false;
        }
        return CONFIG_READ_OK;
    }
    return CONFIG_READ_NOT_A_BOOLEAN;
}

#ifdef __cplusplus
}
#endif

#endif /* BRELCONFIG_STRICT_H */
