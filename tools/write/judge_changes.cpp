// SPDX-License-Identifier: MIT
#include "judge_changes.h"

#include <cstdio>
#include <cstring>

namespace {

// The change of key in section (any key: null), or null.
const change *change_of(const change *changes, std::size_t count, const char *section,
                        const char *key) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        const change &c = changes[i];
        if (std::strcmp(c.section.data(), section) == 0 &&
            (key == nullptr || std::strcmp(c.key.data(), key) == 0)) {
            return &c;
        }
    }
    return nullptr;
}

// The findings in the file as it would be: each at the change that caused
// it (its operands, or its line in a file of changes); one that no change
// caused only for the whole file, at FILE and the entry's line (a
// section's first header's), as check would say it.
class change_sink final : public schema_sink {
public:
    change_sink(const schema &rules, const judged_file &file, const change *changes,
                std::size_t count, const change_origin &origin) noexcept
        : rules_(rules), file_(file), changes_(changes), count_(count), origin_(origin)
    {
    }

    void found(const judgement &j, unsigned long line) noexcept override
    {
        const char *key = j.said == verdict::missing ? j.key->name->key : j.file_key;
        const change *c = change_of(changes_, count_, j.file_section, key);
        // A section that the changes make lacks what they do not give it.
        if (c == nullptr && j.said == verdict::missing) {
            const section_run was = find_section_run(file_.old, j.file_section);
            c = was.begin == was.end ? change_of(changes_, count_, j.file_section, nullptr) : nullptr;
        }
        if (c == nullptr && !file_.whole) {
            return;
        }
        passed_ = false;
        // At the change (the command's operands, or its line in a file of
        // changes), or at FILE's line.
        const finding_place place = c != nullptr ? finding_place{origin_.shown, c->line}
                                                 : finding_place{file_.shown, line};
        if (file_.json == nullptr) {
            say_finding(rules_, j, place);
            return;
        }
        file_.json->about(c != nullptr && origin_.given != nullptr ? origin_.given : file_.given,
                          origin_.batch_line);
        const std::string_view section = j.file_section;
        const std::string_view named = key != nullptr ? key : "";
        write_verdict(file_.json->begin_finding({place.line, &section, key != nullptr ? &named : nullptr,
                                                 verdict_rule(j.said), false}),
                      rules_, j, true);
        file_.json->end_finding();
    }

    bool passed_ = true;

private:
    const schema &rules_;
    const judged_file &file_;
    const change *changes_;
    std::size_t count_;
    const change_origin &origin_;
};

} // namespace

int changes_pass(const schema &rules, const judged_file &file, const change *changes,
                 std::size_t count, const change_origin &origin) noexcept
{
    // The names of the file as the changes would leave it: the old ones
    // that no change names, then every key set, each in its section's group
    // (a new section's group after every old one).
    const listing &old = file.old;
    listing after;
    std::size_t capacity = 0;
    if (!reserve(after.names, capacity, old.count + count + 1)) {
        return -1;
    }
    std::size_t groups = 0;
    for (std::size_t i = 0; i < old.count; ++i) {
        const listed_name &e = old.names[i];
        groups = e.group + 1;
        if (change_of(changes, count, e.section, e.key) == nullptr) {
            after.names[after.count++] = e;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const change &c = changes[i];
        if (!c.remove) {
            const char *section = c.section.data();
            const section_run run = find_section_run(old, section);
            const std::size_t group =
                run.begin != run.end
                    ? run.begin->group
                    : groups + static_cast<std::size_t>(change_of(changes, count, section, nullptr) - changes);
            // A key set anew keeps its line, where its section's findings are.
            unsigned long line = 0;
            for (const listed_name *e = run.begin; e != run.end; ++e) {
                line = std::strcmp(e->key, c.key.data()) == 0 ? e->line : line;
            }
            after.names[after.count++] = {section, c.key.data(), c.value.data(), old.count + i, group, line};
        }
    }
    sort_by_group(after.names.get(), after.count);
    change_sink sink(rules, file, changes, count, origin);
    if (!walk_file(rules, after, file.source, sink)) {
        return -1;
    }
    return sink.passed_ ? 1 : 0;
}
