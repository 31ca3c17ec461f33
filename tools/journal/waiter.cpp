// SPDX-License-Identifier: MIT
#include "waiter.h"

#include "deadline.h"
#include "recovery.h"
#include "reload.h"
#include "system_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// Closes every descriptor from first to last (close_range came with Linux
// 5.9; before it, one at a time up to the limit of open files).
void close_from(unsigned first, unsigned last) noexcept
{
#ifdef SYS_close_range
    if (first > last || ::syscall(SYS_close_range, first, last, 0) == 0) {
        return;
    }
#endif
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    for (unsigned fd = first; fd <= last && fd < limit.rlim_cur && fd < 65536; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Whether the record is still the pending one that the waiter holds.
bool still_pending(const journal_folder &folder, const journal_record &r) noexcept
{
    char name[32];
    record_name(r.id, record_state::pending, name);
    struct stat held {};
    struct stat now {};
    return ::fstat(r.fd, &held) == 0 && ::fstatat(folder.fd(), name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_ino == now.st_ino && held.st_dev == now.st_dev;
}

// Of its caller's descriptors only the record, above the standard streams,
// which go to /dev/null.
void leave_caller(journal_record &r) noexcept
{
    const int held = ::fcntl(r.fd, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(null, fd);
    }
    close_from(3, static_cast<unsigned>(held) - 1);
    close_from(static_cast<unsigned>(held) + 1, UINT_MAX);
    r.fd = held;
}

[[noreturn]] void wait_and_expire(const char *path, journal_record &r) noexcept
{
    journal_folder folder;
    folder.open(path, false);
    // Woken when a record leaves the folder's names: a confirm or a
    // rollback renames it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, path, IN_MOVED_FROM | IN_DELETE);
    ::chdir("/");
    while (folder.present() && still_pending(folder, r)) {
        const int timeout = wait_for(r.deadline, clock_now());
        if (timeout != 0) {
            pollfd events{watch, POLLIN, 0};
            char buffer[4096];
            if (::poll(&events, watch >= 0 ? 1 : 0, timeout) > 0) {
                static_cast<void>(::read(watch, buffer, sizeof buffer));
            }
            continue;
        }
        if (folder.lock(true) != 0 || !still_pending(folder, r)) {
            break; // confirmed as the deadline came
        }
        if (roll_back(folder, r) == 0) {
            byte_buffer files;
            list_files(r, files);
            log_line(LOG_NOTICE, "change %s was not confirmed within %lu s: rolled back %s", r.id, r.within,
                     files.c_str());
        }
        folder.unlock();
        if (r.reload_due) {
            byte_buffer input;
            list_files(r, input, false);
            run_reload(r.reload, input.view(), r.id);
        }
        ::_exit(0);
    }
    char name[32];
    record_name(r.id, record_state::confirmed, name);
    struct stat confirmed {};
    if (::fstatat(folder.fd(), name, &confirmed, 0) == 0) {
        log_line(LOG_NOTICE, "change %s confirmed in time", r.id);
    }
    ::_exit(0);
}

} // namespace

int start_waiter(const journal_folder &folder, journal_record &r) noexcept
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
    }
    if (child < 0) {
        return errno;
    }
    // A session of its own, and then a child of it, which is no session's
    // leader and so can never gain a controlling terminal; by the time the
    // caller goes on, nothing of its own is held here.
    const pid_t session = ::setsid();
    leave_caller(r);
    const pid_t waiter = session < 0 ? -1 : ::fork();
    if (waiter != 0) {
        ::_exit(waiter < 0 ? 1 : 0);
    }
    wait_and_expire(folder.path(), r);
}
