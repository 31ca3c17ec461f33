// SPDX-License-Identifier: MIT
// The editors behind set, unset, merge, remove-section and rename-section.
// Input: a file, then after the first NUL one change per line:
// "section\x01key\x01value" for a set, "section\x01key" for a removal (the
// two mixed, as merge --replace makes them), or, in a first line that
// starts with \x02, "\x02section\x01section..." for sections to remove, or
// "\x02\x03old\x01new" for a section to rename (what follows is left out).
// For every file that loads and every list of changes that the tool would
// make, the new text must load as exactly the old store with the changes,
// keep the byte-order mark, and keep every line that no change names byte
// for byte and in order. A change may be refused only where check_writable
// refuses it, where a key's first bytes, now first in the file, would read
// as a byte-order mark, or where a section to remove or rename is not there
// or one to rename to is.
#include "brelconfig.h"
#include "edit.h"
#include "edit_sections.h"
#include "listing.h"
#include "memory_file.h"
#include "source_lines.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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

// The store of the file at path as (section, key) -> value; false when it
// does not load.
bool load(const char *path, store_model &model)
{
    const handle_ptr handle(config_open(path));
    if (!handle) {
        return false;
    }
    listing names;
    check(read_listing(path, handle.get(), false, names) == listing_status::complete,
          "a file that loaded lists");
    for (std::size_t i = 0; i < names.count; ++i) {
        model[{names.names[i].section, names.names[i].key}] = names.names[i].value;
    }
    return true;
}

std::vector<std::string_view> split(std::string_view text, char at)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

} // namespace

// The sections named in the first line of list, if it asks for a section
// edit: the new text must lose exactly their entries (or move them, for a
// rename) and keep the headers and entries of every other section.
void fuzz_sections(std::string_view text, std::string_view list, const store_model &old_store)
{
    static fuzz::memory_file edited_file;
    const std::string_view first = list.substr(0, list.find('\n'));
    const bool rename = first.size() > 1 && first[1] == '\x03';
    std::vector<change> changes;
    for (const std::string_view name : split(first.substr(rename ? 2 : 1), '\x01')) {
        if (changes.size() < (rename ? 2 : 8)) {
            changes.push_back({name, {}, {}, false});
        }
    }
    if (rename) {
        if (changes.size() != 2) {
            return;
        }
        changes[0].key = changes[1].section;
        changes.pop_back();
        const change probe{changes[0].key, "k", {}, true};
        if (check_writable(probe).status != edit_status::done) {
            return; // the tool refuses the name
        }
    }
    store_model want;
    for (const auto &[key, value] : old_store) {
        bool named = false;
        for (const change &c : changes) {
            named = named || c.section == key.first;
        }
        if (!named) {
            want[key] = value;
        } else if (rename) {
            want[{std::string(changes[0].key), key.second}] = value;
        }
    }
    byte_buffer out;
    const edit_result result = edit_sections(text, changes.data(), changes.size(), rename, false, out);
    if (result.status == edit_status::no_such_section || result.status == edit_status::section_exists) {
        return;
    }
    check(result.status == edit_status::done, "a section edit is made");
    store_model now;
    check(load(edited_file.write(out.view().data(), out.view().size()), now), "the new text loads");
    check(now == want, "the new text holds the old store without the sections, or renamed");
    source_file before;
    source_file after;
    check(read_source_lines(text, before) && read_source_lines(out.view(), after), "lines read");
    check(before.byte_order_mark == after.byte_order_mark, "the byte-order mark stays");
    std::size_t at = 0;
    for (std::size_t i = 0; i < before.count; ++i) {
        const source_line &l = before.lines[i];
        bool named = false;
        for (const change &c : changes) {
            named = named || l.section == c.section;
        }
        if (named || l.parsed.kind == brelparser::line_kind::blank) {
            continue;
        }
        while (at < after.count && after.lines[at].text != l.text) {
            ++at;
        }
        check(at < after.count, "a line of another section stays");
        ++at;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::memory_file edited_file;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    store_model old_store;
    if (!load(fuzz::write_input(data, text.size()), old_store)) {
        return 0;
    }
    // The changes, as the tool would make them: no key twice, removals of
    // keys that exist, sets that change a value.
    std::vector<std::string> texts; // NUL-terminated copies, as the tool has
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::vector<change> changes;
    store_model want = old_store;
    const std::string_view list = nul == std::string_view::npos ? "" : input.substr(nul + 1);
    if (!list.empty() && list[0] == '\x02') {
        fuzz_sections(text, list, old_store);
        return 0;
    }
    for (const std::string_view line : split(list, '\n')) {
        const std::vector<std::string_view> parts = split(line, '\x01');
        if (parts.size() < 2 || parts.size() > 3) {
            continue;
        }
        const bool remove = parts.size() == 2;
        const entry_key key{std::string(parts[0]), std::string(parts[1])};
        if (changes.size() == 64) {
            continue;
        }
        bool twice = false;
        for (const change &c : changes) {
            twice = twice || (c.section == key.first && c.key == key.second);
        }
        const auto found = old_store.find(key);
        if (twice || (remove && found == old_store.end()) ||
            (!remove && found != old_store.end() && found->second == parts[2])) {
            continue;
        }
        changes.push_back({parts[0], parts[1], remove ? std::string_view() : parts[2], remove});
        if (remove) {
            want.erase(key);
        } else {
            want[key] = std::string(parts[2]);
        }
    }
    for (const change &c : changes) {
        if (check_writable(c).status != edit_status::done) {
            return 0; // the tool refuses the command
        }
    }
    byte_buffer out;
    const edit_result result = edit_text(text, changes.data(), changes.size(), out);
    if (result.status == edit_status::unwritable && result.reason == file_would_begin_with_a_mark) {
        return 0;
    }
    check(result.status == edit_status::done, "a writable change is made");
    store_model now;
    check(load(edited_file.write(out.view().data(), out.view().size()), now), "the new text loads");
    check(now == want, "the new text holds the old store with the changes");
    // Untouched lines, in order and byte for byte, among the new ones.
    source_file before;
    source_file after;
    check(read_source_lines(text, before) && read_source_lines(out.view(), after), "lines read");
    check(before.byte_order_mark == after.byte_order_mark, "the byte-order mark stays");
    std::size_t at = 0;
    for (std::size_t i = 0; i < before.count; ++i) {
        const source_line &l = before.lines[i];
        bool named = false;
        for (const change &c : changes) {
            named = named || (l.parsed.kind == brelparser::line_kind::entry && l.section == c.section &&
                              l.parsed.name == c.key);
        }
        if (named) {
            continue;
        }
        while (at < after.count && after.lines[at].text != l.text) {
            ++at;
        }
        check(at < after.count, "an untouched line stays");
        ++at;
    }
    return 0;
}
