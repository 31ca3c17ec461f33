// SPDX-License-Identifier: MIT
// A file read line by line through the grammar alone, the slow and simple
// way: what the parser, which cuts the common lines on a shorter path, must
// give for any file. The parser's fixture test and its fuzz target hold the
// parser to it.
#ifndef BRELPARSER_TESTS_LINE_MODEL_H
#define BRELPARSER_TESTS_LINE_MODEL_H

#include "syntax.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace line_model {

struct entry {
    std::string section, key;
    std::optional<std::string> value;
    unsigned long line;
    bool operator==(const entry &) const = default;
};

struct model {
    unsigned long error_line = 0; // 0: the file is accepted
    const char *error = nullptr;
    std::vector<entry> entries;
};

inline model read(std::string_view input)
{
    model m;
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        m.error_line = 1 + std::count(input.begin(), input.begin() + nul, '\n');
        m.error = "NUL byte in file";
        return m;
    }
    if (input.starts_with("\xEF\xBB\xBF")) {
        input.remove_prefix(3);
    }
    std::string section;
    for (unsigned long number = 1; !input.empty(); ++number) {
        const std::size_t newline = input.find('\n');
        std::string_view text = input.substr(0, newline);
        input.remove_prefix(newline == std::string_view::npos ? input.size() : newline + 1);
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        const brelparser::parsed_line line = brelparser::parse_line(text);
        if (line.kind == brelparser::line_kind::error) {
            m.error_line = number;
            m.error = line.error;
            return m;
        }
        if (line.kind == brelparser::line_kind::section) {
            section = line.name;
        } else if (line.kind == brelparser::line_kind::entry) {
            std::optional<std::string> value;
            if (line.quoted) {
                std::string out(line.value);
                out.resize(brelparser::unescape(line.value, out.data()));
                value = out;
            } else if (line.has_value) {
                value = std::string(line.value);
            }
            m.entries.push_back({section, std::string(line.name), value, number});
        }
    }
    return m;
}

} // namespace line_model

#endif
