// SPDX-License-Identifier: MIT
#include "change_file.h"

#include "brelconfig.h"
#include "commit_file.h"
#include "diagnose.h"
#include "edit_sections.h"
#include "exit_status.h"
#include "handle.h"
#include "json_writer.h"
#include "listing.h"
#include "load_operand.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "message.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The store's value of key in section, or null.
const char *stored(const config_t *handle, const char *section, const char *key) noexcept
{
    const char *value = nullptr;
    return handle != nullptr && config_getstr(handle, section, key, &value) == 1 ? value : nullptr;
}

// The store's value of the change's key, or null.
const char *stored(const config_t *handle, const change &c) noexcept
{
    return stored(handle, c.section.data(), c.key.data());
}

// Whether a value the store holds is the change's.
bool same_value(const char *stored, const change &c) noexcept
{
    return c.value == stored;
}

// Whether the file at path loads, through the library and the parser in
// use, as exactly the old store (old, listed as names) with the changes.
bool loads_as_intended(const char *path, const config_t *old, const listing &names,
                       const change *changes, std::size_t count) noexcept
{
    errno = 0;
    const handle_ptr now(config_open(path));
    listing now_names;
    if (!now || read_listing(path, now.get(), false, now_names) != listing_status::complete) {
        return false;
    }
    // Every change as made; those that change an old entry are counted.
    std::size_t expected = names.count;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const change &c = changes[i];
        const char *value = stored(now.get(), c);
        if (c.remove ? value != nullptr : value == nullptr || !same_value(value, c)) {
            return false;
        }
        const char *was = stored(old, c);
        changed += was != nullptr && (c.remove || !same_value(was, c)) ? 1 : 0;
        expected = c.remove ? expected - 1 : was == nullptr ? expected + 1 : expected;
    }
    // No other old entry differs: no more of them than changes made them.
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &name = names.names[i];
        const char *value = stored(now.get(), name.section, name.key);
        if ((value == nullptr || std::strcmp(value, name.value) != 0) && changed-- == 0) {
            return false;
        }
    }
    // The listing's entries are distinct and all in the store: as many as
    // expected, and none is one more.
    return now_names.count == expected;
}

// Says why the request is refused (exit 3): a message about FILE, or with
// --json a finding of rule about the key of section (either null: none).
[[gnu::format(printf, 6, 7)]] void say_refusal(const change_request &r, const char *shown,
                                               const std::string_view *section,
                                               const std::string_view *key, const char *rule,
                                               const char *format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    if (r.json != nullptr) {
        r.json->about(r.operand);
        std::vfprintf(r.json->begin_finding({0, section, key, rule, false}), format, args);
        r.json->end_finding();
    } else {
        const message m(shown, 0);
        std::vfprintf(m.out(), format, args);
    }
    va_end(args);
}

void say_unwritable(const change_request &r, const char *shown, const edit_result &e) noexcept
{
    const change &c = *e.refused;
    if (std::strcmp(e.what, "section") == 0) {
        say_refusal(r, shown, &c.section, nullptr, "syntax",
                    "section \"%s\" cannot be written in the file syntax: %s",
                    printable(c.section).c_str(), e.reason);
    } else {
        say_refusal(r, shown, &c.section, &c.key, "syntax",
                    "%s\"%s\" in section \"%s\" cannot be written in the file syntax: %s",
                    std::strcmp(e.what, "key") == 0 ? "key " : "value of key ",
                    printable(c.key).c_str(), printable(c.section).c_str(), e.reason);
    }
}

// A failed step of the commit, said: the exit status. After the rename the
// file holds the change, whatever failed then.
int not_written(const char *shown, const file_commit &commit) noexcept
{
    const commit_failure f = commit.failure();
    const char *const done = commit.renamed() ? "changed, but " : "";
    const printable object(f.object != nullptr ? f.object : "");
    const char *const space = f.object != nullptr ? " " : "";
    if (f.sys_errno != 0) {
        say(shown, "%scannot %s%s%s: %s", done, f.step, space, object.c_str(),
            std::strerror(f.sys_errno));
    } else {
        say(shown, "%scannot %s", done, f.step);
    }
    return commit.renamed() ? exit_status::changed_unreported
           : f.locking      ? exit_status::try_again
                            : exit_status::of_errno(f.sys_errno, exit_status::not_written);
}

int not_as_intended(const change_request &r, const char *shown) noexcept
{
    say_refusal(r, shown, nullptr, nullptr, "parser",
                "the parser in use would not read the change as intended: nothing written");
    return exit_status::not_passed;
}

