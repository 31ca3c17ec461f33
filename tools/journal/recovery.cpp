// SPDX-License-Identifier: MIT
#include "recovery.h"

#include "exit_status.h"
#include "message.h"
#include "printable.h"
#include "program.h"
#include "reload.h"
#include "system_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// Reads the record called name into r, which state and id name.
int load_record(const journal_folder &folder, const char *name, journal_record &r) noexcept
{
    char shown[PATH_MAX + 40];
    std::snprintf(shown, sizeof shown, "%s/%s", folder.shown(), name);
    r.fd = ::openat(folder.fd(), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (r.fd < 0 || ::fstat(r.fd, &info) != 0) {
        say(shown, "cannot read it: %s", std::strerror(errno));
        return exit_status::not_written;
    }
    if (const int status = refuse_unsafe(shown, info.st_uid, S_ISREG(info.st_mode) ? info.st_mode : 022);
        status != 0) {
        return status;
    }
    char *text = r.text.resize(static_cast<std::size_t>(info.st_size));
    ssize_t got = 0;
    while (text != nullptr && (got = ::pread(r.fd, text, r.text.view().size(), 0)) < 0 && errno == EINTR) {
    }
    if (text == nullptr || got < 0) {
        say(shown, "cannot read it: %s", std::strerror(text == nullptr ? ENOMEM : errno));
        return exit_status::not_written;
    }
    r.text.resize(static_cast<std::size_t>(got));
    return parse_record(r) ? 0 : exit_status::not_written;
}

} // namespace

int sync_folders(const journal_record &r) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        const record_file &f = r.files[i];
        const std::size_t length = static_cast<std::size_t>(std::strrchr(f.path, '/') - f.path);
        bool synced = !f.changed;
        for (std::size_t j = 0; j < i && !synced; ++j) {
            synced = r.files[j].changed && std::strncmp(r.files[j].path, f.path, length + 1) == 0 &&
                     std::strchr(r.files[j].path + length + 1, '/') == nullptr;
        }
        if (synced) {
            continue;
        }
        char folder[PATH_MAX];
        std::memcpy(folder, f.path, length);
        folder[length == 0 ? 1 : length] = '\0';
        folder[0] = '/';
        const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            say(printable(folder).c_str(), "cannot sync the folder: %s", std::strerror(error));
            return exit_status::not_written;
        }
        ::close(fd);
    }
    return 0;
}

namespace {

int cannot(const char *step, const char *path) noexcept
{
    say(printable(path).c_str(), "cannot %s: %s", step, std::strerror(errno));
    return exit_status::not_written;
}

void log_files(const journal_record &r, const char *what) noexcept
{
    byte_buffer files;
    list_files(r, files);
    log_line(LOG_NOTICE, "change %s %s: %s", r.id, what, files.c_str());
}

} // namespace

int record_set::load(const journal_folder &folder) noexcept
{
    records.clear();
    DIR *const dir = ::fdopendir(::dup(folder.fd()));
    if (dir == nullptr) {
        say(folder.shown(), "cannot read the journal folder: %s", std::strerror(errno));
        return exit_status::not_written;
    }
    // The names first, then the records.
    byte_buffer names;
    std::size_t count = 0;
    char id[id_size + 1];
    record_state state;
    while (const dirent *e = ::readdir(dir)) {
        if (read_record_name(e->d_name, id, state)) {
            names.append(e->d_name);
            names.append('\0');
            ++count;
        }
    }
    ::closedir(dir);
    if (names.failed() || !records.make(count)) {
        say_errno(folder.shown(), ENOMEM);
        return exit_status::not_written;
    }
    const char *name = names.c_str();
    for (std::size_t i = 0; i < count; ++i, name += std::strlen(name) + 1) {
        journal_record &r = records[i];
        read_record_name(name, r.id, r.state);
        if (const int status = load_record(folder, name, r); status != 0) {
            return status;
        }
    }
    return 0;
}

journal_record *record_set::find(const char *id) noexcept
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (std::strcmp(records[i].id, id) == 0) {
            return &records[i];
        }
    }
    return nullptr;
}

int refuse_damaged(const journal_folder &folder, const journal_record &r) noexcept
{
    char name[32];
    record_name(r.id, r.state, name);
    std::fprintf(stderr,
                 "%s: %s/%s: damaged: it does not end as a record does; nothing changed: put its "
                 "files right by hand, then remove it (brelconfig(1), RECOVERY)\n",
                 program, folder.shown(), name);
    return exit_status::not_loaded;
}

int move_record(const journal_folder &folder, journal_record &r, record_state to) noexcept
{
    char from_name[32];
    char to_name[32];
    record_name(r.id, r.state, from_name);
    record_name(r.id, to, to_name);
    const bool renamed = ::renameat(folder.fd(), from_name, folder.fd(), to_name) == 0;
    r.state = renamed ? to : r.state;
    if (!renamed || ::fsync(folder.fd()) != 0) {
        say(folder.shown(), "cannot %s change %s as %s: %s", renamed ? "sync the record of" : "record",
            r.id, to_name + id_size + 1, std::strerror(errno));
        return exit_status::not_written;
    }
    return 0;
}

