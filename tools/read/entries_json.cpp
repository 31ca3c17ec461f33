// SPDX-License-Identifier: MIT
#include "entries_json.h"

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
