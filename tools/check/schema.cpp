/*
 * Loads a schema, whose values are the types of its keys, and checks a file's names and values
 * against it. load_schema must succeed first: it parses the types into one shared pool and groups
 * the keys into sections, each a contiguous range of the key array. check_schema then walks the
 * file section by section, and afterwards the schema's sections, to catch those the file lacks.
 * Findings about the file go to the report, while faults in the schema go to stderr and come back
 * as an exit status.
 */
#include "schema.h"

#include "diagnose.h"
#include "exit_status.h"
#include "load_operand.h"
#include "program.h"
#include "message.h"
#include "pattern.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using std::string_view;

int out_of_memory(const char *shown) noexcept
{
    say_errno(shown, ENOMEM);
    return exit_status::not_loaded;
}

void where(const schema &rules, unsigned long line) noexcept
{
    if (line != 0) {
        std::fprintf(stderr, "%s: %s:%lu: ", program, rules.shown, line);
    } else {
        std::fprintf(stderr, "%s: %s: ", program, rules.shown);
    }
}

int bad_type(const schema &rules, const listed_name &key, const datatype_error &error) noexcept
{
    where(rules, key.line);
    std::fputs("key ", stderr);
    write_quoted(stderr, key.key);
    std::fputs(": ", stderr);
    // The message is split at "%s" by hand, since near is a view that need not end in a null and
    // has to be quoted. For "bad %s here", near is 4: four bytes go out, then the quoted part,
    // then the 5 bytes from offset 6. error.what must not be null here; load_schema handles that
    // case before calling.
    const std::string_view what = error.what;
    const std::size_t near = what.find("%s");
    if (near == std::string_view::npos) {
        std::fwrite(what.data(), 1, what.size(), stderr);
    } else {
        std::fwrite(what.data(), 1, near, stderr);
        write_quoted(stderr, error.near);
        std::fwrite(what.data() + near + 2, 1, what.size() - near - 2, stderr);
    }
    std::putc('\n', stderr);
    return exit_status::usage;
}

// The schema section that governs a file's section, or null.
const schema_section *section_for(const schema &rules, const char *name) noexcept
{
    // An exact name wins wherever it stands, so the first matching pattern is only remembered
    // while the scan goes on. Among several matching patterns the earliest in rules.sections
    // governs.
    const schema_section *pattern = nullptr;
    for (std::size_t i = 0; i < rules.section_count; ++i) {
        const schema_section &s = rules.sections[i];
        if (!s.pattern && std::strcmp(s.name, name) == 0) {
            return &s;
        }
        if (s.pattern && pattern == nullptr && matches_pattern(s.name, name)) {
            pattern = &s;
        }
    }
    return pattern;
}

const schema_key *key_for(const schema &rules, const schema_section &section,
                          const char *name) noexcept
{
    for (std::size_t i = section.first_key; i < section.first_key + section.key_count; ++i) {
        if (std::strcmp(rules.keys[i].name->key, name) == 0) {
            return &rules.keys[i];
        }
    }
    return nullptr;
}

bool run_has(section_run run, const char *key) noexcept
{
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        if (std::strcmp(at->key, key) == 0) {
            return true;
        }
    }
    return false;
}

// The file's header lines by name, then line: a section's first header is
// found in O(log n), as a file of 100 000 sections needs.
struct header_index {
    // Points into the source_file's lines, which must stay in place while the index is used.
    malloc_ptr<const source_line *[]> lines;
    std::size_t count = 0;
};

int by_name_then_number(const void *a, const void *b) noexcept
{
    const auto *x = *static_cast<const source_line *const *>(a);
    const auto *y = *static_cast<const source_line *const *>(b);
    if (const int c = x->parsed.name.compare(y->parsed.name); c != 0) {
        return c;
    }
    // qsort is not stable, so the line number breaks ties: section_line relies on the earliest
    // header of a name coming first. Comparing instead of subtracting keeps the sign right for any
    // two unsigned longs.
    return (x->number > y->number) - (x->number < y->number);
}

