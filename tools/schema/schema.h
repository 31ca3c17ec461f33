// SPDX-License-Identifier: MIT
// A schema: a file in the configuration syntax, loaded through the library,
// that says which sections and keys a file may hold, of which type, and
// what a key that is absent stands for.
//
//   [network]
//   lan_mtu = range(576,9000) required
//   dns = text default "9.9.9.9 1.1.1.1"
//   [vlan*]                  ; any section whose name matches: '*' stands
//   id = range(1,4094)       ; for any run of bytes
//
// A section is named by its keys (a header alone names none). A file's
// section takes the schema section of the same name, else the first pattern
// that matches it, in the schema's order; the types are those of
// datatype.h. Every command that takes --schema finds an entry's key, judges
// its value and words what is wrong here, so they all say it alike.
#ifndef BRELCONFIG_TOOL_SCHEMA_H
#define BRELCONFIG_TOOL_SCHEMA_H

#include "brelconfig.h"
#include "byte_buffer.h"
#include "convert.h"
#include "datatype.h"
#include "handle.h"
#include "listing.h"
#include "printable.h"
#include "source_lines.h"

#include <cstdio>

struct schema_key {
    const listed_name *name; // in the schema's listing
    std::size_t type;        // its root in the pool
    bool required;
    std::size_t default_at;  // in the schema's defaults; no_default when none
};

constexpr std::size_t no_default = SIZE_MAX;

struct schema_section {
    const char *name;
    bool pattern;
    std::size_t first_key; // run of keys
    std::size_t key_count;
};

struct schema {
    schema() noexcept; // one copy of each for every command that holds a schema
    ~schema();
    schema(const schema &) = delete;
    schema &operator=(const schema &) = delete;

    printable shown_name;        // its name in messages
    const char *shown = nullptr; // that name's text
    handle_ptr handle;           // holds the types' texts
    listing names;
    datatype_pool types;
    malloc_ptr<schema_key[]> keys;
    malloc_ptr<schema_section[]> sections;
    std::size_t section_count = 0;
    byte_buffer defaults; // each key's default, NUL-terminated, unescaped
};

// Loads the schema at path into out: 0, or the exit status after one line
// on standard error saying why not ("PROGRAM: SCHEMA:LINE: ..."). A default
// must be of its key's type, and a required key has none.
int load_schema(const char *path, schema &out) noexcept;

// The schema section that governs a file's section, or null.
const schema_section *section_for(const schema &rules, const char *name) noexcept;

// The key of section named name, or null.
const schema_key *key_for(const schema &rules, const schema_section &section,
                          const char *name) noexcept;

// The key's default, or null.
inline const char *default_of(const schema &rules, const schema_key &key) noexcept
{
    return key.default_at == no_default ? nullptr : rules.defaults.c_str() + key.default_at;
}

// Room for a typed value's text and its NUL (typed_text).
struct typed_room {
    char text[float_text_size];
};

// What value, which passes key's type, reads as: an integer type's number in
// decimal ("0022" 22), a float as the shortest text that reads back to it,
// a bool as 1 or 0, any other type's value itself. The one reading of
// get --schema and export --schema, as a loader from gen-c reads it too.
// Into out, or value itself.
const char *typed_text(const schema &rules, const schema_key &key, const char *value,
                       typed_room &out) noexcept;

// What a schema says of one entry, or of a section's required key.
enum class verdict : unsigned char {
    passes,
    unknown_section,
    unknown_key,
    not_of_type,
    missing,         // a required key
    section_missing, // a section, not a pattern, with a required key (the first)
};

struct judgement {
    verdict said = verdict::passes;
    const schema_section *section = nullptr; // governing: null for unknown_section
    const schema_key *key = nullptr;         // for passes, not_of_type and missing
    const char *file_section = nullptr;      // what was judged
    const char *file_key = nullptr;
    const char *value = nullptr;
};

// Judges value (null: the names alone) as the key of section.
judgement judge_entry(const schema &rules, const char *section, const char *key,
                      const char *value) noexcept;

// The name of a verdict's rule, as a JSON finding gives it: "type",
// "required", "unknown-key" or "unknown-section".
const char *verdict_rule(verdict said) noexcept;

// Writes what a finding says after its place ("FILE:LINE: "):
//   key "K" in section "S": "V" is not TYPE      ("V" is not TYPE unless named)
//   key "K" in section "S" is not in the schema
//   section "S" is not in the schema
//   section "S": required key "K" is missing
//   section "S" is missing: required key "K"
// named is false where the place names the key already.
void write_verdict(std::FILE *out, const schema &rules, const judgement &j, bool named) noexcept;

// " (SCHEMA:LINE)" for the finding's key, " (SCHEMA)" without, and the
// line's end.
void end_finding(std::FILE *out, const schema &rules, const judgement &j) noexcept;

// Where a finding is: FILE (as shown) at line (0: none known), or the
// operands of a command, by its name: "set: key "lan_mtu" in section ...".
struct finding_place {
    const char *shown; // FILE, or the command's name
    unsigned long line;
};

// Says a finding on standard error, whole: its place, what is wrong and
// the schema's line.
void say_finding(const schema &rules, const judgement &j, const finding_place &place) noexcept;

// What a walk of a file (walk_file) hands its caller: each finding, with
// the line of the entry (of the section's first header for a section's).
// found is not pure: the handler of a pure call is the C++ runtime's, which
// the tool does not link.
class schema_sink {
public:
    virtual void found(const judgement &j, unsigned long line) noexcept;

protected:
    ~schema_sink() = default;
};

// Hands sink each entry of run (a section's entries, or none) that departs
// from governing, the schema section that governs the section, and each
// required key that run lacks, at line; for a run of none, the section
// missing, once, at its first required key.
void judge_run(const schema &rules, const schema_section &governing, section_run run,
               const char *section, unsigned long line, schema_sink &sink) noexcept;

// Walks the file, its names as listed against its handle (with lines where
// the parser tells them) and its source lines, and hands sink each way in
// which it departs from the schema: every entry, the required keys of each
// section, a section that the schema does not name, and a section with
// required keys that the file lacks (line 0, once, for its first required
// key). false when memory ran out.
bool walk_file(const schema &rules, const listing &file, const source_file &source,
               schema_sink &sink) noexcept;

#endif
