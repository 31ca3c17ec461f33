// SPDX-License-Identifier: MIT
// The C names of a generated header: each schema name written as export
// writes it ([A-Za-z0-9_], every other byte as '_'), and the check that
// they make a header that compiles: no member name that C or C++ keeps for
// itself or that is no identifier, and no name twice where C sees one
// scope.
//
//   struct NAME             members: the keys of section "" (and has_KEY),
//                           one per exact section, a pattern's array
//                           PATTERN and its PATTERN_count, file_
//   struct NAME_SECTION     members: the keys (and has_KEY); a pattern's
//                           section_ first
//   enum NAME_SECTION_KEY   one-of, its words NAME_SECTION_KEY_WORD (the
//                           section "" adds no part)
//   NAME_load, NAME_free, and the header's tables
//
// A pattern's SECTION is its name without its '*': a run of separators
// ('_' and the bytes written as '_') with a '*' in it is left out at
// either end and written as one '_' inside, so that [vlan_*] gives
// NAME_vlan, [*-wan] NAME_wan and [wan_*_v6] NAME_wan_v6.
#ifndef BRELCONFIG_TOOL_C_NAMES_H
#define BRELCONFIG_TOOL_C_NAMES_H

#include "byte_buffer.h"
#include "heap.h"
#include "schema.h"

#include <cstddef>
#include <string_view>

// What a member needs besides its type: whether it has a has_KEY flag,
// since neither a value nor a default may give it one.
bool has_presence(const schema &rules, const schema_key &key) noexcept;

// Whether the key's type is one-of, which makes an enum.
bool is_word_key(const schema &rules, const schema_key &key) noexcept;

// NAME, and the include guard that the header takes from it.
struct c_prefix {
    std::string_view name; // NAME
    byte_buffer guard;     // NAME in upper case, then _H
};

// Whether C or C++ keeps name for itself: a keyword, a reserved name
// (__x, _X), or a lowercase macro of the C headers or the compilers.
bool kept_by_c(std::string_view name) noexcept;

// Why name (as written, already mapped) cannot be a member: null when it
// can, else the words after "makes ...".
const char *unusable_member(std::string_view name, std::string_view guard) noexcept;

// Writes a schema name as C writes it: every byte outside [A-Za-z0-9_] as
// '_'; for a pattern, without its '*' (above).
void append_c_name(byte_buffer &out, std::string_view schema_name, bool pattern) noexcept;

// Checks every name that the header for rules would make: 0, else the
// usage status after one line on standard error that names the schema's
// line and what collides or is unusable.
int check_c_names(const schema &rules, const c_prefix &prefix) noexcept;

#endif