int out_of_memory(const char *shown) noexcept
{
    say_errno(shown, ENOMEM);
    return exit_status::not_written;
}

constexpr bool changes_sections(change_mode mode) noexcept
{
    return mode == change_mode::remove_sections || mode == change_mode::rename_section;
}

// Names and values that no file can hold (and a section to rename to that
// none can) are refused before FILE is read: 0, or the exit status.
int refuse_unwritable(const change_request &r, const char *shown) noexcept
{
    for (std::size_t i = 0; i < r.count && r.mode != change_mode::remove_sections; ++i) {
        const change renamed{r.changes[i].key, "k", {}, true};
        const bool rename = r.mode == change_mode::rename_section;
        const edit_result e = check_writable(rename ? renamed : r.changes[i]);
        if (e.status == edit_status::out_of_memory) {
            return out_of_memory(shown);
        }
        if (e.status != edit_status::done) {
            say_unwritable(r, shown, e);
            return exit_status::not_passed;
        }
    }
    return 0;
}

// The file as its writer read it, under the lock; all empty when there is
// none.
struct old_file {
    byte_buffer text;
    handle_ptr store;
    listing names;
};

// The changes that the request makes to the store's entries, into made
// (room for r.count and twice the old entries): 0, or the exit status.
int plan_entries(const change_request &r, const old_file &old, change *made,
                 std::size_t &count) noexcept
{
    count = 0;
    const bool sections = changes_sections(r.mode);
    bool missing = false;
    for (std::size_t i = 0; i < r.count && !sections; ++i) {
        const change &c = r.changes[i];
        const char *value = stored(old.store.get(), c);
        if (c.remove) {
            if (value == nullptr && r.if_exists) {
                continue;
            }
            missing = missing || value == nullptr;
        } else if (value != nullptr &&
                   (r.mode == change_mode::keep || same_value(value, c))) {
            continue;
        }
        made[count++] = c;
    }
    if (missing) {
        return exit_status::not_found;
    }
    // Whole sections go, or move; --replace takes out what CHANGES lacks.
    for (std::size_t i = 0; i < old.names.count; ++i) {
        const listed_name &n = old.names.names[i];
        if (names_section(r.changes, r.count, n.section) &&
            (sections || (r.mode == change_mode::replace &&
                          stored(r.replacing, n.section, n.key) == nullptr))) {
            made[count++] = named_change(n.section, n.key, "", true);
            if (r.mode == change_mode::rename_section) {
                made[count++] = named_change(r.changes->key.data(), n.key, n.value, false);
            }
        }
    }
    return 0;
}

// The new text, into out: 0, or the exit status. read_by is the store that
// the parser in use made of text.
int edit(const change_request &r, const char *shown, std::string_view text, const change *made,
         std::size_t count, const config_t *read_by, byte_buffer &out) noexcept
{
    const edit_result e = changes_sections(r.mode)
                              ? edit_sections(text, r.changes, r.count,
                                              r.mode == change_mode::rename_section, r.if_exists, out)
                              : edit_text(text, made, count, out, read_by);
    switch (e.status) {
    case edit_status::done:
        return 0;
    case edit_status::unwritable:
        say_unwritable(r, shown, e);
        return exit_status::not_passed;
    case edit_status::no_such_section:
        return exit_status::not_found;
    case edit_status::section_exists:
        say_refusal(r, shown, &e.refused->key, nullptr, "exists", "section \"%s\" exists",
                    printable(e.refused->key).c_str());
        return exit_status::not_passed;
    case edit_status::out_of_memory:
        return out_of_memory(shown);
    case edit_status::no_such_line: // the parser in use reads a line that this grammar does not
        break;
    }
    return not_as_intended(r, shown);
}

// With a schema, the changes must pass it before anything is written: those
// asked for, as set and unset name them, or those made, where the command
// makes them of whole sections or of what CHANGES lacks. 0, or the exit
// status.
int judge(const change_request &r, const char *shown, const old_file &old, const change *made,
          std::size_t count) noexcept
{
    if (r.rules == nullptr) {
        return 0;
    }
    source_file source; // the lines, for the whole file's findings
    if (r.whole && !read_source_lines(old.text.view(), source)) {
        return out_of_memory(shown);
    }
    const bool asked = r.mode == change_mode::set || r.mode == change_mode::remove;
    switch (changes_pass(*r.rules, {shown, old.names, source, r.whole, r.operand, r.json},
                         asked ? r.changes : made,
                         asked ? r.count : count, r.origin)) {
    case 0:
        return exit_status::not_passed;
    case 1:
        return 0;
    default:
        return out_of_memory(shown);
    }
}

