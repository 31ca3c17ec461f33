// check: whether files load, and with --warn, --strict or --schema whether
// they mean what they likely should.
#ifndef BRELCONFIG_TOOL_CHECK_H
#define BRELCONFIG_TOOL_CHECK_H

#include "usage_error.h"

// Runs check on its arguments (those after "check"); returns the exit
// status: 0 every file passes, 2 one does not load, 3 one loads but does
// not pass, 64 wrong arguments or a wrong schema.
int run_check(int argc, char **argv, usage_error_function usage_error) noexcept;

#endif
