// What set, unset and merge share: one commit of a list of changes to a
// file, which lands whole or not at all. The file must load first; the new
// text is made by the editor, loaded through the library with the parser
// in use and must give exactly the old store with the changes, then
// replaces the file (commit_file). Changes that leave the store as it was
// write nothing.
#ifndef BRELCONFIG_TOOL_CHANGE_FILE_H
#define BRELCONFIG_TOOL_CHANGE_FILE_H

#include "edit.h"
#include "judge_changes.h"
#include "schema.h"

#include <cstddef>

struct change_request {
    const char *operand; // FILE as given
    // Texts NUL-terminated at their ends (they are looked up in the library).
    const change *changes;
    std::size_t count;
    bool creates; // a FILE that does not exist is made (set, merge)
    bool report;  // print "changed" or "unchanged"
    // With a schema, the changes must pass it (judge_changes.h) before
    // anything is written, and with whole, the rest of FILE too.
    const schema *rules = nullptr;
    bool whole = false;
    change_origin origin = {};
};

// Makes the changes, with messages on standard error; the exit status:
// ok, not_found (an unset of a key that does not exist), not_loaded (FILE
// does not load, or the change cannot be written or read as intended),
// not_passed (the changes do not pass the schema) or not_written.
int change_file(const change_request &request) noexcept;

#endif
