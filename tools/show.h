// show: the store written back in this tree's file syntax, so that loading
// the text gives the same store and showing that again gives the same text.
#ifndef BRELCONFIG_TOOL_SHOW_H
#define BRELCONFIG_TOOL_SHOW_H

#include "brelconfig.h"
#include "listing.h"

#include <cstdio>

// The first entry, of section or of all sections when it is null, whose
// section, key or value the syntax cannot hold as it is, or null. Names
// from this tree's parser always fit; another parser's may not.
const listed_name *first_unwritable(const config_t *handle, const listing &names,
                                    const char *section) noexcept;

// Writes every section, or only section unless it is null, in the listing's
// order with the store's values; false when section has no entries. A
// failed write is left in out's error flag.
bool show(std::FILE *out, const config_t *handle, const listing &names,
          const char *section) noexcept;

#endif
