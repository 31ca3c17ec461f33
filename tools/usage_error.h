// How a command reports wrong arguments: main's usage_error, handed to each
// command that has a file of its own.
#ifndef BRELCONFIG_TOOL_USAGE_ERROR_H
#define BRELCONFIG_TOOL_USAGE_ERROR_H

// Writes "PROGRAM: " and the formatted line, then the usage text, to
// standard error; returns the usage status, 64.
using usage_error_function = int (*)(const char *format, ...) noexcept;

#endif
