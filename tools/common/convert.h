// SPDX-License-Identifier: MIT
// Values read as numbers: the library's lenient readings, which defaults go
// through as found values do, the whole-value readings of --strict, and the
// schema's types, which read numbers so too.
#ifndef BRELCONFIG_TOOL_CONVERT_H
#define BRELCONFIG_TOOL_CONVERT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct config_type;

// As config_getint reads: strtol in base 10, clamped to the int32 range.
int32_t lenient_int(const char *text) noexcept;

// As config_getflt reads: strtod in the process's locale, rounded to float.
float lenient_float(const char *text) noexcept;

// The strict reads of brelconfig_strict.h, as the C++ wrapper's are: value
// is set only when they return true.
// An optional sign and decimal digits, nothing else, within the int32 range.
bool strict_int(const char *text, int32_t &value) noexcept;

// A decimal number (or inf, infinity, nan) in the C locale's form, whatever
// the process's locale, and nothing else: no blank, not hexadecimal, not
// beyond a float unless written as an infinity, and not a number other than
// zero that a float holds as zero.
bool strict_float(const char *text, float &value) noexcept;

// Whether the type at index at of types accepts value, as
// config_type_accepts of brelconfig_types.h judges: compiled here, beside
// the strict reads that it calls too, so that the tool holds one copy of
// each.
bool type_accepts(const config_type *types, std::size_t at, const char *value) noexcept;

// config_type_truth: 1 for bool's true words, 0 for its false words, -1 for
// any other text.
int type_truth(const char *value) noexcept;

// Room for any float's shortest text and its NUL.
inline constexpr std::size_t float_text_size = 32;

// The shortest text that reads back, as the library reads it, to the same
// float, into out.
void float_text(float value, char (&out)[float_text_size]) noexcept;

// The same, and a line end.
void print_float(std::FILE *out, float value) noexcept;

#endif
