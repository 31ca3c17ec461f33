#include "edit_sections.h"

#include "source_lines.h"
#include "syntax.h"
#include "text_view.h"

namespace {

using brelparser::line_kind;

bool is_blank_line(const source_line &l) noexcept
{
    return l.text.find_first_not_of(" \t") == std::string_view::npos;
}

// Whether section has a header in file, or with entries too an entry.
bool has_section(const source_file &file, std::string_view section, bool entries) noexcept
{
    for (std::size_t i = 0; i < file.count; ++i) {
        const line_kind kind = file.lines[i].parsed.kind;
        if ((kind == line_kind::section || (entries && kind != line_kind::blank)) &&
            file.lines[i].section == section) {
            return true;
        }
    }
    return false;
}

} // namespace

edit_result edit_sections(std::string_view text, const change *changes, std::size_t count,
                          bool rename, byte_buffer &out) noexcept
{
    out.clear();
    source_file file;
    if (!read_source_lines(text, file)) {
        return {edit_status::out_of_memory};
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!has_section(file, changes[i].section, !rename)) {
            return {edit_status::no_such_section, &changes[i]};
        }
    }
    if (rename && has_section(file, changes[0].key, true)) {
        return {edit_status::section_exists, changes};
    }
    // A comment block right above a header, with a blank line above it, is
    // in the header's stretch: its lines take the header's section.
    for (std::size_t i = 0; i < file.count; ++i) {
        std::size_t top = i;
        while (top > 0 && file.lines[top - 1].parsed.kind == line_kind::blank &&
               !is_blank_line(file.lines[top - 1])) {
            --top;
        }
        if (file.lines[i].parsed.kind == line_kind::section && top < i && top > 0 &&
            is_blank_line(file.lines[top - 1])) {
            for (std::size_t j = top; j < i; ++j) {
                file.lines[j].section = file.lines[i].section;
            }
        }
    }
    out.append(file.byte_order_mark);
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &l = file.lines[i];
        std::string_view rest = l.text;
        if (names_section(changes, count, l.section)) {
            if (!rename) {
                if (!l.section.empty() || l.parsed.kind != line_kind::blank) {
                    continue;
                }
            } else if (l.parsed.kind == line_kind::section) {
                // The name's own bytes only: brackets, blanks and a comment stay.
                const std::string_view name = l.parsed.name;
                const auto from = static_cast<std::size_t>(name.data() - l.text.data());
                out.append(slice(l.text, 0, from));
                out.append(changes[0].key);
                rest = slice(l.text, from + name.size());
            }
        }
        out.append(rest);
        out.append(l.line_end);
    }
    return out.failed() ? edit_result{edit_status::out_of_memory} : edit_result{};
}
