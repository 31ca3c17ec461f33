// SPDX-License-Identifier: MIT
#include "schema_json.h"

#include "byte_buffer.h"
#include "json_writer.h"

namespace {

using brelparser::line_kind;
using std::string_view;

void write_type(std::FILE *out, const datatype_pool &pool, std::size_t at) noexcept
{
    const config_type &type = pool.nodes[at];
    json_print(out, "{\"kind\":%s", config_type_name(type.kind));
    if (type.kind == CONFIG_TYPE_RANGE || type.bounded) {
        json_print(out, ",\"min\":%d,\"max\":%d", static_cast<long long>(type.low),
                   static_cast<long long>(type.high));
    }
    // The words of one-of, or the alternatives of or().
    const bool words = type.kind == CONFIG_TYPE_ONE_OF;
    if (words || type.kind == CONFIG_TYPE_OR) {
        std::fputs(words ? ",\"words\":[" : ",\"types\":[", out);
        std::size_t from = 0;
        std::size_t alternative = type.first;
        string_view word;
        for (bool more = false; words ? next_word(type, from, word) : alternative != 0; more = true) {
            json_print(out, "%,", more);
            if (words) {
                json_text(out, word);
            } else {
                write_type(out, pool, alternative);
                alternative = pool.nodes[alternative].next;
            }
        }
        std::putc(']', out);
    }
    std::putc('}', out);
}

// The comment lines right above the first line of kind in section (a
// header) or of key in it (an entry), joined by line ends, each without its
// mark and a blank after it; null when there are none, or when they open
// the file: those are the file's own, as remove-section leaves them. false
// when memory ran out.
bool write_description(std::FILE *out, const source_file &source, line_kind kind,
                       string_view section, string_view key = {}) noexcept
{
    std::size_t block = 0; // the first of the comment lines before the line at
    for (std::size_t at = 0; at < source.count; ++at) {
        const source_line &line = source.lines[at];
        if (line.parsed.kind == line_kind::blank && !brelparser::trim(line.text).empty()) {
            continue; // a comment
        }
        if (line.parsed.kind == kind && line.section == section &&
            (kind == line_kind::section || line.parsed.name == key)) {
            if (block == 0 || block == at) {
                break;
            }
            byte_buffer text;
            for (std::size_t i = block; i < at; ++i) {
                string_view comment = brelparser::trim(source.lines[i].text);
                comment.remove_prefix(comment.size() > 1 && brelparser::is_blank(comment[1]) ? 2 : 1);
                text.append(i != block ? "\n" : "");
                text.append(comment);
            }
            json_text(out, text.view());
            return !text.failed();
        }
        block = at + 1;
    }
    std::fputs("null", out);
    return true;
}

} // namespace

void write_typed_json(std::FILE *out, const schema &rules, const schema_key &key,
                      const char *value) noexcept
{
    typed_room room;
    const char *const typed = typed_text(rules, key, value, room);
    switch (rules.types.nodes[key.type].kind) {
    case CONFIG_TYPE_BOOL:
        std::fputs(typed[0] == '1' ? "true" : "false", out);
        break;
    case CONFIG_TYPE_FLOAT:
        // "inf", "-inf", "nan", "-nan": the digits of any other float
        // start it, or follow its sign.
        if (typed[typed[0] == '-' ? 1 : 0] >= 'a') {
            json_text(out, typed);
            break;
        }
        [[fallthrough]];
    case CONFIG_TYPE_INT:
    case CONFIG_TYPE_UINT:
    case CONFIG_TYPE_RANGE:
    case CONFIG_TYPE_PORT:
        std::fputs(typed, out);
        break;
    default:
        json_text(out, typed);
        break;
    }
}

bool write_schema_json(std::FILE *out, const schema &rules, const source_file &source) noexcept
{
    bool written = true;
    std::fputs("{\"sections\":[", out);
    for (std::size_t s = 0; s < rules.section_count; ++s) {
        const schema_section &section = rules.sections[s];
        json_print(out, "%,{\"section\":%s,\"pattern\":%b,\"description\":", s != 0, section.name,
                   section.pattern);
        written = write_description(out, source, line_kind::section, section.name) && written;
        std::fputs(",\"keys\":[", out);
        for (std::size_t k = section.first_key; k < section.first_key + section.key_count; ++k) {
            const schema_key &key = rules.keys[k];
            json_print(out, "%,{\"key\":%s,\"type\":", k != section.first_key, key.name->key);
            write_type(out, rules.types, key.type);
            // What the type accepts, as a message words it after "is not".
            std::fputs(",\"accepts\":\"", out);
            describe_datatype(out, rules.types, key.type, true);
            json_print(out, "\",\"required\":%b,\"default\":%s,\"description\":", key.required,
                       default_of(rules, key));
            written = write_description(out, source, line_kind::entry, section.name, key.name->key) &&
                      written;
            std::putc('}', out);
        }
        std::fputs("]}", out);
    }
    std::fputs("]}\n", out);
    return written;
}
