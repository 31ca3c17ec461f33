// SPDX-License-Identifier: MIT
#include "check_schema.h"

namespace {

// Keys and sections that the schema does not name are warnings, the rest
// violations.
class check_sink final : public schema_sink {
public:
    check_sink(const schema &rules, check_report &report) noexcept : rules_(rules), report_(report) {}

    void found(const judgement &j, unsigned long line) noexcept override
    {
        const std::string_view section = j.file_section;
        // A missing key has no entry in the file to take a name from, so its name comes from the
        // schema; every other verdict uses the file's key, which may be null.
        const char *const key_name = j.said == verdict::missing ? j.key->name->key : j.file_key;
        const std::string_view key = key_name != nullptr ? key_name : "";
        // Null, not an empty view, tells the report that the finding is about no key.
        const std::string_view *const named_key = key_name != nullptr ? &key : nullptr;
        if (j.said == verdict::unknown_section || j.said == verdict::unknown_key) {
            const rule r = j.said == verdict::unknown_key ? rule::unknown_key : rule::unknown_section;
            // False means the rule is off: nothing was started, so neither the words nor
            // end_warning may follow.
            if (report_.begin_warning(r, line, &section, named_key)) {
                write_verdict(report_.out(), rules_, j, true);
                report_.end_warning(r);
            }
            return;
        }
        // Violations have no on/off test, so the verdict is written unconditionally.
        report_.begin_violation(line, &section, named_key, verdict_rule(j.said));
        write_verdict(report_.out(), rules_, j, true);
        if (findings_json *json = report_.json()) {
            json->end_finding(); // without the schema's name and line
        } else {
            end_finding(report_.out(), rules_, j);
        }
    }

private:
    const schema &rules_;
    check_report &report_;
};

} // namespace

bool check_schema(const schema &rules, const listing &file, const source_file &source,
                  check_report &report) noexcept
{
    // The sink keeps references to rules and report, so it must not outlive this call.
    check_sink sink(rules, report);
    // The result tells only whether memory sufficed; findings are counted in report, where
    // judge_file asks failed() for them.
    return walk_file(rules, file, source, sink);
}

void check_section(const schema &rules, const schema_section &governing, section_run run,
                   const char *section, unsigned long line, check_report &report) noexcept
{
    check_sink sink(rules, report);
    judge_run(rules, governing, run, section, line, sink);
}
