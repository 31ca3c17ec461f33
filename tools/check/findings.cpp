// SPDX-License-Identifier: MIT
#include "findings.h"

#include <cstring>

namespace {

// Indexed by the value of rule, so the order must follow the enum. A name left out would leave a
// null pointer at the end, which find_rule would pass to strcmp.
constexpr const char *names[rule_count] = {
    "key-with-blank", "continuation", "broken-header",   "inline-comment", "key-case",
    "include",        "stray-quote",  "unknown-section", "unknown-key",
};

} // namespace

const char *rule_name(rule r) noexcept
{
    return names[static_cast<std::size_t>(r)];
}

bool find_rule(const char *name, rule &found) noexcept
{
    // Without line rules the search starts at index 7, so "include" (5) is not found but
    // "unknown-key" (8) is.
    for (std::size_t i = has_line_rules ? 0 : static_cast<std::size_t>(rule::unknown_section);
         i < rule_count; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            found = static_cast<rule>(i);
            return true;
        }
    }
    return false;
}

void check_report::where(unsigned long line) noexcept
{
    if (line != 0) {
        std::fprintf(out_, "%s:%lu: ", file_, line);
    } else {
        std::fprintf(out_, "%s: ", file_);
    }
}

bool check_report::begin_warning(rule r, unsigned long line, const std::string_view *section,
                                 const std::string_view *key) noexcept
{
    // With warn off and unknown_keys on, unknown_key passes and unknown_section does not; muted
    // overrides both options.
    if ((!options_.warn && !(r == rule::unknown_key && options_.unknown_keys)) ||
        options_.muted[static_cast<std::size_t>(r)]) {
        return false;
    }
    // Counted only past the filter, so a muted warning cannot fail the file under strict.
    ++warnings_;
    if (json_ != nullptr) {
        json_->begin_finding({line, section, key, rule_name(r), true});
        return true;
    }
    where(line);
    std::fputs("warning: ", out_);
    return true;
}

void check_report::end_warning(rule r) noexcept
{
    // The JSON object got its rule name in begin_finding, so it only needs closing here.
    if (json_ != nullptr) {
        json_->end_finding();
        return;
    }
    std::fprintf(out_, " [%s]\n", rule_name(r));
}

void check_report::begin_violation(unsigned long line, const std::string_view *section,
                                   const std::string_view *key, const char *rule) noexcept
{
    // Neither warn nor muted is consulted: one violation is enough to make failed() true.
    ++violations_;
    if (json_ != nullptr) {
        json_->begin_finding({line, section, key, rule, false});
        return;
    }
    where(line);
}
