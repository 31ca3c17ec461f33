// SPDX-License-Identifier: MIT
#include "journal_folder.h"

#include "exit_status.h"
#include "message.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int refuse_unsafe(const char *shown, unsigned uid, unsigned mode) noexcept
{
    // 022 holds the write bits of the group and of others: mode 0755 passes, 0775 is refused.
    if (uid != ::geteuid() || (mode & 022) != 0) {
        say(shown, "%s: refused, and nothing in it run",
            uid != ::geteuid() ? "not its caller's own" : "others than its owner may write it");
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

int journal_folder::open(const char *option, bool make, bool optional) noexcept
{
    const char *from_environment = std::getenv("BRELCONFIG_JOURNAL");
    // An empty variable counts as unset. The pointer is kept and the string not copied, so the
    // string must outlive this object.
    path_ = option != nullptr                                           ? option
            : from_environment != nullptr && from_environment[0] != '\0' ? from_environment
                                                                         : BRELCONFIG_JOURNAL_DIR;
    shown_ = printable(path_);
    // False for a folder that was already there, and the sync of its parent below is then skipped.
    const bool made = make && ::mkdir(path_, 0700) == 0;
    fd_ = ::open(path_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        missing_ = errno == ENOENT;
        if (!make && (missing_ || (optional && errno == EACCES))) {
            return 0;
        }
        const int error = errno;
        say(shown(), "cannot open the journal folder: %s", std::strerror(error));
        return exit_status::of_errno(error, exit_status::not_written);
    }
    // Another user's records are none of a change's business that needs
    // no record of its own.
    int status = optional && info.st_uid != ::geteuid() ? -1 : refuse_unsafe(shown(), info.st_uid, info.st_mode);
    // Others may not even read what it holds.
    if (status == 0 && (info.st_mode & 077) != 0 && ::fchmod(fd_, 0700) != 0) {
        status = exit_status::not_permitted;
    }
    if (status != 0) {
        ::close(fd_);
        // Back at -1, present() is false. A status of -1, another user's folder where optional, is
        // no error and becomes 0.
        fd_ = -1;
        return status < 0 ? 0 : status;
    }
    // A folder just made survives a power cut with the records made in it.
    if (made) {
        const int parent = ::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(parent);
        ::close(parent);
    }
    return 0;
}

int journal_folder::lock(bool exclusive) noexcept
{
    // A flock lock belongs to the open file description, so the folder is opened anew: closing
    // this descriptor lets the lock go while fd_ stays usable. A duplicate of fd_ would stay
    // locked until both were closed.
    lock_fd_ = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (::flock(lock_fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            say(shown(), "cannot lock the journal folder: %s", std::strerror(errno));
            return exit_status::try_again; // as a file's lock: another try may take it
        }
    }
    return 0;
}

void journal_folder::unlock() noexcept
{
    // May be called twice, by a command and again by the destructor: the -1 makes the second call
    // do nothing.
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

bool journal_folder::appeared() const noexcept
{
    struct stat info {};
    // A failure other than ENOENT does not prove the folder absent, so it counts as appeared.
    return missing_ && (::stat(path_, &info) == 0 || errno != ENOENT);
}
