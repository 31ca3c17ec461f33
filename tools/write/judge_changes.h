// SPDX-License-Identifier: MIT
// A list of changes judged against a schema before anything is written:
// the file as it would be, walked as check walks a file. A finding that a
// change causes refuses it: a set of a key or section that the schema does
// not name, or of a value not of its type; a set that makes a section
// without a required key that the changes do not give it; a removal of a
// required key (unless it takes the whole section and a pattern governs
// it). Findings that no change causes, old mistakes, refuse only when the
// whole file is asked for.
#ifndef BRELCONFIG_TOOL_JUDGE_CHANGES_H
#define BRELCONFIG_TOOL_JUDGE_CHANGES_H

#include "edit.h"
#include "findings_json.h"
#include "listing.h"
#include "schema.h"
#include "source_lines.h"

#include <cstddef>

// Where a list of changes comes from, for the message that refuses one, in
// check's words after it: "set: key ..." for a command's operands, or
// "CHANGES:LINE: key ..." for a file of them (each change's line).
struct change_origin {
    const char *shown = nullptr; // the command's name, or the file as shown
    const char *given = nullptr; // the file as given, for findings in JSON; null for operands
    unsigned long batch_line = 0; // the line of a batch's input, for findings in JSON; 0: none
};

struct judged_file {
    const char *shown;          // FILE as shown
    const listing &old;         // its entries, with lines where the parser tells them
    const source_file &source;  // its lines, for a section's header (may be none)
    bool whole;                 // judge the entries no change touches too
    const char *given;          // FILE as given
    findings_json *json;        // the faults as findings, else null
};

// Whether the changes pass: 1, or 0 after one line on standard error (or
// one finding) for each fault, or -1 when memory ran out.
int changes_pass(const schema &rules, const judged_file &file, const change *changes,
                 std::size_t count, const change_origin &origin) noexcept;

#endif
