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
    // O_NOFOLLOW makes a symbolic link fail here instead of being followed. The descriptor stays
    // open in r after the read, since recover tries the record's lock on it.
    r.fd = ::openat(folder.fd(), name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    char *text = nullptr;
    if (r.fd < 0 || ::fstat(r.fd, &info) != 0 ||
        (text = r.text.resize(static_cast<std::size_t>(info.st_size))) == nullptr) {
        const int error = text == nullptr && r.fd >= 0 ? ENOMEM : errno;
        say(shown, "cannot read it: %s", std::strerror(error));
        return exit_status::of_errno(error, exit_status::not_written);
    }
    // Anything but a regular file is passed with mode 022, write permission for group and others,
    // so that the test of who may write refuses it too.
    if (const int status = refuse_unsafe(shown, info.st_uid, S_ISREG(info.st_mode) ? info.st_mode : 022);
        status != 0) {
        return status;
    }
    const ssize_t got = ::pread(r.fd, text, static_cast<std::size_t>(info.st_size), 0);
    r.text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return parse_record(r) ? 0 : exit_status::not_written;
}

void log_files(const journal_record &r, const char *what) noexcept
{
    byte_buffer files;
    list_files(r, files);
    log_line(LOG_NOTICE, "change %s %s %s", r.id, what, files.c_str());
}

} // namespace

