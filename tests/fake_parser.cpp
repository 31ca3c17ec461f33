// SPDX-License-Identifier: MIT
#include "fake_parser.h"

#include "brelparser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fake_parser {
namespace {

script current;
std::vector<std::string> log;
std::size_t next_entry = 0;
bool active = false;

// One buffer per field, rewritten by every brelparser_getcfg and poisoned by
// brelparser_closecfg, so a loader that keeps the parser's pointers reads junk.
constexpr std::size_t field_size = 64 * 1024;
char section_text[field_size];
char key_text[field_size];
char value_text[field_size];
brelparser_entry record;

// Copies the terminator too, hence the size must stay below field_size. The '#' padding overwrites
// whatever is left of a longer earlier text.
const char *fill(char *field, const std::string &text)
{
    if (text.size() >= field_size) {
        std::fputs("fake_parser: text longer than its field\n", stderr);
        std::abort();
    }
    std::memset(field, '#', field_size);
    std::memcpy(field, text.c_str(), text.size() + 1);
    return field;
}

} // namespace

// Leaves the place in the entries alone; brelparser_opencfg sets it back to the first, so a new
// script is read from an open on.
void play(script next)
{
    current = std::move(next);
    log.clear();
}

const std::vector<std::string> &calls()
{
    return log;
}

} // namespace fake_parser

using namespace fake_parser;

extern "C" int brelparser_opencfg(const char *path)
{
    log.push_back(std::string("open ") + path);
    active = current.opens;
    next_entry = 0;
    return current.opens ? 1 : 0;
}

// Calls are logged even when they give null, which happens after the last entry, before an open
// and after a close.
extern "C" brelparser_entry *brelparser_getcfg(void)
{
    log.emplace_back("get");
    if (!active || next_entry == current.entries.size()) {
        return nullptr;
    }
    const entry &e = current.entries[next_entry++];
    record.section = fill(section_text, e.section);
    record.key = fill(key_text, e.key);
    record.value = e.value ? fill(value_text, *e.value) : nullptr;
    record.line = next_entry;
    return &record;
}

extern "C" int brelparser_closecfg(void)
{
    log.emplace_back("close");
    active = false;
    for (char *field : {section_text, key_text, value_text}) {
        std::memset(field, 'X', field_size - 1);
        // The terminator keeps a stale pointer readable as a long run of X, within its buffer.
        field[field_size - 1] = '\0';
    }
    return 1;
}
