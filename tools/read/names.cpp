/*
 * Loads a file and prints either one section's keys or the sections that a pattern matches, one a
 * line. The status starts as not_found and turns to ok with the first line printed.
 */
#include "names.h"

#include "exit_status.h"
#include "listing.h"
#include "load_operand.h"
#include "output.h"
#include "pattern.h"

#include <cstdio>

int print_names(const char *operand, const char *section, const char *pattern) noexcept
{
    loaded_file file;
    listing names;
    if (!load_operand(operand, file, true) || !list_names(file, names)) {
        return exit_status::not_loaded;
    }
    int status = exit_status::not_found;
    // An unknown section gives an empty run, so the loop prints nothing and not_found stands.
    const section_run all = section != nullptr ? find_section_run(names, section) : whole(names);
    for (const listed_name *at = all.begin; at != all.end; ++at) {
        // A section's first entry names it.
        const bool first = at == all.begin || at[-1].group != at->group;
        if (section != nullptr || (first && (pattern == nullptr || matches_pattern(pattern, at->section)))) {
            std::puts(section != nullptr ? at->key : at->section);
            status = exit_status::ok;
        }
    }
    return finish(status);
}
