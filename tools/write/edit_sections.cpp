// SPDX-License-Identifier: MIT
#include "edit_sections.h"

#include "source_lines.h"
#include "syntax.h"
#include "text_view.h"

namespace {

using brelparser::line_kind;

// Whether a line of lines holds a header of section or, with entries, an
// entry of it.
bool has_line(const source_line *l, const source_line *end, std::string_view section,
              bool entries) noexcept
{
    for (; l != end; ++l) {
        const line_kind kind = l->parsed.kind;
        if ((kind == line_kind::section || (entries && kind == line_kind::entry)) &&
            l->section == section) {
            return true;
        }
    }
    return false;
}

bool is_blank_line(const source_line &l) noexcept
{
    return l.parsed.kind == line_kind::blank && brelparser::trim(l.text).empty();
}

// The rhythm of the file, after the lines that go (gone): the blank lines
// that end a run of them stay where the line before it needs them to part
// it from what follows (a comment left above the next section would join
// that section's block), and none is left at the end.
void keep_rhythm(const source_line *lines, char *gone, std::size_t count) noexcept
{
    for (std::size_t from = 0, to = 0; from < count; from = ++to) {
        while (to < count && gone[to] != 0) {
            ++to;
        }
        if (from == to) {
            continue;
        }
        if (to == count) {
            while (from > 0 && is_blank_line(lines[from - 1])) {
                gone[--from] = 1;
            }
        } else if (from > 0 && !is_blank_line(lines[from - 1])) {
            for (std::size_t i = to; i > from && is_blank_line(lines[i - 1]); --i) {
                gone[i - 1] = 0;
            }
        }
    }
}

} // namespace

edit_result edit_sections(std::string_view text, const change *changes, std::size_t count,
                          bool rename, bool if_exists, byte_buffer &out) noexcept
{
    out.clear();
    source_file file;
    if (!read_source_lines(text, file)) {
        return {edit_status::out_of_memory};
    }
    source_line *const begin = file.lines.get();
    source_line *const end = begin + file.count;
    // The keys before the first header have no header to rename: a "[]"
    // further down names the same section, but not them.
    for (const change *c = changes; c != changes + count; ++c) {
        if ((!has_line(begin, end, c->section, !rename) && !(if_exists && !rename)) ||
            (rename && c->section.empty())) {
            return {edit_status::no_such_section, c};
        }
    }
    if (rename && has_line(begin, end, changes->key, true)) {
        return {edit_status::section_exists, changes};
    }
    // A comment block right above a header, with a blank line above it, is
    // in the header's stretch: its lines take the header's section.
    source_line *block = nullptr; // the first line after the last blank line
    for (source_line *l = begin; l != end; ++l) {
        if (l->parsed.kind != line_kind::blank) {
            const bool header = l->parsed.kind == line_kind::section;
            for (source_line *c = block; header && c != nullptr && c != l; ++c) {
                c->section = l->section;
            }
            block = nullptr;
        } else if (brelparser::trim(l->text).empty()) {
            block = l + 1;
        }
    }
    // The lines that go: every line of a stretch removed, but of section ""
    // only the entries (its comments and blank lines stay).
    byte_buffer flags;
    char *const gone = flags.resize(file.count);
    if (gone == nullptr) {
        return {edit_status::out_of_memory};
    }
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &l = begin[i];
        gone[i] = !rename && names_section(changes, count, l.section) &&
                  (!l.section.empty() || l.parsed.kind != line_kind::blank);
    }
    keep_rhythm(begin, gone, file.count);
    out.append(file.byte_order_mark);
    for (const source_line *l = begin; l != end; ++l) {
        // The line, or a header's text before the name, the new name and
        // the rest (brackets, blanks and a comment stay); then its end.
        std::string_view parts[] = {l->text, {}, {}, l->line_end};
        if (gone[l - begin] != 0) {
            continue;
        }
        if (rename && l->parsed.kind == line_kind::section &&
            names_section(changes, count, l->section)) {
            const std::string_view name = l->parsed.name;
            const auto from = static_cast<std::size_t>(name.data() - l->text.data());
            parts[0] = slice(l->text, 0, from);
            parts[1] = changes->key;
            parts[2] = slice(l->text, from + name.size());
        }
        for (const std::string_view part : parts) {
            out.append(part);
        }
    }
    return out.failed() ? edit_result{edit_status::out_of_memory} : edit_result{};
}