int record_set::load(const journal_folder &folder) noexcept
{
    // A copy of the folder's descriptor, by the fcntl that the tool calls
    // anyway rather than by dup.
    DIR *const dir = ::fdopendir(::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0));
    // The stream owns the copy and closedir closes it, so folder.fd() stays open for the openat
    // calls of load_record.
    if (dir == nullptr) {
        const int error = errno;
        say(folder.shown(), "cannot read the journal folder: %s", std::strerror(error));
        return exit_status::of_errno(error, exit_status::not_written);
    }
    // The names first, then the records.
    byte_buffer names;
    std::size_t count = 0;
    char id[id_size + 1];
    record_state state;
    // The 64-bit reading: a 32-bit one fails where the folder's offsets
    // are 64-bit hashes, as ext4's are for a 32-bit program on a 64-bit
    // kernel (qemu-user).
    while (const dirent64 *e = ::readdir64(dir)) {
        if (read_record_name(e->d_name, id, state)) {
            // The length takes in the terminating null, so names holds one C string after another:
            // two names of 10 characters fill 22 bytes, and the loop below steps by strlen + 1.
            names.append(std::string_view(e->d_name, std::strlen(e->d_name) + 1));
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
    // The state follows the rename alone: when the rename from commit to rollback is made and the
    // sync then fails, the caller gets an error status with r.state at rollback.
    r.state = renamed ? to : r.state;
    if (!renamed || ::fsync(folder.fd()) != 0) {
        const int error = errno;
        say(folder.shown(), renamed ? "%s made, but cannot sync the journal folder: %s" : "cannot make %s: %s",
            to_name, std::strerror(error));
        return exit_status::of_errno(error, exit_status::not_written);
    }
    return 0;
}

// A step can be taken again from its first file, because a missing source counts as done. The
// record's state is not changed here, so after a failure the next recovery picks the step by the
// same state.
int step_files(const journal_record &r, file_step step) noexcept
{
    // Forward and back, the folders too; a file that the change made goes
    // back to none.
    for (int pass = step == file_step::sync ? 1 : 0; pass < (step <= file_step::back ? 2 : 1); ++pass) {
        // Pass 0 renames or removes files, pass 1 syncs their folders, so all renames come before
        // the first sync. The comparisons rest on the order of file_step: sync takes pass 1 alone,
        // forward and back both, discard and drop_old pass 0 alone.
        for (std::size_t i = 0; i < r.file_count; ++i) {
            const record_file &f = r.files[i];
            char new_path[PATH_MAX];
            char old_path[PATH_MAX];
            if ((!f.changed && step != file_step::discard) || !new_version_path(f.path, r.id, new_path) ||
                !old_version_path(f.path, r.id, old_path)) {
                continue;
            }
            if (pass == 1) {
                char folder[PATH_MAX];
                // The precision stops before the last slash and the format adds one back:
                // /etc/app.conf gives /etc/, and /app.conf gives / rather than an empty name. The
                // path must hold a slash.
                std::snprintf(folder, sizeof folder, "%.*s/", static_cast<int>(std::strrchr(f.path, '/') - f.path), f.path);
                const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const bool synced = fd >= 0 && ::fsync(fd) == 0;
                // Kept before close, which may set errno itself, as it does for the -1 of a failed
                // open.
                const int error = errno;
                ::close(fd);
                if (!synced) {
                    say(printable(folder).c_str(), "cannot sync the folder: %s", std::strerror(error));
                    return exit_status::of_errno(error, exit_status::not_written);
                }
                continue;
            }
            if (step == file_step::discard) {
                ::unlink(new_path);
            }
            // A file that the change made has no old version to return to, so back removes it.
            // Discard and drop_old share the removal of the old version.
            const bool ok = step == file_step::forward ? ::rename(new_path, f.path) == 0
                            : step != file_step::back  ? ::unlink(old_path) == 0
                            : f.made                   ? ::unlink(f.path) == 0
                                                       : ::rename(old_path, f.path) == 0;
            // ENOENT means that an earlier run got this far. Discard and drop_old only clean up,
            // so their failures are passed over.
            if (!ok && errno != ENOENT && step <= file_step::back) {
                const int error = errno;
                say(printable(f.path).c_str(), "cannot rename its %s version over it: %s",
                    step == file_step::forward ? "new" : "old", std::strerror(error));
                return exit_status::of_errno(error, exit_status::not_written);
            }
            // A new version that was cut off before its rename goes too.
            if (step == file_step::back) {
                ::unlink(new_path);
            }
        }
    }
    return 0;
}

int roll_back(const journal_folder &folder, journal_record &r) noexcept
{
    // The record is renamed before any file is touched: if the process dies halfway, the next
    // recover finds the state rollback and goes on backwards. A record already in that state skips
    // the rename.
    int status = r.state != record_state::rollback ? move_record(folder, r, record_state::rollback) : 0;
    status = status != 0 ? status : step_files(r, file_step::back);
    // Set before the last rename, so the command is still due when the files are back but that
    // rename fails.
    r.reload_due = status == 0 && r.reload != nullptr;
    return status != 0 ? status : move_record(folder, r, record_state::rolled_back);
}

int recover(const journal_folder &folder, record_set &records, bool loaded) noexcept
{
    int first = loaded ? 0 : records.load(folder);
    for (std::size_t i = 0; i < records.records.size() && first == 0; ++i) {
        journal_record &r = records.records[i];
        int status = 0;
        // Left null where there is nothing to log: a confirmed record, one already rolled back,
        // and a pending one whose lock a live waiter holds.
        const char *done = nullptr;
        char name[32];
        record_name(r.id, r.state, name);
        // Tested before r.complete: a record still in prepare may be cut short, and its change has
        // not replaced any real file yet.
        if (r.state == record_state::prepare) {
            // The files go before the record that names them; the other way round, a cut between
            // the two would leave versions that no recovery could find.
            step_files(r, file_step::discard);
            ::unlinkat(folder.fd(), name, 0);
            done = "was never committed: nothing changed";
        } else if (!r.complete) {
            status = refuse_damaged(folder, r);
        } else if (r.state == record_state::commit) {
            status = step_files(r, file_step::forward);
            // A change to confirm whose waiter never started: no one can.
            if (status == 0 && r.confirm) {
                status = roll_back(folder, r);
                done = "was left unconfirmed: rolled back";
            } else if (status == 0) {
                ::unlinkat(folder.fd(), name, 0);
                done = "was committed, and is now whole:";
            }
        } else if (r.state == record_state::rollback ||
                   (r.state == record_state::pending && ::flock(r.fd, LOCK_EX | LOCK_NB) == 0)) {
            // A waiter holds its pending change's record while it waits.
            status = roll_back(folder, r);
            done = "was not confirmed, and its waiter is gone: rolled back";
        } else if (r.state == record_state::confirmed) {
            // The record itself stays, so a later recovery takes this step again and passes over
            // old versions already gone.
            step_files(r, file_step::drop_old);
        }
        if (status == 0 && done != nullptr) {
            log_files(r, done);
        }
        first = status;
    }
    return first;
}

void list_files(const journal_record &r, byte_buffer &out, bool list) noexcept
{
    for (std::size_t i = 0; i < r.file_count; ++i) {
        const record_file &f = r.files[i];
        // With list, one turn for each changed file; otherwise one for each of its sections:
        // first_section 4 and section_count 3 give sections 4, 5 and 6. An unchanged file gets
        // none.
        for (std::size_t s = 0; f.changed && s < (list ? 1 : f.section_count); ++s) {
            out.append(list && !out.view().empty() ? " " : "");
            out.append(list ? printable(f.path).c_str() : f.path);
            if (!list) {
                out.append(' ');
                out.append(r.sections[f.first_section + s]);
                out.append('\n');
            }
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
            list_files(r, input, false);
            const int status = run_reload(r.reload, input.view(), r.asked ? nullptr : r.id);
            // A failure that was only logged does not reach the result, and a later success does
            // not clear an earlier failure.
            failed = r.asked && status != 0 ? status : failed;
        }
    }
    return failed;
}
