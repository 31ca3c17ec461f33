/*
 * Changes one configuration file by building an edited copy and checking it before it takes the
 * file's place. change_by_groups turns arguments into a list of changes for change_file, which
 * locks the file, loads it through the library and drops the sets that would alter nothing. The
 * edited text goes to a new file, which is loaded again and compared with the old store plus the
 * changes. Only a match leads to replace(), so the order lock, read, write_new, check, replace
 * must stay.
 */
#include "change_file.h"

#include "brelconfig.h"
#include "commit_file.h"
#include "diagnose.h"
#include "listing.h"
#include "printable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Lets each return path below close its handle without saying so; unique_ptr skips the call for
// null.
struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_deleter>;

// The store's value of the change's key, or null.
const char *stored(const config_t *handle, const change &c) noexcept
{
    const char *value = nullptr;
    // A null handle stands for a file that does not exist yet, so every key reads as absent. The
    // names are passed without a length, so section and key must view whole null-terminated
    // strings, as those taken from argv do.
    return handle != nullptr && config_getstr(handle, c.section.data(), c.key.data(), &value) == 1
               ? value
               : nullptr;
}

// Null means that no change touches this name, so its old value must survive.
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
    // A listing that is not complete cannot prove the stores equal, so running out of memory here
    // counts as a mismatch too.
    if (!now || read_listing(path, now.get(), false, now_names) != listing_status::complete) {
        return false;
    }
    // With 5 old names, one removal, one new key and one overwrite, this gives 5 - 1 + 1 = 5. The
    // sum holds only if removals name stored keys and no key comes twice; change_file and
    // refuse_repeats see to that.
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
        // A removed key must be gone; any other old name must have its new value if a change gives
        // one, else its old value.
        if (c != nullptr && c->remove) {
            if (value != nullptr) {
                return false;
            }
        } else if (value == nullptr ||
                   std::string_view(value) != (c != nullptr ? c->value : std::string_view(name.value))) {
            return false;
        }
    }
    // The loop above visits old names only, so keys that the changes add are checked here.
    for (std::size_t i = 0; i < count; ++i) {
        const char *value = stored(now.get(), changes[i]);
        if (!changes[i].remove && (value == nullptr || std::string_view(value) != changes[i].value)) {
            return false;
        }
    }
    return true;
}

// Needs e.refused to point to the refused change. A part that is neither "section" nor "key" is
// reported as the value. The printable temporaries last until fprintf returns, which keeps their
// c_str() pointers valid.
void say_unwritable(const change_request &r, const char *shown, const edit_result &e) noexcept
{
    const change &c = *e.refused;
    if (std::strcmp(e.what, "section") == 0) {
        std::fprintf(stderr, "%s: %s: section \"%s\" cannot be written in the file syntax: %s\n",
                     r.program, shown, printable(c.section).c_str(), e.reason);
    } else {
        std::fprintf(stderr, "%s: %s: %s\"%s\" in section \"%s\" cannot be written in the file syntax: %s\n",
                     r.program, shown, std::strcmp(e.what, "key") == 0 ? "key " : "value of key ",
                     printable(c.key).c_str(), printable(c.section).c_str(), e.reason);
    }
}

int not_written(const change_request &r, const char *shown, const file_commit &commit) noexcept
{
    const commit_failure f = commit.failure();
    // A failure after the rename finds the new content already in place, so the message says so,
    // though the exit status is the same.
    const char *const done = commit.renamed() ? "changed, but " : "";
    if (f.sys_errno != 0) {
        std::fprintf(stderr, "%s: %s: %scannot %s: %s\n", r.program, shown, done, f.step,
                     std::strerror(f.sys_errno));
    } else {
        std::fprintf(stderr, "%s: %s: %scannot %s\n", r.program, shown, done, f.step);
    }
    return change_exit::not_written;
}

int out_of_memory(const change_request &r, const char *shown) noexcept
{
    std::fprintf(stderr, "%s: %s: %s\n", r.program, shown, std::strerror(ENOMEM));
    return change_exit::not_written;
}