bool index_headers(const source_file &source, header_index &out) noexcept
{
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < source.count; ++i) {
        if (source.lines[i].parsed.kind == brelparser::line_kind::section) {
            if (!reserve(out.lines, capacity, out.count + 1)) {
                return false;
            }
            out.lines[out.count++] = &source.lines[i];
        }
    }
    if (out.count != 0) { // qsort's array may not be null
        std::qsort(out.lines.get(), out.count, sizeof out.lines[0], by_name_then_number);
    }
    return true;
}

// The line that a section's findings point at: its first header, else
// (the section "" has none) its first entry's.
unsigned long section_line(const header_index &headers, section_run run) noexcept
{
    if (run.begin->line == 0) {
        return 0; // the parser in use tells no lines: the file's own may differ
    }
    const string_view name = run.begin->section;
    // Finds the first header whose name is not below the wanted one. With headers a, b, b, c and
    // the name b, high goes 4, 2, 1, then low becomes 1: the first b, not just one of them.
    std::size_t low = 0;
    std::size_t high = headers.count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (headers.lines[mid]->parsed.name < name) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // low equals headers.count when all header names sort below this one, so the bound is tested
    // before the element is read.
    if (low < headers.count && headers.lines[low]->parsed.name == name) {
        return headers.lines[low]->number;
    }
    return run.begin->line;
}

void missing(check_report &report, const schema &rules, unsigned long line, const char *section,
             const schema_key &key) noexcept
{
    report.begin_violation(line);
    std::FILE *out = report.out();
    std::fputs("section ", out);
    write_quoted(out, section);
    std::fputs(": required key ", out);
    write_quoted(out, key.name->key);
    std::fputs(" is missing", out);
    report.end_violation(rules.shown, key.name->line);
}

// The run must not be empty, as its first name supplies the section. One schema section governs
// the whole run: where an exact section is chosen, keys that only a matching pattern lists count
// as unknown.
void check_run(const schema &rules, section_run run, const header_index &headers,
               check_report &report) noexcept
{
    std::FILE *out = report.out();
    const char *section = run.begin->section;
    const schema_section *governing = section_for(rules, section);
    if (governing == nullptr) {
        if (report.begin_warning(rule::unknown_section, section_line(headers, run))) {
            std::fputs("section ", out);
            write_quoted(out, section);
            std::fputs(" is not in the schema", out);
            report.end_warning(rule::unknown_section);
        }
        // The keys of an unknown section are not judged, so it yields one warning at most.
        return;
    }
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        const schema_key *key = key_for(rules, *governing, at->key);
        if (key == nullptr) {
            if (report.begin_warning(rule::unknown_key, at->line)) {
                std::fputs("key ", out);
                write_quoted(out, at->key);
                std::fputs(" in section ", out);
                write_quoted(out, section);
                std::fputs(" is not in the schema", out);
                report.end_warning(rule::unknown_key);
            }
            // An unknown key is a warning and has no type to test, whereas a refused value is a
            // violation and fails the file even without strict.
            continue;
        }
        if (!datatype_accepts(rules.types, key->type, at->value)) {
            report.begin_violation(at->line);
            std::fputs("key ", out);
            write_quoted(out, at->key);
            std::fputs(" in section ", out);
            write_quoted(out, section);
            std::fputs(": ", out);
            write_quoted(out, at->value);
            std::fputs(" is not ", out);
            describe_datatype(out, rules.types, key->type);
            report.end_violation(rules.shown, key->name->line);
        }
    }
    // The loop above sees only keys that the file has, so required ones are looked up from the
    // schema's side. A key with a refused value still counts as present and is not reported as
    // missing too.
    for (std::size_t i = governing->first_key; i < governing->first_key + governing->key_count; ++i) {
        const schema_key &key = rules.keys[i];
        if (key.required && !run_has(run, key.name->key)) {
            missing(report, rules, section_line(headers, run), section, key);
        }
    }
}

} // namespace

