// SPDX-License-Identifier: MIT
// Why a configuration file does not load. The library tells only that a
// load failed; the tool reads the file again through the parser for the
// cause, with this tree's diagnostics when the parser in use has them.
#ifndef BRELCONFIG_TOOL_DIAGNOSE_H
#define BRELCONFIG_TOOL_DIAGNOSE_H

// Whether the parser in use offers this tree's diagnostics call, and so
// line numbers in its records; another parser has the three calls only.
bool parser_has_diagnostics() noexcept;

// Why a load failed, as a caller handles it.
struct load_failure {
    // exit_status.h's: no_input for a missing file, not_permitted for one
    // that may not be read, else not_loaded.
    int status;
    // When the reason is a repeated key that a header written without its
    // '[' put in the section above: that header's line, else 0.
    unsigned long broken_header;
};

// Says why the file at path did not load, in one message about shown
// ("PROGRAM: SHOWN...: reason", message.h); load_errno is errno as the
// failed load left it. shown is the file's name as messages show it (see
// printable.h); names from the file are escaped here. A broken header
// behind a repeated key has a second message ("PROGRAM: SHOWN:LINE: line
// reads as key ...").
load_failure explain_load_failure(const char *path, const char *shown, int load_errno) noexcept;

#endif
