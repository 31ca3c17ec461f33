// SPDX-License-Identifier: MIT
// export: the keys of one section as shell assignments, for eval.
#ifndef BRELCONFIG_TOOL_EXPORT_H
#define BRELCONFIG_TOOL_EXPORT_H

#include "listing.h"
#include "printable.h"

#include <cstdio>
#include <string_view>

// A prefix that any key's name may follow: empty or a shell name.
bool valid_prefix(const char *prefix) noexcept;

// shell_owned: the name would be "_", which a shell sets after each command.
enum class export_problem { none, not_a_name, shell_owned, same_name, out_of_memory };

struct export_check {
    export_problem problem = export_problem::none;
    const listed_name *key = nullptr;   // the key that fails, or the later of two
    const listed_name *other = nullptr; // for same_name: the earlier key
    printable name;                     // for same_name: the name both take
};

// The first key, in file order, whose name would be empty, start with a
// digit or be "_", else the first that would take an earlier key's name.
export_check check_export_names(section_run run, std::string_view prefix) noexcept;

// The key's name: prefix, then the key with each byte outside [A-Za-z0-9_]
// written as '_'.
void write_export_name(std::FILE *out, std::string_view prefix, std::string_view key) noexcept;

// One NAME='value' line per key of run (read against a handle), in file
// order, values from the store.
void write_exports(std::FILE *out, section_run run, std::string_view prefix) noexcept;

#endif
