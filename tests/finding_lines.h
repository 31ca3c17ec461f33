// SPDX-License-Identifier: MIT
// Findings as the three-call parser gives them: its records carry no
// lines, so neither "FILE:LINE:" nor "(SCHEMA:LINE)" shows a line.
#ifndef BRELCONFIG_TESTS_FINDING_LINES_H
#define BRELCONFIG_TESTS_FINDING_LINES_H

#include <string>

// text with each ":DIGITS" before a ':' or ')' left out.
inline std::string without_lines(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                ++j;
            }
            if (j < text.size() && (text[j] == ':' || text[j] == ')')) {
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

#endif
