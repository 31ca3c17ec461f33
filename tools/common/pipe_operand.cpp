// SPDX-License-Identifier: MIT
#include "pipe_operand.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// PIPEFS_MAGIC (linux/magic.h): anonymous pipes live there, named FIFOs on
// the file system of their folder. Both are S_ISFIFO.
constexpr unsigned long pipefs_magic = 0x50495045;

bool is_anonymous_pipe(const struct stat &info, const struct statfs &fs) noexcept
{
    return S_ISFIFO(info.st_mode) && static_cast<unsigned long>(fs.f_type) == pipefs_magic;
}

// Whether a descriptor of this process other than own writes to the pipe
// of info. /proc/self/fd lists them all; unreadable, it tells nothing.
bool written_here(const struct stat &info, int own) noexcept
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return false;
    }
    const int listing = ::dirfd(folder);
    bool found = false;
    // The 64-bit reading, as the journal's listing reads (one call fewer).
    while (const dirent64 *entry = ::readdir64(folder)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd == own || fd == listing) {
            continue;
        }
        struct stat other {};
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
            ::fstat(static_cast<int>(fd), &other) == 0 && other.st_dev == info.st_dev &&
            other.st_ino == info.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

int open_anonymous_pipe(const char *path, int &error, bool any_stream) noexcept
{
    error = 0;
    // Judged by the path first, so that nothing else is opened here: a
    // named FIFO's writer must not see a reader come and go.
    struct stat info {};
    struct statfs fs {};
    if (::stat(path, &info) != 0) {
        return -1;
    }
    if (!S_ISFIFO(info.st_mode) || ::statfs(path, &fs) != 0 || !is_anonymous_pipe(info, fs)) {
        if (!any_stream || (!S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode))) {
            return -1;
        }
        // Read once as a stream: a FIFO's open waits for its writer.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        error = fd < 0 ? errno : 0;
        return fd;
    }
    // Without O_NONBLOCK, opening a pipe that has no writer left waits for
    // one; and the path may name a FIFO by now.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &info) != 0 || ::fstatfs(fd, &fs) != 0 || !is_anonymous_pipe(info, fs)) {
        ::close(fd); // changed since: the parser judges what it is now
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (written_here(info, fd)) {
        error = EDEADLK;
    } else if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
