// Any bytes as a file to the parser's three calls. Whatever it accepts must
// come out as a well-formed stream whose texts stay valid until close, and
// exactly as the line grammar alone reads the file (the parser takes a
// shorter path for plain lines); whatever it refuses must say why, at the
// line the grammar names, and hand out nothing.
#include "brelparser.h"
#include "brelparser_error.h"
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

struct model_entry {
    std::string section, key;
    std::optional<std::string> value;
    unsigned long line;
    bool operator==(const model_entry &) const = default;
};

struct model {
    unsigned long error_line = 0; // 0: the file is accepted
    const char *error = nullptr;
    std::vector<model_entry> entries;
};

// The file read line by line through the grammar, the slow and simple way.
model read_model(std::string_view input)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz::write_input(data, size);
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const model expected = read_model(input);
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
