// SPDX-License-Identifier: MIT
#include "entries_json.h"

#include "schema.h"
#include "schema_json.h"

// Writes entries to the stream as JSON objects as it goes, holding nothing back in memory.
// write_sections_json cuts the listing into runs, one for each section, and hands each to
// write_section_json, which reads the name from run.begin and so needs a run with an entry. The
// typed writer walks the schema's keys instead of the file's, so a key that the schema does not
// name is left out.
void write_section_json(std::FILE *out, section_run run, bool first) noexcept
{
    json_print(out, "%,{\"section\":%s,\"entries\":[", !first, run.begin->section);
    for (const listed_name *at = run.begin; at != run.end; ++at) {
        json_print(out, "%,{\"key\":%s,\"value\":%s}", at != run.begin, at->key, at->value);
    }
    std::fputs("]}", out);
}

void write_sections_json(std::FILE *out, section_run names) noexcept
{
    std::fputs("{\"sections\":[", out);
    for (section_run run = run_at(names.begin, names.end); run.begin != names.end;
         run = run_at(run.end, names.end)) {
        write_section_json(out, run, run.begin == names.begin);
    }
    std::fputs("]}\n", out);
}

void write_typed_section_json(std::FILE *out, const schema &rules, const schema_section &governing,
                              const config_t *handle, const char *section) noexcept
{
    json_print(out, "{\"section\":%s,\"entries\":[", section);
    // Skipped keys write nothing, so k cannot tell the first element: more turns true only once an
    // entry is out.
    bool more = false;
    for (std::size_t k = governing.first_key; k < governing.first_key + governing.key_count; ++k) {
        const schema_key &key = rules.keys[k];
        const char *value = nullptr;
        const bool found = config_getstr(handle, section, key.name->key, &value) != 0;
        if (!found && (value = default_of(rules, key)) == nullptr) {
            continue;
        }
        json_print(out, "%,{\"key\":%s,\"value\":", more, key.name->key);
        write_typed_json(out, rules, key, value);
        json_print(out, ",\"default\":%b}", !found);
        more = true;
    }
    std::fputs("]}\n", out);
}
