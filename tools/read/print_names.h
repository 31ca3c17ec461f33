// SPDX-License-Identifier: MIT
// What show, sections and keys print of a file: its entries in the file
// syntax, the names of its sections, or the keys of one section, for a
// script to read or loop over. The sections are those that hold keys, as
// the store knows them.
#ifndef BRELCONFIG_TOOL_PRINT_NAMES_H
#define BRELCONFIG_TOOL_PRINT_NAMES_H

enum class names_view {
    entries,  // show: every entry, or those of section name
    sections, // sections: each section that pattern name matches (all for null)
    keys,     // keys: those of section name
};

// Loads operand and prints what view asks of it, one a line, or with json
// as one JSON document (json_names.h); the exit status: not_found, with
// nothing printed, when a section named, or any section or key asked for,
// is not there. For sections and keys, an operand that does not exist
// reads as empty, as on a first boot before anything wrote it.
int print_names(const char *operand, names_view view, const char *name, bool json = false) noexcept;

#endif