int load_schema(const char *path, schema &out) noexcept
{
    out.shown_name = printable(path);
    // Points into shown_name, so it is set after that assignment, and shown_name must not change
    // while shown is in use.
    out.shown = out.shown_name.c_str();
    // Cleared so that an error left by an earlier call is not taken for the reason this open
    // failed.
    errno = 0;
    out.handle.reset(config_open(path));
    if (!out.handle) {
        explain_load_failure(stderr, program, path, out.shown, errno);
        return exit_status::usage;
    }
    // Running out of memory ends in not_loaded, a schema that cannot be used in usage; the type
    // errors below keep the same split.
    switch (list_names(path, out.shown, out.handle.get(), parser_has_diagnostics(), out.names)) {
    case listing_status::complete:
        break;
    case listing_status::out_of_memory:
        return exit_status::not_loaded;
    case listing_status::not_opened:
    case listing_status::disagrees:
    case listing_status::repeats:
        return exit_status::usage;
    }
    const std::size_t count = out.names.count;
    std::size_t key_capacity = 0;
    std::size_t section_capacity = 0;
    // Room for one key per name is made at once, so keys[i] belongs to names[i] and an index into
    // the sorted names also serves as a section's first_key.
    if (!reserve(out.keys, key_capacity, count)) {
        return out_of_memory(out.shown);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const listed_name &name = out.names.names[i];
        datatype_error error;
        schema_key &key = out.keys[i];
        // Borrowed from out.names, as are the section names below, so the listing has to live as
        // long as the rules.
        key.name = &name;
        if (!parse_datatype(name.value, out.types, key.type, key.required, error)) {
            // A null message means that memory ran out, not that the type is wrong, and bad_type
            // could not print it.
            if (error.what == nullptr) {
                return out_of_memory(out.shown);
            }
            return bad_type(out, name, error);
        }
        // Names are sorted by section: a new one starts a run.
        if (i == 0 || std::strcmp(name.section, out.names.names[i - 1].section) != 0) {
            if (!reserve(out.sections, section_capacity, out.section_count + 1)) {
                return out_of_memory(out.shown);
            }
            // A '*' anywhere in the name makes the section a pattern. The key count starts at 0
            // and grows below: names in sections a, a, b give a first key 0 with 2 keys, and b
            // first key 2 with 1.
            out.sections[out.section_count++] = {name.section,
                                                 std::strchr(name.section, '*') != nullptr, i, 0};
        }
        // The first name always opens a section, so there is a last one to count into.
        ++out.sections[out.section_count - 1].key_count;
    }
    return 0;
}

bool check_schema(const schema &rules, const listing &file, const source_file &source,
                  check_report &report) noexcept
{
    header_index headers;
    // Built once for all runs, and needed before the first, since check_run looks up header lines
    // in it.
    if (!index_headers(source, headers)) {
        return false;
    }
    const section_run all = whole(file);
    for (const listed_name *at = all.begin; at != all.end;) {
        const section_run run = run_at(at, all.end);
        check_run(rules, run, headers, report);
        at = run.end;
    }
    // A section that the file lacks lacks its required keys too; a pattern
    // asks for none.
    for (std::size_t i = 0; i < rules.section_count; ++i) {
        const schema_section &s = rules.sections[i];
        const section_run present = find_section_run(file, s.name);
        // A section that is present had its required keys checked by check_run already, under this
        // same entry because an exact name wins; going on here would report them twice.
        if (s.pattern || present.begin != present.end) {
            continue;
        }
        for (std::size_t k = s.first_key; k < s.first_key + s.key_count; ++k) {
            if (rules.keys[k].required) {
                missing(report, rules, 0, s.name, rules.keys[k]);
            }
        }
    }
    return true;
}
