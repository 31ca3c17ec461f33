// SPDX-License-Identifier: MIT
// What check finds in a file: warnings, each under a rule that can be
// turned off (the line rules run on a file that does not load too), and
// schema violations. One line each, on out:
//
//   FILE:LINE: warning: key "lan_mtu 1500" has no value (...) [key-with-blank]
//   FILE:LINE: key "lan_mtu" in section "network": "15OO" is not ... (SCHEMA:4)
//
// without ":LINE" where the parser in use tells no lines; or, with --json,
// each one object of findings_json.h.
#ifndef BRELCONFIG_TOOL_FINDINGS_H
#define BRELCONFIG_TOOL_FINDINGS_H

#include "findings_json.h"
#include "source_lines.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

enum class rule : unsigned char {
    key_with_blank,
    continuation,
    broken_header,
    inline_comment,
    key_case,
    include,
    stray_quote,
    unknown_section,
    unknown_key,
};

constexpr std::size_t rule_count = static_cast<std::size_t>(rule::unknown_key) + 1;

// Whether this build has the line rules (lint.h), the rules before
// unknown_section: build-machine code, which the device's tool is built
// without (BRELCONFIG_LINE_RULES); the schema's rules are in every build.
inline constexpr bool has_line_rules = BRELCONFIG_LINE_RULES != 0;

// The rule's name, as --no-warn takes it and a warning ends with it.
const char *rule_name(rule r) noexcept;

// The rule named name; false when there is none, in this build.
bool find_rule(const char *name, rule &found) noexcept;

struct check_options {
    bool warn = false;   // print warnings
    bool strict = false; // and fail on them
    // With a schema: print unknown-key without warn, as a key that the
    // schema does not name in a section that it does is mostly misspelt.
    bool unknown_keys = false;
    bool muted[rule_count] = {};
};

// The findings in one file.
class check_report {
public:
    // file is the file's name as messages show it (see printable.h). With
    // json, the findings are its objects instead, of the file it is about.
    check_report(std::FILE *out, const check_options &options, const char *file,
                 findings_json *json = nullptr) noexcept
        : out_(json != nullptr ? json->words() : out), options_(options), file_(file), json_(json)
    {
    }

    // Starts a warning at line (0: none known), about the key of section
    // (either null: none), when its rule is on: true, and the caller writes
    // what the line reads as, then calls end_warning.
    bool begin_warning(rule r, unsigned long line, const std::string_view *section,
                       const std::string_view *key) noexcept;
    // The same about the key of a line.
    bool begin_warning(rule r, const source_line &line) noexcept
    {
        return begin_warning(r, line.number, &line.section, &line.parsed.name);
    }
    void end_warning(rule r) noexcept;

    // Starts a schema violation of rule at line, for the caller to write
    // and end: in JSON with end_violation, else as schema.h's end_finding
    // does.
    void begin_violation(unsigned long line, const std::string_view *section,
                         const std::string_view *key, const char *rule) noexcept;
    findings_json *json() const noexcept { return json_; }

    std::FILE *out() const noexcept { return out_; }

    // Whether the file fails: a violation, or a warning under --strict.
    bool failed() const noexcept { return violations_ != 0 || (options_.strict && warnings_ != 0); }

private:
    void where(unsigned long line) noexcept;

    std::FILE *out_;
    const check_options &options_;
    const char *file_;
    findings_json *json_;
    std::size_t warnings_ = 0;
    std::size_t violations_ = 0;
};

#endif
