// SPDX-License-Identifier: MIT
#include "print_names.h"

#include "entries_json.h"
#include "exit_status.h"
#include "listing.h"
#include "load_operand.h"
#include "message.h"
#include "output.h"
#include "pattern.h"
#include "printable.h"
#include "show.h"

#include <cstdio>

// Loads a file, lists its entries and prints one of three views of them, as lines or as one JSON
// document. A failure to load or list returns its own status at once. The entries view is finished
// in a branch of its own, through show or write_sections_json. The other two share a loop in which
// status is also a flag: it turns ok at the first name printed, which chooses how the JSON
// document begins, whether it is closed, and the exit status.
int print_names(const char *operand, names_view view, const char *name, bool json) noexcept
{
    loaded_file file;
    listing names;
    if (const int status = load_operand(operand, file, view != names_view::entries);
        status != 0) {
        return status;
    }
    if (const int status = list_names(file, names); status != 0) {
        return status;
    }
    const section_run run = name != nullptr && view != names_view::sections
                                ? find_section_run(names, name)
                                : whole(names);
    int status = exit_status::not_found;
    if (view == names_view::entries) {
        // Only a named section without entries is not_found here; with no name, an empty listing
        // goes on and ends as ok.
        if (name != nullptr && run.begin == run.end) {
            return status;
        }
        if (json) {
            // JSON holds any name and value.
            write_sections_json(stdout, run);
            return finish(exit_status::ok);
        }
        // The whole run is checked before show starts, so a refused key leaves no partial text on
        // standard output.
        if (const listed_name *bad = first_unwritable(run)) {
            say(file.shown, "key \"%s\" in section \"%s\" cannot be written in the file syntax",
                printable(bad->key).c_str(), printable(bad->section).c_str());
            return exit_status::not_passed;
        }
        show(stdout, run);
        return finish(exit_status::ok);
    }
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        // A section's first entry names it.
        if (view == names_view::keys ||
            ((at == run.begin || at[-1].group != at->group) &&
             (name == nullptr || matches_pattern(name, at->section)))) {
            const char *const printed = view == names_view::keys ? at->key : at->section;
            if (!json) {
                std::puts(printed);
            } else {
                // {"keys":[...]} or {"sections":[...]}, begun at the first.
                json_print(stdout,
                           status == exit_status::ok      ? ",%s"
                           : view == names_view::keys ? "{\"keys\":[%s"
                                                      : "{\"sections\":[%s",
                           printed);
            }
            status = exit_status::ok;
        }
    }
    if (json && status == exit_status::ok) {
        std::fputs("]}\n", stdout);
    }
    return finish(status);
}
