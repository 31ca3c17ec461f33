// SPDX-License-Identifier: MIT
#include "edit.h"

#include "file_syntax.h"
#include "source_lines.h"
#include "syntax.h"
#include "text_view.h"

namespace {

using namespace std::string_view_literals;
using brelparser::is_blank;
using brelparser::is_comment_mark;
using brelparser::line_kind;
using brelparser::parse_line;
using brelparser::parsed_line;

constexpr std::size_t none = SIZE_MAX;
constexpr std::string_view byte_order_mark_bytes = "\xEF\xBB\xBF";

// Whether line, as the grammar read it, is key = value (quotes unescaped).
// scratch holds the unescaped text.
bool reads_as(const parsed_line &line, std::string_view key, std::string_view value,
              byte_buffer &scratch) noexcept
{
    if (line.kind != line_kind::entry || line.name != key || !line.has_value) {
        return false;
    }
    if (!line.quoted) {
        return line.value == value;
    }
    char *out = scratch.resize(line.value.size());
    if (out == nullptr) {
        return false;
    }
    std::memcpy(out, line.value.data(), line.value.size());
    return std::string_view(out, brelparser::unescape(std::string_view(out, line.value.size()), out)) ==
           value;
}

void append_quoted(byte_buffer &out, std::string_view value) noexcept
{
    out.append('"');
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out.append('\\');
        }
        out.append(c);
    }
    out.append('"');
}

// The new entry line for key = value, into out; quoted says how the value
// is written.
void append_entry(byte_buffer &out, std::string_view key, std::string_view value, bool quoted) noexcept
{
    out.append(key);
    if (value.empty() && !quoted) {
        out.append(" ="sv);
        return;
    }
    out.append(" = "sv);
    if (quoted) {
        append_quoted(out, value);
    } else {
        out.append(value);
    }
}

// Whether the value reads back unquoted, as the grammar reads "k = VALUE".
bool plain_reads_back(std::string_view value, byte_buffer &line, byte_buffer &scratch) noexcept
{
    line.clear();
    append_entry(line, "k"sv, value, false);
    const parsed_line parsed = parse_line(line.view());
    return !line.failed() && !parsed.quoted && reads_as(parsed, "k"sv, value, scratch);
}

// line with its value's text replaced by value (written quoted or not),
// into out: key spelling, indentation, the blanks around '=' and an inline
// comment stay.
void replace_value(byte_buffer &out, const source_line &line, std::string_view value,
                   bool quoted) noexcept
{
    const std::string_view text = line.text;
    const parsed_line &p = line.parsed;
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view prefix;
    if (!p.has_value) {
        from = to = static_cast<std::size_t>(p.name.data() + p.name.size() - text.data());
        prefix = value.empty() && !quoted ? " ="sv : " = "sv;
    } else {
        from = static_cast<std::size_t>(p.value.data() - text.data());
        to = from + p.value.size();
        if (p.quoted) {
            --from;
            ++to;
        } else if (from == to && from > 0 && !is_blank(text[from - 1])) {
            prefix = " "sv; // "k =" becomes "k = v", not "k =v"
        }
    }
    const bool written = quoted || !value.empty();
    out.clear();
    out.append(slice(text, 0, from));
    out.append(prefix);
    if (quoted) {
        append_quoted(out, value);
    } else {
        out.append(value);
    }
    // A comment mark right after the old value (after an empty one, or
    // after a closing quote) would join a new value written plain.
    if (written && !quoted && to < text.size() && is_comment_mark(text[to])) {
        out.append(' ');
    }
    out.append(slice(text, to));
}

void append_header(byte_buffer &out, std::string_view section) noexcept
{
    out.append('[');
    out.append(section);
    out.append(']');
}

struct line_plan {
    const change *set = nullptr; // the value of this line changes
    bool removed = false;
};

// Where a new key of section goes: after line index (none: the section has
// no stretch; at_start: first in the file).
constexpr std::size_t at_start = SIZE_MAX - 1;
// A change that rewrites or removes a line of its own.
constexpr std::size_t on_line = SIZE_MAX - 2;

