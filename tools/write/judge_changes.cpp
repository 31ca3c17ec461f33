#include "judge_changes.h"

#include <cstdio>

namespace {

using std::string_view;

// The changes against a file: each one judged by itself, and the file's
// own entries walked (walk_file) with those that a change names left out.
class judge final : public schema_sink {
public:
    judge(const schema &rules, const judged_file &file, const change *changes, std::size_t count,
          const change_origin &origin) noexcept
        : rules_(rules), file_(file), changes_(changes), count_(count), origin_(origin)
    {
    }

    void touched() noexcept
    {
        for (std::size_t i = 0; i < count_; ++i) {
            const change &c = changes_[i];
            const char *section = c.section.data();
            const section_run old = find_section_run(file_.old, section);
            const judgement j = judge_entry(rules_, section, c.key.data(), c.value.data());
            if (!c.remove && j.said != verdict::passes) {
                refuse(&c, j, 0);
            } else if (!c.remove && file_.whole && old.begin == old.end && first_set(c.section) == &c) {
                // A section that the changes make, as the file would have it.
                for (std::size_t k = j.section->first_key;
                     k < j.section->first_key + j.section->key_count; ++k) {
                    const schema_key &key = rules_.keys[k];
                    if (key.required && change_of(c.section, key.name->key) == nullptr) {
                        refuse(&c, {verdict::missing, j.section, &key, section, nullptr, nullptr}, 0);
                    }
                }
            } else if (c.remove && j.key != nullptr && j.key->required &&
                       !(j.section->pattern && gone(old))) {
                refuse(&c, {verdict::missing, j.section, j.key, section, nullptr, nullptr}, 0);
            }
        }
    }

    bool passed() const noexcept { return passed_; }

    void found(const judgement &j, unsigned long line) noexcept override { refuse(nullptr, j, line); }

    bool changed(const char *section, const char *key) const noexcept override
    {
        return change_of(section, key) != nullptr;
    }

    bool gone(section_run run) const noexcept override
    {
        if (run.begin == run.end || made(run.begin->section)) {
            return false;
        }
        for (const listed_name *e = run.begin; e != run.end; ++e) {
            if (!changed(e->section, e->key)) {
                return false;
            }
        }
        return true;
    }

    bool made(const char *section) const noexcept override { return first_set(section) != nullptr; }

private:
    // One line at the change (its operands, or its line in a file of
    // changes), or with no change, FILE at line.
    void refuse(const change *c, judgement j, unsigned long line) noexcept
    {
        if (c != nullptr) {
            j.file_key = c->key.data(); // a missing key's section is the change's
        }
        say_finding(rules_, j,
                    c == nullptr ? finding_place{file_.shown, line, false}
                                 : finding_place{origin_.shown, c->line, !origin_.file});
        passed_ = false;
    }

    const change *change_of(string_view section, string_view key) const noexcept
    {
        for (std::size_t i = 0; i < count_; ++i) {
            if (changes_[i].section == section && changes_[i].key == key) {
                return &changes_[i];
            }
        }
        return nullptr;
    }

    const change *first_set(string_view section) const noexcept
    {
        for (std::size_t i = 0; i < count_; ++i) {
            if (changes_[i].section == section && !changes_[i].remove) {
                return &changes_[i];
            }
        }
        return nullptr;
    }

    const schema &rules_;
    const judged_file &file_;
    const change *changes_;
    std::size_t count_;
    const change_origin &origin_;
    bool passed_ = true;
};

} // namespace

int changes_pass(const schema &rules, const judged_file &file, const change *changes,
                 std::size_t count, const change_origin &origin) noexcept
{
    judge j(rules, file, changes, count, origin);
    j.touched();
    if (file.whole && !walk_file(rules, file.old, file.source, j)) {
        return -1;
    }
    return j.passed() ? 1 : 0;
}
