#include "pattern.h"

bool matches_pattern(const char *pattern, const char *name) noexcept
{
    // Greedy with one point to go back to: linear enough for names.
    const char *star = nullptr;
    const char *resume = name;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}
