// sections and keys: a file's names, one a line, for a script's loop. The
// sections are those that hold keys, as the store knows them.
#ifndef BRELCONFIG_TOOL_NAMES_H
#define BRELCONFIG_TOOL_NAMES_H

// Loads operand (one that does not exist reads as empty) and prints the
// keys of section in file order, or, for a null section, the sections that
// pattern matches (all for a null pattern) in the order of their first
// entry, "" first as an empty line. The exit status: not_found when nothing
// was printed.
int print_names(const char *operand, const char *section, const char *pattern) noexcept;

#endif
