// SPDX-License-Identifier: MIT
#include "shell_words.h"

#include <cstring>

long split_words(char *at, char *end, char **words, const char *&why) noexcept
{
    // Words are handed back as C strings, so a NUL within the line would cut one short unnoticed.
    if (std::memchr(at, '\0', static_cast<std::size_t>(end - at)) != nullptr) {
        why = "a NUL byte";
        return -1;
    }
    long count = 0;
    char *out = at; // never after at: a word is never longer than its quoting
    for (;;) {
        while (at < end && (*at == ' ' || *at == '\t')) {
            ++at;
        }
        if (at == end) {
            return count;
        }
        // Each word but the last needs a byte and a blank, hence the caller's room: "a b c" is 5
        // bytes and 5 / 2 + 1 = 3 words.
        words[count++] = out;
        char quote = '\0';
        while (at < end) {
            char c = *at++;
            if (quote == '\'') {
                if (c == '\'') {
                    quote = '\0';
                    continue;
                }
            } else if (quote == '"') {
                if (c == '"') {
                    quote = '\0';
                    continue;
                }
                // Before any other byte the backslash stays: "a\n" in double quotes keeps all
                // three bytes.
                if (c == '\\' && at < end && (*at == '"' || *at == '\\')) {
                    c = *at++;
                }
            } else if (c == ' ' || c == '\t') {
                break;
            } else if (c == '\'' || c == '"') {
                // The mark itself is not copied, and the word has begun already, so '' alone gives
                // an empty word.
                quote = c;
                continue;
            } else if (c == '\\') {
                if (at == end) {
                    why = "\\ at the end of the line";
                    return -1;
                }
                c = *at++;
            }
            *out++ = c;
        }
        if (quote != '\0') {
            why = "a quote that the line does not close";
            return -1;
        }
        *out++ = '\0';
    }
}
