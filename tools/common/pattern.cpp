#include "pattern.h"

using std::string_view;

bool matches_pattern(string_view pattern, string_view name) noexcept
{
    // Greedy with one point to go back to: linear enough for names.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}
