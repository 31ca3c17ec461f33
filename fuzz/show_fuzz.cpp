// SPDX-License-Identifier: MIT
// Any bytes as a file, through the tool's show: for every input that loads,
// show's text must load as the same store, by the library's lookups and by
// the parser's stream, and showing that text again must give it unchanged.
// Every name this tree's parser hands out must be writable. show --json's
// document, read back strictly, must hold every section, key and value in
// show's order, each text as exactly its bytes.
#include "brelconfig.h"
#include "brelparser.h"
#include "entries_json.h"
#include "json_reader.h"
#include "listing.h"
#include "memory_file.h"
#include "show.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using fuzz::check;

namespace {

using entry_key = std::pair<std::string, std::string>;
using store_model = std::map<entry_key, std::string>;

struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_deleter>;

// The entries as the parser streams them, a missing value as "", as the
// library stores it.
store_model streamed(const char *path)
{
    store_model model;
    check(brelparser_opencfg(path) != 0, "a file that loaded parses");
    while (const brelparser_entry *e = brelparser_getcfg()) {
        check(model.emplace(entry_key{e->section, e->key}, e->value ? e->value : "").second,
              "a file that loaded repeats no key");
    }
    brelparser_closecfg();
    return model;
}

std::string shown(const config_t *handle, const char *path)
{
    listing names;
    check(read_listing(path, handle, false, names) == listing_status::complete,
          "the listing agrees with the store");
    check(first_unwritable(whole(names)) == nullptr, "every name and value is writable");
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    show(out, whole(names));
    check(std::fclose(out) == 0, "show's text is written");
    std::string result(text, size);
    std::free(text);
    return result;
}

// show --json's document of the file, read back, against its listing.
void check_json(const config_t *handle, const char *path)
{
    listing names;
    check(read_listing(path, handle, false, names) == listing_status::complete,
          "the listing agrees with the store");
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    check(out != nullptr, "open_memstream");
    write_sections_json(out, whole(names));
    check(std::fclose(out) == 0, "the JSON is written");
    const std::string document(text, size);
    std::free(text);
    const fuzz::json_value read = fuzz::json_reader(document).document();
    const std::vector<fuzz::json_value> &sections = read["sections"].elements;
    std::size_t at = 0;
    for (const fuzz::json_value &section : sections) {
        for (const fuzz::json_value &entry : section["entries"].elements) {
            check(at < names.count, "no more entries than the file");
            const listed_name &name = names.names[at++];
            check(section["section"].text == name.section && entry["key"].text == name.key &&
                      entry["value"].text == name.value,
                  "each text of the JSON is the entry's, byte for byte");
        }
    }
    check(at == names.count, "every entry in the JSON");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzz::write_input(data, size);
    const handle_ptr handle(config_open(path));
    if (!handle) {
        return 0;
    }
    const std::string text = shown(handle.get(), path);
    check_json(handle.get(), path);

    static fuzz::memory_file output;
    const char *again_path = output.write(text.data(), text.size());
    const handle_ptr again(config_open(again_path));
    check(again != nullptr, "show's text loads");
    const store_model model = streamed(path);
    check(streamed(again_path) == model, "show's text streams the same entries");
    // shown() finds each streamed entry in the second store with its value.
    check(shown(again.get(), again_path) == text, "showing show's text gives the same text");
    return 0;
}
