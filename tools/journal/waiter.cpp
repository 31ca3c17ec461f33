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
    if (first > last) {
        return;
    }
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0) {
        return;
    }
#endif
    rlimit limit {};
    const unsigned most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                              ? static_cast<unsigned>(limit.rlim_cur)
                              : 65536;
    for (unsigned fd = first; fd <= last && fd < most; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Closes every descriptor from 3 on but the three kept (-1: none).
void close_all_but(int a, int b, int c) noexcept
{
    int keep[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (keep[j] < keep[i]) {
                const int k = keep[i];
                keep[i] = keep[j];
                keep[j] = k;
            }
        }
    }
    unsigned from = 3;
    for (const int k : keep) {
        if (k >= static_cast<int>(from)) {
            close_from(from, static_cast<unsigned>(k) - 1);
            from = static_cast<unsigned>(k) + 1;
        }
    }
    close_from(from, UINT_MAX);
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

[[noreturn]] void wait_and_expire(journal_folder &folder, journal_record &r) noexcept
{
    // Woken when a record leaves the folder's names: a confirm or a
    // rollback renames it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch >= 0) {
        ::inotify_add_watch(watch, folder.path(), IN_MOVED_FROM | IN_DELETE);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(null, fd);
    }
    close_all_but(folder.fd(), r.fd, watch);
    folder.left_behind();
    ::chdir("/");
    while (still_pending(folder, r)) {
        const int timeout = wait_for(r.deadline, clock_now());
        if (timeout == 0) {
            if (folder.lock(true) != 0) {
                break;
            }
            if (!still_pending(folder, r)) {
                continue; // confirmed as the deadline came
            }
            if (roll_back(folder, r) == 0) {
                byte_buffer files;
                list_files(r, files);
                log_line(LOG_NOTICE, "change %s was not confirmed within %lu s: rolled back %s", r.id,
                         r.within, files.c_str());
            }
            folder.unlock();
            if (r.reload_due) {
                byte_buffer input;
                reload_input(r, input);
                run_reload(r.reload, input.view(), r.id);
            }
            ::_exit(0);
        }
        pollfd events{watch, POLLIN, 0};
        if (::poll(&events, watch >= 0 ? 1 : 0, timeout) > 0) {
            char buffer[4096];
            static_cast<void>(::read(watch, buffer, sizeof buffer));
        }
    }
    char name[32];
    record_name(r.id, record_state::confirmed, name);
    struct stat confirmed {};
    if (::fstatat(folder.fd(), name, &confirmed, 0) == 0) {
        log_line(LOG_NOTICE, "change %s confirmed", r.id);
    }
    ::_exit(0);
}

} // namespace

int start_waiter(journal_folder &folder, journal_record &r) noexcept
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return errno;
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
    }
    // A session of its own, and then a child of it, which is no session's
    // leader and so can never gain a controlling terminal.
    if (::setsid() < 0) {
        ::_exit(1);
    }
    const pid_t waiter = ::fork();
    if (waiter != 0) {
        ::_exit(waiter < 0 ? 1 : 0);
    }
    wait_and_expire(folder, r);
}
