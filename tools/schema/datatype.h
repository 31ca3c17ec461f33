// SPDX-License-Identifier: MIT
// A key's line in a schema, "TYPE [required] [default VALUE]": the type's
// text ("range(576,9000)", "or(port,one-of(auto))") parsed into the nodes
// of brelconfig_types.h, which judge values and say what they accept (the
// types and their words are there, for C programs too). Blanks around the
// arguments are ignored, so "range(576, 9000)" is range(576,9000); a word
// of one-of can hold neither ',' nor ')'. A default is the rest of the
// line; one that begins with a double quote must end with one, and is
// what lies between them (for blanks at its ends, or a comment mark first).
#ifndef BRELCONFIG_TOOL_DATATYPE_H
#define BRELCONFIG_TOOL_DATATYPE_H

#include "brelconfig_types.h"
#include "convert.h"
#include "heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// The nodes of every type of a schema; one type's alternatives follow it.
// Nodes refer to each other by index, since the pool moves as it grows.
struct datatype_pool {
    malloc_ptr<config_type[]> nodes;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// What a key's line says besides its type's nodes.
struct datatype_line {
    std::size_t root = 0;             // the type, in the pool
    bool required = false;
    bool has_default = false;
    std::string_view default_text;    // without its quotes
};

// What is wrong with a type's text: a static message, in which "%s" stands
// for the part of the text that it is about, quoted. what is null when
// memory ran out.
struct datatype_error {
    const char *what = nullptr;
    std::string_view near;
};

// Parses a schema's value into pool and out: true, else false with error
// set. The nodes and the default keep views into text, which must outlive
// them. Whether the default is of the type is the caller's to judge, on
// the unescaped text.
bool parse_datatype(std::string_view text, datatype_pool &pool, datatype_line &out,
                    datatype_error &error) noexcept;

// Whether the type at node accepts value.
inline bool datatype_accepts(const datatype_pool &pool, std::size_t node, const char *value) noexcept
{
    return type_accepts(pool.nodes.get(), node, value);
}

// Writes what the type at node accepts, for "... is not ...": "an integer
// in 576..9000", "a port (1..65535) or one of auto"; each word of one-of
// escaped and cut as a message shows a text. With json, as part of a JSON
// string (json_writer.h's json_escaped).
void describe_datatype(std::FILE *out, const datatype_pool &pool, std::size_t node,
                       bool json = false) noexcept;

// The word of a one-of type that starts at from, without blanks around it,
// and from past it: false after the last.
bool next_word(const config_type &type, std::size_t &from, std::string_view &word) noexcept;

#endif
