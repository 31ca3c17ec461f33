// SPDX-License-Identifier: MIT
#include "schema.h"

#include "diagnose.h"
#include "exit_status.h"
#include "load_operand.h"
#include "message.h"
#include "pattern.h"
#include "program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using std::string_view;

// ENOMEM is passed outright, so the message does not hang on what errno holds after a failed
// allocation.
int schema_out_of_memory(const char *shown) noexcept
{
    say_errno(shown, ENOMEM);
    return exit_status::not_loaded;
}

// "PROGRAM: SCHEMA:LINE: key "K": " for what is wrong with a key's line.
void at_key(const schema &rules, const listed_name &key) noexcept
{
    // A line of 0 means that none is known, so the place is then the schema's name alone.
    if (key.line != 0) {
        std::fprintf(stderr, "%s: %s:%lu: key ", program, rules.shown, key.line);
    } else {
        std::fprintf(stderr, "%s: %s: key ", program, rules.shown);
    }
    write_quoted(stderr, key.key);
    std::fputs(": ", stderr);
}

// The message is cut at its "%s" rather than used as a format, since error.near is a view with no
// NUL to end it. For "a %s b", near is 2: "a " goes out, then the quoted part, then the 6 - 2 - 2
// = 2 bytes from offset 4. error.what must not be null here; load_schema deals with that case
// first.
int bad_type(const schema &rules, const listed_name &key, const datatype_error &error) noexcept
{
    at_key(rules, key);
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

// Copies the key's default into the schema's defaults, NUL-terminated:
// true, else false when memory ran out.
bool keep_default(schema &rules, schema_key &key, std::string_view text) noexcept
{
    // An offset is kept, not a pointer, since the buffer may move as later defaults are added.
    // After "auto" at 0, which takes five bytes with its NUL, the next default is at 5.
    key.default_at = rules.defaults.view().size();
    rules.defaults.append(text);
    rules.defaults.append('\0');
    return !rules.defaults.failed();
}

} // namespace

schema::schema() noexcept = default;
schema::~schema() = default;