std::size_t insertion_point(const source_file &file, std::string_view section) noexcept
{
    // The lines before any header are a stretch of section "".
    std::size_t anchor = section.empty() ? at_start : none;
    std::size_t last_entry = none;
    bool inside = section.empty();
    for (std::size_t i = 0; i < file.count; ++i) {
        const parsed_line &p = file.lines[i].parsed;
        if (p.kind == line_kind::section) {
            inside = p.name == section;
            if (inside) {
                anchor = i;
                last_entry = none;
            }
        } else if (p.kind == line_kind::entry && inside) {
            last_entry = i;
        }
    }
    return last_entry != none ? last_entry : anchor;
}

std::size_t find_entry(const source_file &file, std::string_view section, std::string_view key) noexcept
{
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &l = file.lines[i];
        if (l.parsed.kind == line_kind::entry && l.section == section && l.parsed.name == key) {
            return i;
        }
    }
    return none;
}

// Writes lines to out, keeping track of whether the last one still needs
// its line end and whether it was empty.
class line_writer {
public:
    line_writer(byte_buffer &out, std::string_view line_end) noexcept
        : out_(out), line_end_(line_end)
    {
    }

    void original(const source_line &l, std::string_view text) noexcept
    {
        close();
        out_.append(text);
        out_.append(l.line_end);
        open_ = !ends_with(l.line_end, '\n');
        // A lone CR at the end of the file is a line end that ends no line
        // once another follows: close() makes it a CR LF.
        empty_ = text.find_first_not_of(" \t") == std::string_view::npos;
        any_ = true;
    }

    void added(std::string_view text) noexcept
    {
        close();
        out_.append(text);
        out_.append(line_end_);
        empty_ = text.empty();
        any_ = true;
    }

    // One blank line before what follows, unless the text is empty or ends
    // with one.
    void blank_line() noexcept
    {
        if (any_ && !empty_) {
            added("");
        }
    }

private:
    void close() noexcept
    {
        if (open_) {
            out_.append(ends_with(out_.view(), '\r') ? "\n"sv : line_end_);
            open_ = false;
        }
    }

    byte_buffer &out_;
    std::string_view line_end_;
    bool open_ = false;
    bool empty_ = false;
    bool any_ = false;
};

edit_result refuse(const change &c, const char *what, const char *reason) noexcept
{
    return {edit_status::unwritable, &c, what, reason};
}

} // namespace

change named_change(const char *section, const char *key, const char *value, bool remove,
                    unsigned long line) noexcept
{
    return {section, key, value, remove, line};
}

bool names_section(const change *changes, std::size_t count, std::string_view section) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        if (changes[i].section == section) {
            return true;
        }
    }
    return false;
}

const char *const file_would_begin_with_a_mark = "the file would begin with a byte-order mark";

edit_result check_writable(const change &c) noexcept
{
    if (const char *why = section_fault(c.section)) {
        return refuse(c, "section", why);
    }
    if (const char *why = key_fault(c.key)) {
        return refuse(c, "key", why);
    }
    if (const char *why = c.remove ? nullptr : value_fault(c.value)) {
        return refuse(c, "value", why);
    }
    // What the checks above allow must read back as itself.
    byte_buffer line;
    byte_buffer scratch;
    append_header(line, c.section);
    const parsed_line header = parse_line(line.view());
    if (line.failed()) {
        return {edit_status::out_of_memory, &c};
    }
    if (header.kind != line_kind::section || header.name != c.section) {
        return refuse(c, "section", "it does not read back as itself");
    }
    line.clear();
    append_entry(line, c.key, "x"sv, false);
    const parsed_line entry = parse_line(line.view());
    if (line.failed()) {
        return {edit_status::out_of_memory, &c};
    }
    if (!reads_as(entry, c.key, "x"sv, scratch)) {
        return refuse(c, "key", "it does not read back as itself");
    }
    return {};
}

