// SPDX-License-Identifier: MIT
#include "journal_folder.h"

#include "exit_status.h"
#include "message.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's own folder synced, so that a folder just made survives a
// power cut with the records made in it.
void sync_parent(const char *path) noexcept
{
    char parent[PATH_MAX];
    const char *slash = std::strrchr(path, '/');
    const std::size_t size = slash == nullptr ? 0 : slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (size >= sizeof parent) {
        return;
    }
    std::memcpy(parent, size == 0 ? "." : path, size == 0 ? 1 : size);
    parent[size == 0 ? 1 : size] = '\0';
    const int fd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int refuse_unsafe(const char *shown, unsigned uid, unsigned mode) noexcept
{
    if (uid != ::geteuid()) {
        say(shown, "is user %u's, not its caller's: refused, and nothing in it run", uid);
        return exit_status::not_permitted;
    }
    if ((mode & 022) != 0) {
        say(shown, "may be written by others than its owner: refused, and nothing in it run "
                   "(chmod go-w it)");
        return exit_status::not_permitted;
    }
    return 0;
}

journal_folder::~journal_folder()
{
    unlock();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int journal_folder::open(const char *option, bool make) noexcept
{
    const char *from_environment = std::getenv("BRELCONFIG_JOURNAL");
    path_ = option != nullptr                                           ? option
            : from_environment != nullptr && from_environment[0] != '\0' ? from_environment
                                                                         : BRELCONFIG_JOURNAL_DIR;
    shown_ = printable(path_);
    if (make && ::mkdir(path_, 0700) == 0) {
        sync_parent(path_);
    }
    const int fd = ::open(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (!make && (errno == ENOENT || errno == EACCES)) {
            missing_ = errno == ENOENT;
            return 0;
        }
        say(shown(), "cannot open the journal folder: %s", std::strerror(errno));
        return errno == EACCES || errno == EPERM ? exit_status::not_permitted : exit_status::not_written;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return exit_status::not_written;
    }
    if (!make && info.st_uid != ::geteuid()) {
        ::close(fd);
        return 0;
    }
    if (const int status = refuse_unsafe(shown(), info.st_uid, info.st_mode); status != 0) {
        ::close(fd);
        return status;
    }
    // Others may not even read what it holds.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        say(shown(), "cannot make the journal folder private: %s", std::strerror(errno));
        ::close(fd);
        return exit_status::not_permitted;
    }
    fd_ = fd;
    return 0;
}

int journal_folder::lock(bool exclusive) noexcept
{
    lock_fd_ = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (lock_fd_ >= 0 && ::flock(lock_fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            ::close(lock_fd_);
            lock_fd_ = -1;
        }
    }
    if (lock_fd_ < 0) {
        say(shown(), "cannot lock the journal folder: %s", std::strerror(errno));
        return exit_status::not_written;
    }
    return 0;
}

void journal_folder::unlock() noexcept
{
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

bool journal_folder::appeared() const noexcept
{
    struct stat info {};
    return missing_ && (::stat(path_, &info) == 0 || errno != ENOENT);
}
