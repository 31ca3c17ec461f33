// SPDX-License-Identifier: MIT
// show: the store written back in this tree's file syntax, so that loading
// the text gives the same store and showing that again gives the same text.
#ifndef BRELCONFIG_TOOL_SHOW_H
#define BRELCONFIG_TOOL_SHOW_H

#include "listing.h"

#include <cstdio>

// names: a listing read against a handle, whole or one section's run.

// The first entry whose section, key or value the syntax cannot hold as it
// is, or null. Names from this tree's parser always fit; another parser's
// may not.
const listed_name *first_unwritable(section_run names) noexcept;

// Writes the sections of names in their order with the store's values. A
// failed write is left in out's error flag.
void show(std::FILE *out, section_run names) noexcept;

#endif
