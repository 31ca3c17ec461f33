// SPDX-License-Identifier: MIT
// The entries of a file as JSON, for show --json and export --json: a
// section an object of its name and its entries, each entry an object of
// its key and its value, as texts of json_writer.h.
//
//   show:    {"sections":[{"section":"","entries":[{"key":"model","value":"BR-210"}]},
//                         {"section":"network","entries":[...]}]}
//   export:  {"section":"network","entries":[{"key":"lan_mtu","value":"1500"},...]}
#ifndef BRELCONFIG_TOOL_ENTRIES_JSON_H
#define BRELCONFIG_TOOL_ENTRIES_JSON_H

#include "brelconfig.h"
#include "json_writer.h"
#include "listing.h"

#include <cstdio>

struct schema;
struct schema_section;

// One section's object, its entries those of run (read against a handle,
// not empty), after a comma unless first.
void write_section_json(std::FILE *out, section_run run, bool first = true) noexcept;

// The sections of names in their order: show's document, and its line end.
void write_sections_json(std::FILE *out, section_run names) noexcept;

// export --schema's section object: each key that governing names, in its
// order, that the file (handle, loaded; null for none) holds or that has a
// default, with its value typed (write_typed_json) and whether the default
// stands in:
//   {"section":"network","entries":[{"key":"lan_mtu","value":1500,"default":false},...]}
void write_typed_section_json(std::FILE *out, const schema &rules, const schema_section &governing,
                              const config_t *handle, const char *section) noexcept;

#endif
