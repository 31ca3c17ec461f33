// SPDX-License-Identifier: MIT
// The end of a command that printed to standard output: output that cannot
// be written (a full disk, a closed pipe) is a failure, not a success.
#ifndef BRELCONFIG_TOOL_OUTPUT_H
#define BRELCONFIG_TOOL_OUTPUT_H

// Flushes standard output: status, or the output failure status after one
// line on standard error.
int finish(int status) noexcept;

// Flushes standard output: 0, or the errno of the write that failed.
int output_error() noexcept;

#endif
