// SPDX-License-Identifier: MIT
// A schema as data, for a page that builds its form from it (schema
// --json): every section, a pattern marked, and every key with its type as
// structure, what the type accepts in the words of a message, whether it is
// required, its default and the comment lines right above it:
//
//   {"sections":[{"section":"network","pattern":false,"description":null,"keys":[
//     {"key":"lan_mtu","type":{"kind":"range","min":576,"max":9000},
//      "accepts":"an integer in 576..9000","required":false,"default":"1500",
//      "description":"The largest packet on the LAN, in bytes."},...]},...]}
//
// A type is {"kind":NAME} with "min" and "max" for range and a text's
// bounds in bytes, "words" for one-of and "types", the alternatives, for
// or. The texts are json_writer.h's.
#ifndef BRELCONFIG_TOOL_SCHEMA_JSON_H
#define BRELCONFIG_TOOL_SCHEMA_JSON_H

#include "schema.h"
#include "source_lines.h"

#include <cstdio>

// Writes the document for rules, whose lines (for the descriptions) are
// source; false when memory ran out.
bool write_schema_json(std::FILE *out, const schema &rules, const source_file &source) noexcept;

// Writes value, which passes key's type, as JSON, read as get --schema reads
// it (typed_text): an integer type's and a float's as a number, a bool's as
// true or false, any other type's as a text; a float that is not finite as
// the string "inf", "-inf", "nan" or "-nan", which JSON has no number for.
void write_typed_json(std::FILE *out, const schema &rules, const schema_key &key,
                      const char *value) noexcept;

#endif
