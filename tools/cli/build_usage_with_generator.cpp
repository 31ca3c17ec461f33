/*
 * Supplies the gen-c usage line and help to builds that have the generator, laid out like the
 * texts in usage.cpp.
 */
#include "build_usage.h"

extern const char build_usage[] = "       brelconfig gen-c SCHEMA NAME\n";

extern const char build_help[] =
    "  gen-c SCHEMA NAME     print NAME.h for a C daemon: a struct with a typed\n"
    "                        member for each key of SCHEMA, and NAME_load, which\n"
    "                        fills it from a FILE that passes check --schema\n";
