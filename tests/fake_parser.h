// SPDX-License-Identifier: MIT
// A scripted stand-in for libbrelparser, linked in its place: it streams the
// entries a test gives it, records every call, and reuses and then scribbles
// over the texts it hands out, as a real parser may.
#ifndef BRELCONFIG_TESTS_FAKE_PARSER_H
#define BRELCONFIG_TESTS_FAKE_PARSER_H

#include <optional>
#include <string>
#include <vector>

namespace fake_parser {

struct entry {
    std::string section;
    std::string key;
    std::optional<std::string> value; // nullopt: the parser gives a null value
};

struct script {
    bool opens = true; // what brelparser_opencfg returns
    std::vector<entry> entries;
};

// What the next opens stream; replaces the last script and clears the log.
void play(script next);

// Every call so far, as "open PATH", "get" and "close".
const std::vector<std::string> &calls();

} // namespace fake_parser

#endif
