// SPDX-License-Identifier: MIT
#include "broken_header.h"

#include "printable.h"
#include "text_view.h"

using brelparser::line_kind;

// Only a line without '=' qualifies, so "a]=1" stays a key.
bool is_broken_header(const brelparser::parsed_line &line) noexcept
{
    return !line.has_value && ends_with(line.name, ']') &&
           line.name.find('[') == std::string_view::npos;
}

void write_broken_header(std::FILE *out, std::string_view name) noexcept
{
    // name must end with ']', as is_broken_header ensures: the slice drops that last character,
    // and an empty name would wrap the size. "network ]" gives "network".
    const std::string_view meant = brelparser::trim(slice(name, 0, name.size() - 1));
    std::fprintf(out, "line reads as key \"%s\", not as a section header (did you mean \"[%s]\"?)",
                 printable(name).c_str(), printable(meant).c_str());
}

const source_line *broken_header_behind_repeat(const source_file &file, std::string_view section,
                                               std::string_view key) noexcept
{
    bool first_seen = false;
    const source_line *behind = nullptr; // since the last header
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &line = file.lines[i];
        if (line.parsed.kind == line_kind::section) {
            // A proper header ends the reach of any broken one before it.
            behind = nullptr;
        } else if (line.parsed.kind == line_kind::entry) {
            // Tested before the key comparison, so the second entry can itself be the broken
            // header, while the key's first entry cannot: first_seen is still false there.
            if (first_seen && is_broken_header(line.parsed)) {
                behind = &line;
            }
            if (line.section == section && line.parsed.name == key) {
                if (first_seen) {
                    return behind;
                }
                first_seen = true;
            }
        }
    }
    return nullptr;
}