int load_schema(const char *path, schema &out) noexcept
{
    // shown points into shown_name's text, so the name must be stored in the schema first and stay
    // there unchanged.
    out.shown_name = printable(path);
    out.shown = out.shown_name.c_str();
    // Cleared so that explain_load_failure is not given an errno left over from an earlier call.
    errno = 0;
    out.handle.reset(config_open(path));
    if (!out.handle) {
        explain_load_failure(path, out.shown, errno);
        return exit_status::usage;
    }
    switch (list_names(path, out.shown, out.handle.get(), true, out.names)) {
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
    // Room for all the keys is taken at once, so the references and pointers to keys made in the
    // loop stay valid.
    if (!reserve(out.keys, key_capacity, count)) {
        return schema_out_of_memory(out.shown);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const listed_name &name = out.names.names[i];
        datatype_error error;
        datatype_line line;
        schema_key &key = out.keys[i];
        if (!parse_datatype(name.value, out.types, line, error)) {
            // A null what is the parser's sign for lack of memory; it must be caught before
            // bad_type, which reads the text.
            if (error.what == nullptr) {
                return schema_out_of_memory(out.shown);
            }
            return bad_type(out, name, error);
        }
        // The key points into out.names, whose array must therefore not move from here on.
        // default_at starts as no_default and must be set before keep_default, which overwrites
        // it.
        key = {&name, line.root, line.required, no_default};
        if (line.has_default) {
            if (!keep_default(out, key, line.default_text)) {
                return schema_out_of_memory(out.shown);
            }
            // The default is judged from its copy, since datatype_accepts needs a NUL-terminated
            // string and the parsed default is only a view. The pointer is used before the next
            // append could move the buffer.
            const char *value = default_of(out, key);
            if (!datatype_accepts(out.types, key.type, value)) {
                at_key(out, name);
                std::fputs("default ", stderr);
                // Section and key are left empty because named is false: at_key has already named
                // the key, and only the value and its type are written.
                write_verdict(stderr, out, {verdict::not_of_type, nullptr, &key, "", "", value}, false);
                std::putc('\n', stderr);
                return exit_status::usage;
            }
        }
        // Names are sorted by section: a new one starts a run.
        if (i == 0 || std::strcmp(name.section, out.names.names[i - 1].section) != 0) {
            if (!reserve(out.sections, section_capacity, out.section_count + 1)) {
                return schema_out_of_memory(out.shown);
            }
            // The run starts with a count of 0 because the line after this block counts the
            // current key as well. With keys 0 and 1 in "lan" and key 2 in "wan", the runs are
            // {first 0, count 2} and {first 2, count 1}.
            out.sections[out.section_count++] = {name.section,
                                                 std::strchr(name.section, '*') != nullptr, i, 0};
        }
        ++out.sections[out.section_count - 1].key_count;
    }
    return 0;
}

// A pattern that matches is only remembered, while an exact name returns at once, so "vlan1" wins
// over "vlan*" even when the pattern comes first. Among patterns, the first in rules.sections is
// kept.
const schema_section *section_for(const schema &rules, const char *name) noexcept
{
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

// The conversions' results are not checked, which relies on value having passed the type. An or()
// type falls to the default case, so "0022" stays as written there. The result may point into out,
// to value or to a literal, so it must not be freed or outlive the first two.
const char *typed_text(const schema &rules, const schema_key &key, const char *value,
                       typed_room &out) noexcept
{
    int32_t number = 0;
    float real = 0;
    switch (rules.types.nodes[key.type].kind) {
    case CONFIG_TYPE_INT:
    case CONFIG_TYPE_UINT:
    case CONFIG_TYPE_RANGE:
    case CONFIG_TYPE_PORT:
        strict_int(value, number);
        std::snprintf(out.text, sizeof out.text, "%ld", static_cast<long>(number));
        return out.text;
    case CONFIG_TYPE_FLOAT:
        strict_float(value, real);
        float_text(real, out.text);
        return out.text;
    case CONFIG_TYPE_BOOL:
        return type_truth(value) == 1 ? "1" : "0";
    default:
        return value;
    }
}

// Each test needs the one before it: the key is sought only in a known section, the type only for
// a known key. The governing section alone counts: a key that "vlan1" lacks is unknown there even
// if a matching "vlan*" has it.
judgement judge_entry(const schema &rules, const char *section, const char *key,
                      const char *value) noexcept
{
    judgement j{verdict::passes, section_for(rules, section), nullptr, section, key, value};
    if (j.section == nullptr) {
        j.said = verdict::unknown_section;
    } else if (j.key = key_for(rules, *j.section, key); j.key == nullptr) {
        j.said = verdict::unknown_key;
    } else if (value != nullptr && !datatype_accepts(rules.types, j.key->type, value)) {
        j.said = verdict::not_of_type;
    }
    return j;
}

// The last arm takes passes too, so the answer has meaning only for a finding.
const char *verdict_rule(verdict said) noexcept
{
    return said == verdict::not_of_type                                   ? "type"
           : said == verdict::missing || said == verdict::section_missing ? "required"
           : said == verdict::unknown_key                                 ? "unknown-key"
                                                                          : "unknown-section";
}

void write_verdict(std::FILE *out, const schema &rules, const judgement &j, bool named) noexcept
{
    const verdict said = j.said;
    if (said == verdict::unknown_key || (said == verdict::not_of_type && named)) {
        std::fputs("key ", out);
        write_quoted(out, j.file_key);
        std::fputs(" in ", out);
    }
    if (said != verdict::not_of_type || named) {
        std::fputs("section ", out);
        write_quoted(out, j.file_section);
    }
    if (said == verdict::missing || said == verdict::section_missing) {
        // " is missing" after the section for a section, after the key for
        // a key: the tool's one copy of each text.
        const char *const missing = " is missing";
        const bool key = said == verdict::missing;
        std::fputs(key ? "" : missing, out);
        std::fputs(": required key ", out);
        write_quoted(out, j.key->name->key);
        std::fputs(key ? missing : "", out);
    } else if (said != verdict::not_of_type) {
        std::fputs(" is not in the schema", out);
    } else {
        std::fputs(named ? ": \"" : "\"", out);
        // The temporary printable lives until the end of this statement, which is as long as its
        // text is needed.
        std::fputs(printable(j.value).c_str(), out);
        std::fputs("\" is not ", out);
        describe_datatype(out, rules.types, j.key->type);
    }
}

void end_finding(std::FILE *out, const schema &rules, const judgement &j) noexcept
{
    // Unknown sections and unknown keys have no schema key to point at, so they end with the
    // schema's name alone.
    const listed_name *where = j.key != nullptr ? j.key->name : nullptr;
    if (where != nullptr && where->line != 0) {
        std::fprintf(out, " (%s:%lu)\n", rules.shown, where->line);
    } else {
        std::fprintf(out, " (%s)\n", rules.shown);
    }
}

void say_finding(const schema &rules, const judgement &j, const finding_place &place) noexcept
{
    // The shorter format leaves the line argument unused, which printf allows.
    std::fprintf(stderr, place.line != 0 ? "%s:%lu: " : "%s: ", place.shown, place.line);
    write_verdict(stderr, rules, j, true);
    end_finding(stderr, rules, j);
}

void schema_sink::found(const judgement &, unsigned long) noexcept {}

namespace {

// A file's header lines by name, then line: a section's first header is
// found in O(log n), as a file of 100 000 sections needs.
struct header_index {
    // These point into the source file's lines, which must outlive the index.
    malloc_ptr<const source_line *[]> lines;
    std::size_t count = 0;
};

// qsort hands over pointers to the elements, which are pointers themselves. It need not keep equal
// elements in order, so the line number breaks ties and puts a section's first header first.
// Comparing rather than subtracting the unsigned numbers avoids wraparound: 12 against 5 gives 1 -
// 0 = 1.
int by_name_then_number(const void *a, const void *b) noexcept
{
    const auto *x = *static_cast<const source_line *const *>(a);
    const auto *y = *static_cast<const source_line *const *>(b);
    if (const int c = x->parsed.name.compare(y->parsed.name); c != 0) {
        return c;
    }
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
    // run.begin is read, so the run must hold at least one entry.
    if (run.begin->line == 0) {
        return 0; // the parser in use tells no lines: the file's own may differ
    }
    const string_view name = run.begin->section;
    std::size_t low = 0;
    std::size_t high = headers.count;
    // Finds the lowest index whose name is not less than the section's, hence its first header.
    // For "lan" in a, lan, lan, wan: mid 2 sets high to 2, mid 1 sets it to 1, mid 0 sets low to
    // 1, and the search stops at 1.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (headers.lines[mid]->parsed.name < name) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // low equals the count when every header sorts before the name, so it is tested before the
    // read.
    if (low < headers.count && headers.lines[low]->parsed.name == name) {
        return headers.lines[low]->number;
    }
    return run.begin->line;
}

} // namespace

void judge_run(const schema &rules, const schema_section &governing, section_run run,
               const char *section, unsigned long line, schema_sink &sink) noexcept
{
    for (const listed_name *e = run.begin; e != run.end; ++e) {
        // judge_entry looks the section up again by name, so section must be the name that
        // governing was found for.
        const judgement j = judge_entry(rules, section, e->key, e->value);
        if (j.said != verdict::passes) {
            sink.found(j, e->line);
        }
    }
    for (std::size_t k = governing.first_key; k < governing.first_key + governing.key_count; ++k) {
        const schema_key &key = rules.keys[k];
        const char *name = key.name->key;
        bool present = false;
        for (const listed_name *e = run.begin; e != run.end && !present; ++e) {
            present = std::strcmp(e->key, name) == 0;
        }
        if (key.required && !present) {
            // Without entries the section itself is missing: one finding.
            const bool absent = run.begin == run.end;
            sink.found({absent ? verdict::section_missing : verdict::missing, &governing, &key,
                        section, name, nullptr},
                       line);
            // Any further required key would only report the same missing section again.
            if (absent) {
                return;
            }
        }
    }
}

bool walk_file(const schema &rules, const listing &file, const source_file &source,
               schema_sink &sink) noexcept
{
    header_index headers;
    // The only failure comes before the first finding, so false means that sink was handed
    // nothing.
    if (!index_headers(source, headers)) {
        return false;
    }
    const section_run all = whole(file);
    for (const listed_name *at = all.begin; at != all.end;) {
        const section_run run = run_at(at, all.end);
        // Moved on before anything else, since the continue below would otherwise repeat the same
        // run forever.
        at = run.end;
        const char *section = run.begin->section;
        const schema_section *governing = section_for(rules, section);
        if (governing == nullptr) {
            // One finding stands for the whole section; judging its entries would give the same
            // verdict for each.
            sink.found({verdict::unknown_section, nullptr, nullptr, section, nullptr, nullptr},
                       section_line(headers, run));
            continue;
        }
        judge_run(rules, *governing, run, section, section_line(headers, run), sink);
    }
    // A section that the file lacks lacks its required keys too; a pattern
    // asks for none.
    for (std::size_t i = 0; i < rules.section_count; ++i) {
        const schema_section &s = rules.sections[i];
        const section_run absent = find_section_run(file, s.name);
        if (!s.pattern && absent.begin == absent.end) {
            judge_run(rules, s, absent, s.name, 0, sink);
        }
    }
    return true;
}
