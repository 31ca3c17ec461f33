// SPDX-License-Identifier: MIT
// check's judgement of a whole file against a schema: every entry, every
// section, every required key. Keys and sections that the schema does not
// name are warnings (unknown-key, unknown-section); a value not of its type
// and a missing required key are violations.
#ifndef BRELCONFIG_TOOL_CHECK_SCHEMA_H
#define BRELCONFIG_TOOL_CHECK_SCHEMA_H

#include "findings.h"
#include "listing.h"
#include "schema.h"
#include "source_lines.h"

// Reports each way in which the file, its names as listed against its
// handle (with lines where the parser tells them) and its source lines,
// departs from the schema; false when memory ran out.
bool check_schema(const schema &rules, const listing &file, const source_file &source,
                  check_report &report) noexcept;

// The same for one section's entries (run, maybe none) under the schema
// section that governs it, its findings about the section at line.
void check_section(const schema &rules, const schema_section &governing, section_run run,
                   const char *section, unsigned long line, check_report &report) noexcept;

#endif
