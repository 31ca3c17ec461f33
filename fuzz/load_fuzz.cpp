// SPDX-License-Identifier: MIT
// Any bytes as a configuration file, through the library end to end. The
// library must agree with a model built from the parser's own stream: a file
// the parser refuses, or that repeats a key, never opens; every entry of a
// file that opens is found with its value; names cut from the input are
// found exactly when the model has them.
#include "brelconfig.h"
#include "brelparser.h"
#include "brelparser_error.h"
#include "memory_file.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using fuzz::check;

namespace {

using entry_key = std::pair<std::string, std::string>;

struct model {
    bool opens = false;
    bool repeats = false;
    std::map<entry_key, std::string> values;
};

model parse_model(const char *path)
{
    model m;
    m.opens = brelparser_opencfg(path) != 0;
    if (!m.opens) {
        return m;
    }
    while (const brelparser_entry *e = brelparser_getcfg()) {
        const bool inserted =
            m.values.emplace(entry_key{e->section, e->key}, e->value ? e->value : "").second;
        m.repeats = m.repeats || !inserted;
    }
    brelparser_closecfg();
    return m;
}

// Pieces of the input between the bytes that delimit names, as candidate
// section and key names, whether or not the parser saw them so.
std::vector<std::string> names_in(std::string_view input)
{
    std::vector<std::string> names{""};
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size() && names.size() < 16; ++i) {
        if (i == input.size() || std::string_view("\n[]=").find(input[i]) != std::string_view::npos) {
            const std::string_view piece = input.substr(start, i - start);
            if (piece.find('\0') == std::string_view::npos) {
                names.emplace_back(piece);
                const std::size_t first = piece.find_first_not_of(" \t\r");
                const std::size_t last = piece.find_last_not_of(" \t\r");
                if (first != std::string_view::npos) {
                    names.emplace_back(piece.substr(first, last - first + 1));
                }
            }
            start = i + 1;
        }
    }
    return names;
}

void check_entry(const config_t *handle, const entry_key &name, const std::string *expected)
{
    const char *section = name.first.c_str();
    const char *key = name.second.c_str();
    const char *text = nullptr;
    const int found = config_getstr(handle, section, key, &text);
    check(found == (expected != nullptr), "found exactly when the stream had it");
    if (expected == nullptr) {
        return;
    }
    check(*expected == text, "the value is stored as streamed");
    int32_t number = 0;
    float real = 0;
    bool flag = false;
    check(config_getint(handle, section, key, &number) == 1 &&
              config_getflt(handle, section, key, &real) == 1 &&
              config_getbool(handle, section, key, text, &flag) == 1 && flag,
          "the typed getters find it too");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz::write_input(data, size);
    const model m = parse_model(path);

    config_t *handle = config_open(path);
    check((handle != nullptr) == (m.opens && !m.repeats), "open agrees with the stream");
    if (handle == nullptr) {
        return 0;
    }
    for (const auto &[name, value] : m.values) {
        check_entry(handle, name, &value);
    }
    const std::vector<std::string> names =
        names_in(std::string_view(reinterpret_cast<const char *>(data), size));
    for (const std::string &section : names) {
        for (const std::string &key : names) {
            const auto found = m.values.find({section, key});
            check_entry(handle, {section, key}, found != m.values.end() ? &found->second : nullptr);
        }
    }
    check(config_refresh(handle) == 1, "refresh of an unchanged file succeeds");
    config_close(handle);
    return 0;
}
