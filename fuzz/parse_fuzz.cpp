// SPDX-License-Identifier: MIT
// Any bytes as a file to the parser's three calls. Whatever it accepts must
// come out as a well-formed stream whose texts stay valid until close, and
// exactly as the line grammar alone reads the file (the parser takes a
// shorter path for plain lines); whatever it refuses must say why, at the
// line the grammar names, and hand out nothing.
#include "brelparser.h"
#include "brelparser_error.h"
#include "line_model.h"
#include "memory_file.h"
#include "syntax.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

using fuzz::check;

namespace {

struct kept {
    const char *text;
    std::string copy;
};

bool well_formed_name(std::string_view name)
{
    using brelparser::is_blank;
    return name.find('\n') == std::string_view::npos &&
           (name.empty() || (!is_blank(name.front()) && !is_blank(name.back())));
}

using model_entry = line_model::entry;
using model = line_model::model;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz::write_input(data, size);
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const model expected = line_model::read(input);
    if (brelparser_opencfg(path) == 0) {
        const brelparser_error *error = brelparser_errorcfg();
        check(error->message != nullptr && error->line > 0, "a refusal names its line");
        check(error->line == expected.error_line &&
                  std::string_view(error->message) == expected.error,
              "refused where the grammar refuses");
        check(brelparser_getcfg() == nullptr, "no entry after a failed open");
        check(brelparser_closecfg() == 0, "nothing to close after a failed open");
        return 0;
    }
    check(brelparser_errorcfg()->message == nullptr, "an accepted file has no error");
    check(expected.error == nullptr, "accepted where the grammar accepts");
    std::vector<model_entry> streamed;
    const unsigned long lines =
        static_cast<unsigned long>(std::count(input.begin(), input.end(), '\n')) + 1;
    std::vector<kept> texts;
    unsigned long last_line = 0;
    while (const brelparser_entry *e = brelparser_getcfg()) {
        check(e->section != nullptr && e->key != nullptr, "names are never null");
        check(well_formed_name(e->section) && well_formed_name(e->key), "names are trimmed lines");
        check(e->value == nullptr || std::string_view(e->value).find('\n') == std::string_view::npos,
              "a value stays on its line");
        check(e->line > last_line && e->line <= lines, "lines increase within the file");
        last_line = e->line;
        streamed.push_back({e->section, e->key,
                            e->value ? std::optional<std::string>(e->value) : std::nullopt,
                            e->line});
        for (const char *text : {e->section, e->key, e->value}) {
            if (text != nullptr) {
                texts.push_back({text, text});
            }
        }
    }
    check(brelparser_getcfg() == nullptr, "the end of the stream stays the end");
    check(streamed == expected.entries, "the stream is what the grammar reads");
    for (const kept &k : texts) {
        check(k.copy == k.text, "texts stay valid until close");
    }
    check(brelparser_closecfg() == 1, "close ends the parse");
    check(brelparser_getcfg() == nullptr, "no entry after close");
    return 0;
}