int report(const change_request &r, bool changed) noexcept
{
    if (r.report) {
        std::puts(changed ? "changed" : "unchanged");
    }
    // Flushing here turns a failed write of buffered output into an exit status. After a change
    // this runs once the file is replaced, so not_written can also mean that only the output was
    // lost.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write output: %s\n", r.program, std::strerror(errno));
        return change_exit::not_written;
    }
    return change_exit::done;
}

} // namespace

int change_file(const change_request &r) noexcept
{
    const printable shown_name(r.operand);
    const char *const shown = shown_name.c_str();
    // Every change is checked before the lock is taken, so one that cannot be written stops the
    // request before the file is touched.
    for (std::size_t i = 0; i < r.count; ++i) {
        const edit_result e = check_writable(r.changes[i]);
        if (e.status == edit_status::out_of_memory) {
            return out_of_memory(r, shown);
        }
        if (e.status != edit_status::done) {
            say_unwritable(r, shown, e);
            return change_exit::not_loaded;
        }
    }
    file_commit commit;
    if (!commit.lock(r.operand)) {
        // The cases go from narrow to general: a file that cannot be read is a load failure, a
        // missing one matters to commands that do not create, and the rest are write failures.
        if (commit.unreadable()) {
            explain_load_failure(stderr, r.program, r.operand, shown, commit.failure().sys_errno);
            return change_exit::not_loaded;
        }
        if (!r.creates && commit.failure().sys_errno == ENOENT) {
            std::fprintf(stderr, "%s: %s: %s\n", r.program, shown, std::strerror(ENOENT));
            return change_exit::not_loaded; // nothing to unset, as get would find nothing
        }
        return not_written(r, shown, commit);
    }
    byte_buffer text;
    handle_ptr old;
    listing names;
    // For a missing file that may be created, old stays null and text and names stay empty, so
    // each set counts as a new key.
    if (commit.exists()) {
        // Cleared so that an error left by an earlier call is not reported as the reason for a
        // failed load.
        errno = 0;
        old.reset(config_open(commit.path()));
        if (!old) {
            explain_load_failure(stderr, r.program, commit.path(), shown, errno);
            return change_exit::not_loaded;
        }
        if (!commit.read_old(text)) {
            return not_written(r, shown, commit);
        }
        const listing_status status = read_listing(commit.path(), old.get(), false, names);
        if (status == listing_status::out_of_memory) {
            return out_of_memory(r, shown);
        }
        if (status != listing_status::complete) {
            std::fprintf(stderr, "%s: %s: changed while it was read\n", r.program, shown);
            return change_exit::not_loaded;
        }
    } else if (!r.creates) {
        std::fprintf(stderr, "%s: %s: %s\n", r.program, shown, std::strerror(ENOENT));
        return change_exit::not_loaded;
    }
    // The changes that change the store.
    malloc_ptr<change[]> made;
    std::size_t made_capacity = 0;
    // The extra entry keeps the requested size above zero even when there are no changes.
    if (!reserve(made, made_capacity, r.count + 1)) {
        return out_of_memory(r, shown);
    }
    std::size_t count = 0;
    bool missing = false;
    // A set to the value already stored is dropped. With a=1 and b=2 stored, setting a=1 and b=3
    // leaves only b=3 in made, and count is 1.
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
    // One absent key refuses the whole request: unsetting two keys of which one exists removes
    // neither. This also keeps the expected count in loads_as_intended from dropping below zero.
    if (missing) {
        return change_exit::not_found;
    }
    // Nothing differs, so the file is not rewritten.
    if (count == 0) {
        return report(r, false);
    }
    byte_buffer edited;
    const edit_result e = edit_text(text.view(), made.get(), count, edited);
    switch (e.status) {
    case edit_status::done:
        break;
    case edit_status::unwritable:
        say_unwritable(r, shown, e);
        return change_exit::not_loaded;
    case edit_status::out_of_memory:
        return out_of_memory(r, shown);
    case edit_status::no_such_line: // the parser in use reads a line that this grammar does not
        std::fprintf(stderr, "%s: %s: the parser in use would not read the change as intended: nothing written\n",
                     r.program, shown);
        return change_exit::not_loaded;
    }
    if (!commit.write_new(edited.view())) {
        return not_written(r, shown, commit);
    }
    // The old file is still in place here, so a mismatch can be refused without losing it.
    if (!loads_as_intended(commit.new_path(), old.get(), names, made.get(), count)) {
        std::fprintf(stderr, "%s: %s: the parser in use would not read the change as intended: nothing written\n",
                     r.program, shown);
        return change_exit::not_loaded;
    }
    if (!commit.replace()) {
        return not_written(r, shown, commit);
    }
    return report(r, true);
}

