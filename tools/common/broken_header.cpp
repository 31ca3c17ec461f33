#include "broken_header.h"

#include "printable.h"
#include "text_view.h"

using brelparser::line_kind;

bool is_broken_header(const brelparser::parsed_line &line) noexcept
{
    return !line.has_value && ends_with(line.name, ']') &&
           line.name.find('[') == std::string_view::npos;
}

void write_broken_header(std::FILE *out, std::string_view name) noexcept
{
    const std::string_view meant = brelparser::trim(slice(name, 0, name.size() - 1));
    std::fprintf(out, "line reads as key \"%s\", not as a section header (did you mean \"[%s]\"?)",
                 printable(name).c_str(), printable(meant).c_str());
}

const source_line *broken_header_behind_repeat(const source_file &file, std::string_view section,
                                               std::string_view key) noexcept
{
    std::size_t first = file.count;
    std::size_t second = file.count;
    for (std::size_t i = 0; i < file.count && second == file.count; ++i) {
        const source_line &line = file.lines[i];
        if (line.parsed.kind == line_kind::entry && line.section == section &&
            line.parsed.name == key) {
            if (first == file.count) {
                first = i;
            } else {
                second = i;
            }
        }
    }
    for (std::size_t i = second; i < file.count && i > first; --i) {
        const source_line &line = file.lines[i];
        if (line.parsed.kind == line_kind::section) {
            break;
        }
        if (is_broken_header(line.parsed)) {
            return &line;
        }
    }
    return nullptr;
}