void discard(const journal_folder &folder, journal_record &r) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        char path[PATH_MAX];
        if (new_version_path(r.files[i].path, r.id, path)) {
            ::unlink(path);
        }
        if (old_version_path(r.files[i].path, r.id, path)) {
            ::unlink(path);
        }
    }
    char name[32];
    record_name(r.id, r.state, name);
    ::unlinkat(folder.fd(), name, 0);
}

int roll_forward(const journal_record &r) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        char path[PATH_MAX];
        const record_file &f = r.files[i];
        if (f.changed && new_version_path(f.path, r.id, path) && ::rename(path, f.path) != 0 &&
            errno != ENOENT) {
            return cannot("rename its new version over it", f.path);
        }
    }
    return sync_folders(r);
}

int roll_back(const journal_folder &folder, journal_record &r) noexcept
{
    if (r.state != record_state::rollback) {
        if (const int status = move_record(folder, r, record_state::rollback); status != 0) {
            return status;
        }
    }
    for (std::size_t i = 0; i < r.file_count; ++i) {
        char path[PATH_MAX];
        const record_file &f = r.files[i];
        if (!f.changed) {
            continue;
        }
        // Its old version, whatever was done to the file since: the one
        // known to work (a file made by the change goes).
        if (f.made ? ::unlink(f.path) != 0 && errno != ENOENT
                   : old_version_path(f.path, r.id, path) && ::rename(path, f.path) != 0 &&
                         errno != ENOENT) {
            return cannot("restore its old version", f.path);
        }
        // The new version, where the change was cut off before its rename.
        if (new_version_path(f.path, r.id, path)) {
            ::unlink(path);
        }
    }
    if (const int status = sync_folders(r); status != 0) {
        return status;
    }
    r.reload_due = r.reload != nullptr;
    return move_record(folder, r, record_state::rolled_back);
}

void drop_old_versions(const journal_record &r) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        char path[PATH_MAX];
        if (r.files[i].changed && old_version_path(r.files[i].path, r.id, path)) {
            ::unlink(path);
        }
    }
}

int recover(const journal_folder &folder, record_set &records) noexcept
{
    const int status = records.load(folder);
    return status != 0 ? status : recover_loaded(folder, records);
}

int recover_loaded(const journal_folder &folder, record_set &records) noexcept
{
    int first = 0;
    for (std::size_t i = 0; i < records.records.size(); ++i) {
        journal_record &r = records.records[i];
        int status = 0;
        if (r.state == record_state::prepare) {
            discard(folder, r);
            log_line(LOG_NOTICE, "change %s was never committed: nothing changed", r.id);
            continue;
        }
        if (!r.complete) {
            status = refuse_damaged(folder, r);
        } else if (r.state == record_state::commit) {
            status = roll_forward(r);
            if (status == 0 && r.confirm) {
                // Its waiter never started: nothing can confirm it.
                status = roll_back(folder, r);
                if (status == 0) {
                    log_files(r, "was left unconfirmed: rolled back");
                }
            } else if (status == 0) {
                char name[32];
                record_name(r.id, r.state, name);
                ::unlinkat(folder.fd(), name, 0);
                log_files(r, "was committed: made whole");
            }
        } else if (r.state == record_state::pending || r.state == record_state::rollback) {
            // A waiter holds its pending change's record while it waits.
            if (r.state == record_state::pending && ::flock(r.fd, LOCK_EX | LOCK_NB) != 0) {
                continue;
            }
            status = roll_back(folder, r);
            if (status == 0) {
                log_files(r, "was not confirmed, and its waiter is gone: rolled back");
            }
        } else if (r.state == record_state::confirmed) {
            drop_old_versions(r);
        }
        first = first != 0 ? first : status;
    }
    return first;
}

void reload_input(const journal_record &r, byte_buffer &out) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        const record_file &f = r.files[i];
        for (std::size_t s = 0; s < f.section_count; ++s) {
            out.append(f.path);
            out.append(' ');
            out.append(r.sections[f.first_section + s]);
            out.append('\n');
        }
    }
}

int run_due_reloads(record_set &records) noexcept
{
    int failed = 0;
    for (std::size_t i = 0; i < records.records.size(); ++i) {
        journal_record &r = records.records[i];
        if (r.reload_due) {
            byte_buffer input;
            reload_input(r, input);
            const int status = run_reload(r.reload, input.view(), r.asked ? nullptr : r.id);
            failed = r.asked && status != 0 ? status : failed;
        }
    }
    return failed;
}

int recover_journal(const char *option) noexcept
{
    journal_folder folder;
    record_set records;
    int status = folder.open(option, false);
    if (status == 0 && folder.present()) {
        status = folder.lock(true);
        status = status != 0 ? status : recover(folder, records);
        folder.unlock();
        run_due_reloads(records);
    }
    return status;
}

void list_files(const journal_record &r, byte_buffer &out) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        if (r.files[i].changed) {
            out.append(out.view().empty() ? "" : " ");
            out.append(printable(r.files[i].path).c_str());
        }
    }
}
