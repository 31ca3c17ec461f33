// SPDX-License-Identifier: MIT
// The editor: a file's bytes and a list of changes in, the new bytes out.
// Lines are found by the parser's own grammar (source_lines); every line
// that no change touches is copied byte for byte.
#ifndef BRELCONFIG_TOOL_EDIT_H
#define BRELCONFIG_TOOL_EDIT_H

#include "brelconfig.h"
#include "byte_buffer.h"

#include <cstddef>
#include <string_view>

// One change: set section's key to value, or remove the key.
struct change {
    std::string_view section;
    std::string_view key;
    std::string_view value; // unused for a removal
    bool remove = false;
    unsigned long line = 0; // where a file of changes holds it, for messages; 0: none
};

// The change of C strings: listed names, or operands.
change named_change(const char *section, const char *key, const char *value, bool remove,
                    unsigned long line = 0) noexcept;

enum class edit_status {
    done,
    unwritable,    // the syntax cannot hold a name or value: what and reason say why
    no_such_line,    // a removal names a key that no line holds
    no_such_section, // a section to remove or rename has no line
    section_exists,  // the section to rename to has lines already
    out_of_memory,
};

struct edit_result {
    edit_status status = edit_status::done;
    const change *refused = nullptr; // the change at fault
    const char *what = nullptr;      // "section", "key" or "value"
    const char *reason = nullptr;    // e.g. "it holds a line feed"
};

// Whether one of changes is in section.
bool names_section(const change *changes, std::size_t count, std::string_view section) noexcept;

// Whether the syntax can hold the change's names and value in any file:
// done, unwritable or out_of_memory. Checked before a file is read.
edit_result check_writable(const change &c) noexcept;

// The reason edit_text gives when its text would begin with the bytes of a
// byte-order mark that the old text did not have (a key that starts with
// them, now first): a load would drop them.
extern const char *const file_would_begin_with_a_mark;

// The text with the changes made, into out (cleared first). text is a file
// that loads; changes are sets and removals, no two for one key.
// A set of an existing key rewrites only the value's text in its line, in
// quotes where the old value had them (and read_by, the store that the
// parser in use made of text, holds the value as the grammar reads it: a
// parser that reads quotes as text would read new ones so too; null for
// this tree's parser); a new key goes after the last entry of the last
// stretch of its section, indented as that entry (a section "" without
// one: first in the file); a new section goes at the end after one blank
// line. A removal drops the key's line. New lines end as the file's first
// line does.
edit_result edit_text(std::string_view text, const change *changes, std::size_t count,
                      byte_buffer &out, const config_t *read_by = nullptr) noexcept;

#endif
