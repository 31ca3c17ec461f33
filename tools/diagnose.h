// Why a configuration file does not load. The library reports only that a
// load failed; the tool asks the parser again for the cause.
#ifndef BRELCONFIG_TOOL_DIAGNOSE_H
#define BRELCONFIG_TOOL_DIAGNOSE_H

#include <cstdio>

// Writes one line "PROGRAM: PATH...: reason" to out.
void explain_load_failure(std::FILE *out, const char *program, const char *path) noexcept;

#endif
