// A schema: a file in the configuration syntax, loaded through the library,
// that says which sections and keys a file may hold and of which type.
//
//   [network]
//   lan_mtu = range(576,9000) required
//   [vlan*]                  ; any section whose name matches: '*' stands
//   id = range(1,4094)       ; for any run of bytes
//
// A section is named by its keys (a header alone names none). A file's
// section takes the schema section of the same name, else the first pattern
// that matches it, in the schema's order; the types are those of
// datatype.h.
#ifndef BRELCONFIG_TOOL_SCHEMA_H
#define BRELCONFIG_TOOL_SCHEMA_H

#include "brelconfig.h"
#include "datatype.h"
#include "findings.h"
#include "handle.h"
#include "listing.h"
#include "printable.h"
#include "source_lines.h"

struct schema_key {
    const listed_name *name; // in the schema's listing
    std::size_t type;        // its root in the pool
    bool required;
};

struct schema_section {
    const char *name;
    bool pattern;
    std::size_t first_key; // run of keys
    std::size_t key_count;
};

struct schema {
    printable shown_name;        // its name in messages
    const char *shown = nullptr; // that name's text
    handle_ptr handle;           // holds the types' texts
    listing names;
    datatype_pool types;
    malloc_ptr<schema_key[]> keys;
    malloc_ptr<schema_section[]> sections;
    std::size_t section_count = 0;
};

// Loads the schema at path into out: 0, or the exit status after one line
// on standard error saying why not ("PROGRAM: SCHEMA:LINE: ...").
int load_schema(const char *path, schema &out) noexcept;

// Reports each way in which the file, its names as listed against its
// handle (with lines where the parser tells them) and its source lines,
// departs from the schema; false when memory ran out.
bool check_schema(const schema &rules, const listing &file, const source_file &source,
                  check_report &report) noexcept;

#endif