// --report's line, then with --changed-sections each section of made once,
// in the order of the changes; or with --json both, as one object. made is
// reordered. Output that cannot be written after a change is no "nothing
// written": the file holds it.
int report(const change_request &r, const char *shown, change *made, std::size_t count,
           bool changed) noexcept
{
    if (r.json != nullptr) {
        json_print(stdout, "{\"changed\":%b,\"sections\":[", changed);
    } else if (r.report) {
        std::puts(changed ? "changed" : "unchanged");
    }
    std::size_t printed = 0; // made[0, printed): one change of each section printed
    for (std::size_t i = 0; i < count && (r.changed_sections || r.json != nullptr); ++i) {
        if (!names_section(made, printed, made[i].section)) {
            if (r.json != nullptr) {
                json_print(stdout, "%,%v", printed != 0, &made[i].section);
            } else {
                std::puts(made[i].section.data());
            }
            made[printed++] = made[i];
        }
    }
    if (r.json != nullptr) {
        std::fputs("]}\n", stdout);
    }
    if (!changed) {
        return finish(exit_status::ok);
    }
    if (const int error = output_error(); error != 0) {
        say(shown, "changed, but cannot write output: %s", std::strerror(error));
        return exit_status::changed_unreported;
    }
    return exit_status::ok;
}

} // namespace

int change_file(const change_request &r) noexcept
{
    const printable shown_name(r.operand);
    const char *const shown = shown_name.c_str();
    if (const int status = refuse_unwritable(r, shown); status != 0) {
        return status;
    }
    file_commit commit;
    if (!commit.lock(r.operand)) {
        if (commit.unreadable()) {
            return explain_load_failure(r.operand, shown, commit.failure().sys_errno).status;
        }
        if (!r.creates && commit.failure().sys_errno == ENOENT) {
            if (r.if_exists) {
                return report(r, shown, nullptr, 0, false); // nothing there to remove
            }
            say_errno(shown, ENOENT);
            return exit_status::no_input; // nothing to unset, as get would find nothing
        }
        return not_written(shown, commit);
    }
    // One version of the old file for the store, the names and the text:
    // the one locked, whatever is renamed over its path meanwhile.
    old_file old;
    if (commit.exists()) {
        const char *const locked = commit.locked_path();
        errno = 0;
        old.store.reset(config_open(locked));
        if (!old.store) {
            return explain_load_failure(locked, shown, errno).status;
        }
        if (!commit.read_old(old.text)) {
            return not_written(shown, commit);
        }
        const bool lines = r.rules != nullptr; // for findings
        const listing_status status = list_names(locked, shown, old.store.get(), lines, old.names);
        if (status != listing_status::complete) {
            return status == listing_status::out_of_memory ? exit_status::not_written
                                                           : exit_status::try_again;
        }
    } else if (r.if_exists) {
        return report(r, shown, nullptr, 0, false);
    } else if (!r.creates) {
        say_errno(shown, ENOENT);
        return exit_status::no_input;
    }
    malloc_ptr<change[]> made;
    std::size_t capacity = 0;
    std::size_t count = 0;
    if (!reserve(made, capacity, r.count + 2 * old.names.count + 1)) {
        return out_of_memory(shown);
    }
    if (const int status = plan_entries(r, old, made.get(), count); status != 0) {
        return status;
    }
    if (const int status = judge(r, shown, old, made.get(), count); status != 0) {
        return status;
    }
    if (count == 0 && !changes_sections(r.mode)) {
        return report(r, shown, made.get(), 0, false);
    }
    byte_buffer edited;
    if (const int status = edit(r, shown, old.text.view(), made.get(), count, old.store.get(),
                                edited);
        status != 0) {
        return status;
    }
    // Sections that are not there, left out: nothing to write.
    if (edited.view() == old.text.view()) {
        return report(r, shown, made.get(), 0, false);
    }
    if (!commit.write_new(edited.view())) {
        return not_written(shown, commit);
    }
    if (!loads_as_intended(commit.new_path(), old.store.get(), old.names, made.get(), count)) {
        return not_as_intended(r, shown);
    }
    if (!commit.replace()) {
        if (commit.changed_meanwhile()) {
            say(shown, "changed by another writer meanwhile; nothing written");
            return exit_status::try_again;
        }
        return not_written(shown, commit);
    }
    return report(r, shown, made.get(), count, true);
}
