// SPDX-License-Identifier: MIT
// gen-c: a schema as one C header, NAME.h, for a daemon that reads its
// configuration typed: a struct with a member per key, and the loader
// that fills it through brelconfig_typed.h (see c_names.h for the names).
// The same schema and NAME give the same bytes.
#ifndef BRELCONFIG_TOOL_C_HEADER_H
#define BRELCONFIG_TOOL_C_HEADER_H

#include "schema.h"

#include <cstdio>
#include <string_view>

// Why name cannot be NAME: null when it can, else what it is ("starts
// with a digit"). NAME begins names at file scope, so not with '_'.
const char *unusable_prefix(std::string_view name) noexcept;

// Writes the header for rules (loaded from the schema shown as rules.shown)
// with name as its NAME, which must be usable, and shown as the schema's
// name in the loader's messages: 0, else the usage status after one line
// on standard error, with nothing written, when the schema's names make no
// header that compiles.
int write_c_header(std::FILE *out, const schema &rules, std::string_view name,
                   std::string_view shown) noexcept;

#endif
