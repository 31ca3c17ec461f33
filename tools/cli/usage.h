// SPDX-License-Identifier: MIT
// What the tool says about its own arguments: the usage and help texts,
// and the usage errors, each one line on standard error before the usage.
#ifndef BRELCONFIG_TOOL_USAGE_H
#define BRELCONFIG_TOOL_USAGE_H

#include <cstdio>

// Every command's usage lines.
void print_usage(std::FILE *out) noexcept;

// Makes the usage errors that follow show the usage of command alone (main
// calls it for the command given, which must outlive them).
void use_usage_of(const char *command) noexcept;

// What each command and option does, the examples and the exit statuses
// (exit_status.h's table): what --help prints after the usage.
void print_help(std::FILE *out) noexcept;

// Writes "PROGRAM: " and the formatted line, then the usage, to standard
// error; returns the usage status, 64.
[[gnu::format(printf, 1, 2)]] int usage_error(const char *format, ...) noexcept;

// Where the arguments come from, when not the command line: a batch's line,
// "-:3", which each usage error then names after "PROGRAM: "; null again
// for the command line.
void set_usage_place(const char *place) noexcept;

// The usage errors that several commands give.
int given_twice(const char *option) noexcept;
int unknown_option(const char *option) noexcept;

// Too few operands ("COMMAND needs NEEDED"), or more than most (the first
// one too many is named).
int operand_error(const char *command, const char *needed, int count, int most,
                  char **operands) noexcept;

#endif
