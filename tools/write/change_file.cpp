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
                       const change *changes, std::size_t count, file_change::version &loaded) noexcept
{
    errno = 0;
    handle_ptr now(config_open(path));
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
    loaded.store = std::move(now);
    loaded.names = std::move(now_names);
    return loaded.names.count == expected;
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
        r.json->about(r.operand, r.origin.batch_line);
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

int commit_failed(const char *shown, const file_commit &commit) noexcept
{
    if (commit.changed_meanwhile()) {
        say(shown, "changed by another writer meanwhile; nothing written");
        return exit_status::try_again;
    }
    return not_written(shown, commit);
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

// The file as its writer read it, under the lock, or as the requests before
// left it.
using old_file = file_change::version;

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

// Whether sections, count NUL-terminated names, holds section.
bool lists(const byte_buffer &sections, std::size_t count, std::string_view section) noexcept
{
    const char *name = sections.c_str();
    for (std::size_t i = 0; i < count; ++i, name += std::strlen(name) + 1) {
        if (section == name) {
            return true;
        }
    }
    return false;
}

// --report's line, then with --changed-sections each section whose entries
// changed; or with --json both, as one object. Output that cannot be
// written after a change is no "nothing written": the file holds it.
int report(const change_request &r, const char *shown, const file_change &f, bool changed) noexcept
{
    if (r.json != nullptr) {
        write_change_json(stdout, f, nullptr, nullptr);
        std::putc('\n', stdout);
    } else if (r.report) {
        std::puts(changed ? "changed" : "unchanged");
    }
    const char *name = f.sections().c_str();
    for (std::size_t i = 0; i < f.section_count() && r.changed_sections; ++i) {
        std::puts(name);
        name += std::strlen(name) + 1;
    }
    return changed ? finish_changed(shown) : finish(exit_status::ok);
}

} // namespace

int refuse_unwritable(const change_request &r) noexcept
{
    const printable shown(r.operand);
    return refuse_unwritable(r, r.shown != nullptr ? r.shown : shown.c_str());
}

int file_change::not_written() const noexcept
{
    return commit_failed(shown, commit);
}

int file_change::resolve(const char *operand, const char *shown_as, bool creates, bool absent_ok) noexcept
{
    operand_ = operand;
    shown = shown_as;
    creates_ = creates;
    absent_ = false;
    if (commit.resolve(operand)) {
        return 0;
    }
    // Not even its folder: nothing of it there to remove.
    absent_ = absent_ok && !creates && commit.failure().sys_errno == ENOENT;
    return absent_ ? 0 : lock_failed();
}

int file_change::lock_failed() noexcept
{
    if (commit.unreadable()) {
        return explain_load_failure(operand_, shown, commit.failure().sys_errno).status;
    }
    if (!creates_ && commit.failure().sys_errno == ENOENT) {
        say_errno(shown, ENOENT);
        return exit_status::no_input; // nothing to unset, as get would find nothing
    }
    return ::not_written(shown, commit);
}

int file_change::lock(bool with_lines, const int *held, std::size_t count) noexcept
{
    if (!commit.lock(held, count)) {
        return lock_failed();
    }
    // One version of the old file for the store, the names and the text:
    // the one locked, whatever is renamed over its path meanwhile.
    version &old = now_;
    if (commit.exists()) {
        const char *const locked = commit.locked_path();
        errno = 0;
        old.store.reset(config_open(locked));
        if (!old.store) {
            return explain_load_failure(locked, shown, errno).status;
        }
        if (!commit.read_old(old.text)) {
            return ::not_written(shown, commit);
        }
        const listing_status status = list_names(locked, shown, old.store.get(), with_lines, old.names);
        if (status != listing_status::complete) {
            return status == listing_status::out_of_memory ? exit_status::not_written
                                                           : exit_status::try_again;
        }
    }
    exists_ = commit.exists();
    return 0;
}

int file_change::apply(const change_request &r) noexcept
{
    const char *const shown = r.shown != nullptr ? r.shown : this->shown;
    if (!exists_ && r.if_exists) {
        return 0; // nothing there to remove
    }
    if (!exists_ && !r.creates) {
        say_errno(shown, ENOENT);
        return exit_status::no_input;
    }
    const version &old = now_;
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
        return 0;
    }
    byte_buffer edited;
    if (const int status = edit(r, shown, old.text.view(), made.get(), count, old.store.get(),
                                edited);
        status != 0) {
        return status;
    }
    // Sections that are not there, left out: nothing to write.
    if (edited.view() == old.text.view()) {
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!lists(sections_, section_count_, made[i].section)) {
            sections_.append(made[i].section);
            sections_.append('\0');
            ++section_count_;
        }
    }
    if (!commit.write_new(edited.view())) {
        return ::not_written(shown, commit);
    }
    version next;
    if (!loads_as_intended(commit.new_path(), old.store.get(), old.names, made.get(), count, next)) {
        return not_as_intended(r, shown);
    }
    if (!edited_) {
        first_ = std::move(now_.text);
    }
    next.text = std::move(edited);
    now_ = std::move(next);
    exists_ = true;
    edited_ = true;
    return sections_.failed() ? out_of_memory(shown) : 0;
}

bool file_change::changed() const noexcept
{
    return edited_ && (!commit.exists() || first_.view() != now_.text.view());
}

int file_change::replace() noexcept
{
    return commit.replace() ? 0 : not_written();
}

void write_change_json(std::FILE *out, const file_change &f, const char *id, const char *file) noexcept
{
    json_print(out, "{");
    if (id != nullptr) {
        json_print(out, "\"id\":%s,", id);
    }
    if (file != nullptr) {
        json_print(out, "\"file\":%s,", file);
    }
    const bool changed = f.changed();
    json_print(out, "\"changed\":%b,\"sections\":[", changed);
    const char *name = f.sections().c_str();
    for (std::size_t i = 0; i < f.section_count() && changed; ++i, name += std::strlen(name) + 1) {
        json_print(out, "%,%s", i != 0, name);
    }
    std::fputs("]}", out);
}

int finish_changed(const char *shown) noexcept
{
    const int error = output_error();
    if (error == 0) {
        return exit_status::ok;
    }
    if (shown != nullptr) {
        say(shown, "changed, but cannot write output: %s", std::strerror(error));
    } else {
        std::fprintf(stderr, "%s: changed, but cannot write output: %s\n", program, std::strerror(error));
    }
    return exit_status::changed_unreported;
}

int change_file(const change_request &r) noexcept
{
    const printable shown_name(r.operand);
    const char *const shown = r.shown != nullptr ? r.shown : shown_name.c_str();
    if (const int status = refuse_unwritable(r, shown); status != 0) {
        return status;
    }
    file_change file;
    int status = file.resolve(r.operand, shown, r.creates, r.if_exists);
    status = status != 0 || file.absent() ? status : file.lock(r.rules != nullptr);
    status = status != 0 ? status : file.apply(r);
    if (status != 0) {
        return status;
    }
    if (!file.changed()) {
        return report(r, shown, file, false);
    }
    if (const int status = file.replace(); status != 0) {
        return status;
    }
    return report(r, shown, file, true);
}
