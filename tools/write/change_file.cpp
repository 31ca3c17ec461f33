#include "change_file.h"

#include "brelconfig.h"
#include "commit_file.h"
#include "diagnose.h"
#include "exit_status.h"
#include "handle.h"
#include "listing.h"
#include "load_operand.h"
#include "output.h"
#include "printable.h"
#include "program.h"
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The store's value of the change's key, or null.
const char *stored(const config_t *handle, const change &c) noexcept
{
    const char *value = nullptr;
    return handle != nullptr && config_getstr(handle, c.section.data(), c.key.data(), &value) == 1
               ? value
               : nullptr;
}

const change *change_of(const change *changes, std::size_t count, const listed_name &name) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        if (changes[i].section == name.section && changes[i].key == name.key) {
            return &changes[i];
        }
    }
    return nullptr;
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
    std::size_t expected = names.count;
    for (std::size_t i = 0; i < count; ++i) {
        if (changes[i].remove) {
            --expected;
        } else if (stored(old, changes[i]) == nullptr) {
            ++expected;
        }
    }
    // The listing's entries are distinct and all in the store: with as many
    // as expected, and every expected one found, the stores are equal.
    if (now_names.count != expected) {
        return false;
    }
    for (std::size_t i = 0; i < names.count; ++i) {
        const listed_name &name = names.names[i];
        const change *c = change_of(changes, count, name);
        const change lookup{name.section, name.key, {}, false};
        const char *value = stored(now.get(), lookup);
        if (c != nullptr && c->remove) {
            if (value != nullptr) {
                return false;
            }
        } else if (value == nullptr ||
                   std::string_view(value) != (c != nullptr ? c->value : std::string_view(name.value))) {
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const char *value = stored(now.get(), changes[i]);
        if (!changes[i].remove && (value == nullptr || std::string_view(value) != changes[i].value)) {
            return false;
        }
    }
    return true;
}

void say_unwritable(const char *shown, const edit_result &e) noexcept
{
    const change &c = *e.refused;
    if (std::strcmp(e.what, "section") == 0) {
        say(shown, "section \"%s\" cannot be written in the file syntax: %s",
            printable(c.section).c_str(), e.reason);
    } else {
        say(shown, "%s\"%s\" in section \"%s\" cannot be written in the file syntax: %s",
            std::strcmp(e.what, "key") == 0 ? "key " : "value of key ", printable(c.key).c_str(),
            printable(c.section).c_str(), e.reason);
    }
}

int not_written(const char *shown, const file_commit &commit) noexcept
{
    const commit_failure f = commit.failure();
    const char *const done = commit.renamed() ? "changed, but " : "";
    if (f.sys_errno != 0) {
        say(shown, "%scannot %s: %s", done, f.step, std::strerror(f.sys_errno));
    } else {
        say(shown, "%scannot %s", done, f.step);
    }
    return exit_status::not_written;
}

int out_of_memory(const char *shown) noexcept
{
    say_errno(shown, ENOMEM);
    return exit_status::not_written;
}

int report(const change_request &r, bool changed) noexcept
{
    if (r.report) {
        std::puts(changed ? "changed" : "unchanged");
    }
    return finish(exit_status::ok);
}

} // namespace

int change_file(const change_request &r) noexcept
{
    const printable shown_name(r.operand);
    const char *const shown = shown_name.c_str();
    for (std::size_t i = 0; i < r.count; ++i) {
        const edit_result e = check_writable(r.changes[i]);
        if (e.status == edit_status::out_of_memory) {
            return out_of_memory(shown);
        }
        if (e.status != edit_status::done) {
            say_unwritable(shown, e);
            return exit_status::not_loaded;
        }
    }
    file_commit commit;
    if (!commit.lock(r.operand)) {
        if (commit.unreadable()) {
            explain_load_failure(stderr, program, r.operand, shown, commit.failure().sys_errno);
            return exit_status::not_loaded;
        }
        if (!r.creates && commit.failure().sys_errno == ENOENT) {
            say_errno(shown, ENOENT);
            return exit_status::not_loaded; // nothing to unset, as get would find nothing
        }
        return not_written(shown, commit);
    }
    byte_buffer text;
    handle_ptr old;
    listing names;
    if (commit.exists()) {
        errno = 0;
        old.reset(config_open(commit.path()));
        if (!old) {
            explain_load_failure(stderr, program, commit.path(), shown, errno);
            return exit_status::not_loaded;
        }
        if (!commit.read_old(text)) {
            return not_written(shown, commit);
        }
        const listing_status status = list_names(commit.path(), shown, old.get(),
                                                 r.rules != nullptr && parser_has_diagnostics(), names);
        if (status != listing_status::complete) {
            return status == listing_status::out_of_memory ? exit_status::not_written
                                                           : exit_status::not_loaded;
        }
    } else if (!r.creates) {
        say_errno(shown, ENOENT);
        return exit_status::not_loaded;
    }
    // The changes that change the store.
    malloc_ptr<change[]> made;
    std::size_t made_capacity = 0;
    if (!reserve(made, made_capacity, r.count + 1)) {
        return out_of_memory(shown);
    }
    std::size_t count = 0;
    bool missing = false;
    for (std::size_t i = 0; i < r.count; ++i) {
        const change &c = r.changes[i];
        const char *value = stored(old.get(), c);
        if (c.remove) {
            missing = missing || value == nullptr;
        } else if (value != nullptr && std::string_view(value) == c.value) {
            continue;
        }
        made[count++] = c;
    }
    if (missing) {
        return exit_status::not_found;
    }
    if (r.rules != nullptr) {
        source_file source; // the lines, for the whole file's findings
        if (r.whole && !read_source_lines(text.view(), source)) {
            return out_of_memory(shown);
        }
        switch (changes_pass(*r.rules, {shown, names, source, r.whole}, r.changes, r.count, r.origin)) {
        case 0:
            return exit_status::not_passed;
        case 1:
            break;
        default:
            return out_of_memory(shown);
        }
    }
    if (count == 0) {
        return report(r, false);
    }
    byte_buffer edited;
    const edit_result e = edit_text(text.view(), made.get(), count, edited);
    switch (e.status) {
    case edit_status::done:
        break;
    case edit_status::unwritable:
        say_unwritable(shown, e);
        return exit_status::not_loaded;
    case edit_status::out_of_memory:
        return out_of_memory(shown);
    case edit_status::no_such_line: // the parser in use reads a line that this grammar does not
        say(shown, "the parser in use would not read the change as intended: nothing written");
        return exit_status::not_loaded;
    }
    if (!commit.write_new(edited.view())) {
        return not_written(shown, commit);
    }
    if (!loads_as_intended(commit.new_path(), old.get(), names, made.get(), count)) {
        say(shown, "the parser in use would not read the change as intended: nothing written");
        return exit_status::not_loaded;
    }
    if (!commit.replace()) {
        return not_written(shown, commit);
    }
    return report(r, true);
}
