// SPDX-License-Identifier: MIT
// check's judgement of one FILE operand: whether it loads, and with
// warnings or a schema asked for, whether it means what it likely should.
#ifndef BRELCONFIG_TOOL_CHECK_FILE_H
#define BRELCONFIG_TOOL_CHECK_FILE_H

#include "findings.h"
#include "findings_json.h"
#include "schema.h"

// Loads operand and reports on standard error, or with json as its
// findings, every message about the file one too: exit_status::ok,
// not_loaded or not_passed (a finding that fails it). rules may be null.
int check_file(const char *operand, const check_options &options, const schema *rules,
               findings_json *json = nullptr) noexcept;

#endif