edit_result edit_text(std::string_view text, const change *changes, std::size_t count,
                      byte_buffer &out, const config_t *read_by) noexcept
{
    out.clear();
    source_file file;
    if (!read_source_lines(text, file)) {
        return {edit_status::out_of_memory};
    }
    malloc_ptr<line_plan[]> plan;
    std::size_t plan_capacity = 0;
    if (!reserve(plan, plan_capacity, file.count + 1)) {
        return {edit_status::out_of_memory};
    }
    for (std::size_t i = 0; i < file.count; ++i) {
        plan[i] = {};
    }
    // Where each change lands: a line (set or removed), after a line, or in
    // a new section at the end.
    malloc_ptr<std::size_t[]> after;
    std::size_t after_capacity = 0;
    if (!reserve(after, after_capacity, count + 1)) {
        return {edit_status::out_of_memory};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const change &c = changes[i];
        after[i] = on_line;
        const std::size_t at = find_entry(file, c.section, c.key);
        if (c.remove) {
            if (at == none) {
                return {edit_status::no_such_line, &c};
            }
            plan[at].removed = true;
        } else if (at != none) {
            plan[at].set = &c;
        } else if ((after[i] = insertion_point(file, c.section)) == none) {
            // A new section, after the lines: its place is numbered by the
            // first change that names it.
            std::size_t first = 0;
            while (changes[first].section != c.section) {
                ++first;
            }
            after[i] = file.count + first;
        }
    }
    byte_buffer line;
    byte_buffer scratch;
    // The new text of the line for key = value (a new one indented so);
    // false when it cannot be made to read back so.
    const auto make_line = [&](const source_line *old, const change &c,
                               std::string_view indent = {}) noexcept {
        const char *stored = nullptr;
        const bool keep_quotes =
            old != nullptr && old->parsed.quoted &&
            (read_by == nullptr ||
             (config_getstr(read_by, c.section.data(), c.key.data(), &stored) == 1 &&
              reads_as(old->parsed, c.key, stored, scratch)));
        for (const bool quoted : {keep_quotes, !keep_quotes}) {
            if (!quoted && !plain_reads_back(c.value, line, scratch)) {
                continue;
            }
            line.clear();
            if (old != nullptr) {
                replace_value(line, *old, c.value, quoted);
            } else {
                line.append(indent);
                append_entry(line, c.key, c.value, quoted);
            }
            if (reads_as(parse_line(line.view()), c.key, c.value, scratch)) {
                return true;
            }
        }
        return false;
    };
    line_writer writer(out, file.line_end);
    const auto add_after = [&](std::size_t anchor) noexcept {
        // Indented as the entry it follows, as the section's keys are.
        std::string_view indent;
        if (anchor < file.count && file.lines[anchor].parsed.kind == line_kind::entry) {
            indent = file.lines[anchor].text;
            std::size_t blanks = 0;
            while (is_blank(indent[blanks])) { // an entry holds a name after them
                ++blanks;
            }
            indent = slice(indent, 0, blanks);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (after[i] == anchor) {
                if (!make_line(nullptr, changes[i], indent)) {
                    return &changes[i];
                }
                writer.added(line.view());
            }
        }
        return static_cast<const change *>(nullptr);
    };
    const char *const cannot = "the line cannot be written to read back as it should";
    out.append(file.byte_order_mark);
    if (const change *bad = add_after(at_start)) {
        return refuse(*bad, "value", cannot);
    }
    for (std::size_t i = 0; i < file.count; ++i) {
        const source_line &l = file.lines[i];
        if (plan[i].set != nullptr) {
            if (!make_line(&l, *plan[i].set)) {
                return refuse(*plan[i].set, "value", cannot);
            }
            writer.original(l, line.view());
        } else if (!plan[i].removed) {
            writer.original(l, l.text);
        }
        // After a removed line too: a new key's place may be the line of
        // one that goes.
        if (const change *bad = add_after(i)) {
            return refuse(*bad, "value", cannot);
        }
    }
    // New sections, each once, in the order the changes first name them.
    for (std::size_t i = 0; i < count; ++i) {
        if (after[i] != file.count + i) {
            continue;
        }
        writer.blank_line();
        line.clear();
        append_header(line, changes[i].section);
        writer.added(line.view());
        if (const change *bad = add_after(file.count + i)) {
            return refuse(*bad, "value", cannot);
        }
    }
    if (out.failed() || line.failed() || scratch.failed()) {
        return {edit_status::out_of_memory};
    }
    // A key that starts with the mark's bytes, now first in a file without
    // one, would lose them to the load.
    if (file.byte_order_mark.empty() && starts_with(out.view(), byte_order_mark_bytes)) {
        return refuse(changes[0], "key", file_would_begin_with_a_mark);
    }
    return {};
}