// Leaves first at the first operand. For "--report", "--", "-x" it sets report and leaves first at
// 2, so "-x" is an operand.
int read_change_options(int argc, char **argv, bool &report, int &first,
                        usage_error_function usage_error) noexcept
{
    report = false;
    first = 0;
    // A lone "-" ends the loop as an operand.
    while (first < argc && argv[first][0] == '-' && argv[first][1] != '\0') {
        // first moves on before the test, so "--" itself is consumed.
        const std::string_view option = argv[first++];
        if (option == "--") {
            break;
        }
        if (option != "--report") {
            return usage_error("unknown option '%s'", printable(option).c_str());
        }
        if (report) {
            return usage_error("'--report' given twice");
        }
        report = true;
    }
    return 0;
}

namespace {

// A usage error when two changes name the same key; else 0.
int refuse_repeats(const change *changes, std::size_t count, usage_error_function usage_error) noexcept
{
    // Repeats would break later steps: change_of returns the first match only, and a new key given
    // twice would add 2 to the expected count where the store gains 1.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (changes[j].section == changes[i].section && changes[j].key == changes[i].key) {
                return usage_error("key '%s' in section '%s' given twice",
                                   printable(changes[i].key).c_str(),
                                   printable(changes[i].section).c_str());
            }
        }
    }
    return 0;
}

} // namespace

int change_by_groups(int argc, char **argv, const grouped_changes &command,
                     usage_error_function usage_error) noexcept
{
    bool report = false;
    int first = 0;
    if (const int status = read_change_options(argc, argv, report, first, usage_error); status != 0) {
        return status;
    }
    // A removal takes a section and a key; a set takes a value as well.
    const int group = command.remove ? 2 : 3;
    const int count = argc - first;
    char **const operands = argv + first;
    if (count < 1 + group) {
        return usage_error("%s", command.too_few);
    }
    // The file comes first, then whole groups. For a set, 7 operands give (7 - 1) % 3 = 0 and two
    // changes; 6 operands leave a remainder of 2 and are refused.
    if ((count - 1) % group != 0) {
        return usage_error("%s", command.not_whole_groups);
    }
    // The option loop lets "-" through as an operand, so it is refused here.
    if (std::strcmp(operands[0], "-") == 0) {
        return usage_error("%s", command.not_standard_input);
    }
    const std::size_t changes_count = static_cast<std::size_t>((count - 1) / group);
    malloc_ptr<change[]> changes;
    std::size_t capacity = 0;
    if (!reserve(changes, capacity, changes_count)) {
        return change_exit::not_written;
    }
    for (std::size_t i = 0; i < changes_count; ++i) {
        char **const at = operands + 1 + static_cast<std::size_t>(group) * i;
        // The views point into argv, not to copies; each covers a whole argument, so its data() is
        // null-terminated, as stored() needs.
        changes[i] = {at[0], at[1], command.remove ? std::string_view() : at[2], command.remove};
    }
    if (const int status = refuse_repeats(changes.get(), changes_count, usage_error); status != 0) {
        return status;
    }
    // Only sets may create the file; a removal from a missing file fails.
    return change_file({"brelconfig", operands[0], changes.get(), changes_count, !command.remove, report});
}
