// SPDX-License-Identifier: MIT
#include "commit_file.h"

#include "text_view.h"
#include "write_all.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::string_view_literals;

// Copies the parts, one after another, to out (size PATH_MAX); false when
// they do not fit.
bool copy_path(char *out, std::initializer_list<std::string_view> parts) noexcept
{
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    if (size >= PATH_MAX) {
        return false;
    }
    char *at = out;
    for (const std::string_view part : parts) {
        if (!part.empty()) { // an empty view's data may be null
            std::memcpy(at, part.data(), part.size());
            at += part.size();
        }
    }
    *at = '\0';
    return true;
}

int lock_exclusively(int fd) noexcept
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

// A record lock too, for writers that take lockf or fcntl locks (crudini),
// which flock does not exclude. A read lock, since the descriptor is open
// for reading only, excludes their write locks all the same; one of an
// open file description, since a process's classic record locks all go
// with the first close of any descriptor of the file, and a load opens and
// closes it.
int lock_records(int fd) noexcept
{
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno == EINVAL) {
            return 0; // a kernel before 3.15: flock alone
        }
        if (errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

bool same_file(const struct stat &a, const struct stat &b) noexcept
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether b is the file a was, as it was: any write or rename since, in
// place or over it, changes one of these.
bool unchanged(const struct stat &a, const struct stat &b) noexcept
{
    return same_file(a, b) && a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file at fd holds exactly text: a write that claimed more than
// it wrote is caught here.
bool reads_back(int fd, std::string_view text) noexcept
{
    char buffer[16384];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        const auto n = static_cast<std::size_t>(got);
        if (n == 0) {
            return static_cast<std::size_t>(at) == text.size();
        }
        if (static_cast<std::size_t>(at) + n > text.size() ||
            std::memcmp(buffer, text.data() + at, n) != 0) {
            return false;
        }
        at += got;
    }
}

} // namespace

// The new file lives beside the old, in the same folder, so the rename
// stays on one file system and never leaves the folder.
bool path_beside(const char *target, std::string_view suffix, char (&out)[PATH_MAX]) noexcept
{
    const std::string_view path = target;
    const std::size_t slash = path.rfind('/');
    return copy_path(out, {slice(path, 0, slash + 1), "."sv, slice(path, slash + 1), ".brelconfig-"sv,
                           suffix});
}

file_commit::~file_commit()
{
    if (temp_fd_ >= 0) {
        ::close(temp_fd_);
    }
    // While the lock is held: the name is the next writer's after that.
    if (temp_made_) {
        ::unlink(temp_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (folder_fd_ >= 0) {
        ::close(folder_fd_);
    }
}

bool file_commit::fail(const char *step, int sys_errno, const char *object, bool locking) noexcept
{
    failure_ = {step, sys_errno, object, locking};
    return false;
}

bool file_commit::resolve(const char *operand) noexcept
{
    if (char *real = ::realpath(operand, nullptr)) {
        const bool fits = copy_path(target_, {real});
        std::free(real);
        if (!fits) {
            return fail("follow the path", ENAMETOOLONG);
        }
    } else {
        if (errno != ENOENT) {
            return fail("follow the path", errno); // a loop of links, too
        }
        // A new file: its folder must exist. A link whose target does not
        // exist yet (before a first boot) leads to the file to make, and
        // stays a link.
        char followed[PATH_MAX];
        if (!copy_path(followed, {operand})) {
            return fail("follow the path", ENAMETOOLONG);
        }
        // A loop made since realpath looked, too, ends.
        for (int links = 0;; ++links) {
            char to[PATH_MAX];
            const ssize_t size = ::readlink(followed, to, sizeof to);
            if (size < 0) {
                break; // no link (EINVAL), or nothing there
            }
            if (links == 40) {
                return fail("follow the path", ELOOP);
            }
            const std::string_view from = followed;
            const std::size_t slash = from.rfind('/');
            // Relative to the link's own folder.
            const std::string_view folder =
                to[0] == '/' || slash == std::string_view::npos ? ""sv : slice(from, 0, slash + 1);
            char next[PATH_MAX];
            if (size == sizeof to || !copy_path(next, {folder, {to, static_cast<std::size_t>(size)}})) {
                return fail("follow the symbolic link", ENAMETOOLONG);
            }
            std::memcpy(followed, next, sizeof next);
        }
        const std::string_view path = followed;
        const std::size_t slash = path.rfind('/');
        const std::string_view base = slash == std::string_view::npos ? path : slice(path, slash + 1);
        if (base.empty() || base == "."sv || base == ".."sv) {
            return fail("create it", EISDIR);
        }
        char folder[PATH_MAX];
        if (!copy_path(folder, {slash == std::string_view::npos ? "."sv
                                : slash == 0                    ? "/"sv
                                                                : slice(path, 0, slash)})) {
            return fail("follow the path", ENAMETOOLONG);
        }
        char *real_folder_path = ::realpath(folder, nullptr);
        if (real_folder_path == nullptr) {
            return fail("create it", errno);
        }
        const std::string_view real_folder = real_folder_path;
        const bool fits = copy_path(target_, {real_folder, real_folder == "/"sv ? ""sv : "/"sv, base});
        std::free(real_folder_path);
        if (!fits) {
            return fail("follow the path", ENAMETOOLONG);
        }
    }
    const std::string_view target = target_;
    const std::size_t slash = target.rfind('/');
    if (!copy_path(folder_, {slash == 0 ? "/"sv : slice(target, 0, slash)}) || !name_new("new")) {
        return fail("follow the path", ENAMETOOLONG);
    }
    return true;
}

bool file_commit::name_new(std::string_view suffix) noexcept
{
    return path_beside(target_, suffix, temp_);
}

bool file_commit::lock(const int *held, std::size_t count) noexcept
{
    for (;;) {
        // Non-blocking: a FIFO must not hang the open (a load refuses it).
        const int fd = ::open(target_, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            struct stat now {};
            if (lock_exclusively(fd) != 0 || lock_records(fd) != 0 || ::fstat(fd, &old_) != 0) {
                const int error = errno;
                ::close(fd);
                return fail("lock it", error, nullptr, true);
            }
            // Another writer may have renamed a new file over the one locked.
            if (::stat(target_, &now) != 0 || !same_file(now, old_)) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            exists_ = true;
            descriptor_path(fd, held_);
            return true;
        }
        if (errno != ENOENT) {
            unreadable_ = true;
            return fail("open it", errno);
        }
        // No file to lock: the folder stands in until one exists.
        int folder = ::open(folder_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            return fail("open its folder", errno);
        }
        struct stat opened;
        struct stat other;
        for (std::size_t i = 0; i < count; ++i) {
            if (::fstat(folder, &opened) == 0 && ::fstat(held[i], &other) == 0 && same_file(opened, other)) {
                ::close(folder);
                folder = ::fcntl(held[i], F_DUPFD_CLOEXEC, 0); // that lock, shared
            }
        }
        if (lock_exclusively(folder) != 0) {
            const int error = errno;
            ::close(folder);
            return fail("lock its folder", error, nullptr, true);
        }
        struct stat now {};
        if (::stat(target_, &now) == 0 || errno != ENOENT) {
            ::close(folder); // made meanwhile: lock that
            continue;
        }
        folder_fd_ = folder;
        exists_ = false;
        return true;
    }
}

bool file_commit::read_old(byte_buffer &out) noexcept
{
    out.clear();
    const int error = out.append_from(fd_);
    return error == 0 || fail("read it", error);
}

bool file_commit::write_new(std::string_view text) noexcept
{
    // Whoever may write the folder may rename over any file in it: a change
    // is refused where its caller could not write the file itself (root
    // may), as an edit in place would be. A read-only file system is named
    // here, before any step that it would fail.
    if (exists_ && ::faccessat(AT_FDCWD, target_, W_OK, AT_EACCESS) != 0) {
        return fail("write it", errno);
    }
    if (::faccessat(AT_FDCWD, folder_, W_OK | X_OK, AT_EACCESS) != 0) {
        return fail("write its folder", errno, folder_);
    }
    // Left by a writer that was killed; no other writer holds the lock.
    if (::unlink(temp_) != 0 && errno != ENOENT) {
        return fail("remove the stale new file", errno);
    }
    temp_fd_ = ::open(temp_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      exists_ ? S_IRUSR | S_IWUSR : 0666);
    if (temp_fd_ < 0) {
        return fail("create the new file", errno);
    }
    temp_made_ = true;
    if (!write_all(temp_fd_, text)) {
        return fail("write the new file", errno);
    }
    if (!reads_back(temp_fd_, text)) {
        return fail("write the new file: it reads back otherwise", 0);
    }
    if (exists_) {
        // Owner first: a change of owner clears set-ID bits that the mode
        // then restores.
        if (::geteuid() == 0 && ::fchown(temp_fd_, old_.st_uid, old_.st_gid) != 0) {
            return fail("set the new file's owner", errno);
        }
        if (::fchmod(temp_fd_, old_.st_mode & 07777) != 0) {
            return fail("set the new file's mode", errno);
        }
    }
    if (::fsync(temp_fd_) != 0) {
        return fail("sync the new file", errno);
    }
    const int fd = temp_fd_;
    temp_fd_ = -1;
    if (::close(fd) != 0) {
        return fail("close the new file", errno);
    }
    return true;
}

bool file_commit::unchanged_since_lock() noexcept
{
    // A writer that takes no lock (sed -i, cat >) may have replaced or
    // rewritten the file since it was locked: its change stays, and this
    // one is not made. Only the rename comes between this and the next call.
    struct stat now {};
    const bool found = ::stat(target_, &now) == 0;
    if (exists_ ? !found || !unchanged(now, old_) : found) {
        changed_meanwhile_ = true;
        return fail("rename the new file over it", 0);
    }
    return true;
}

bool file_commit::rename_new() noexcept
{
    if (::rename(temp_, target_) != 0) {
        return fail("rename the new file over it", errno);
    }
    temp_made_ = false;
    renamed_ = true;
    return true;
}

bool file_commit::sync_folder() noexcept
{
    if (folder_fd_ < 0) {
        folder_fd_ = ::open(folder_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd_ < 0) {
            return fail("open its folder to sync it", errno);
        }
    }
    // Without this the rename itself may not survive a power cut.
    if (::fsync(folder_fd_) != 0) {
        return fail("sync its folder", errno);
    }
    return true;
}

bool file_commit::keep_old(const char *link) noexcept
{
    // The file locked, whatever its path names by now; the link changes its
    // change time, which the check before the rename then expects.
    const struct stat was = old_;
    const bool linked = held_[0] != '\0' ? ::linkat(AT_FDCWD, held_, AT_FDCWD, link, AT_SYMLINK_FOLLOW) == 0
                                         : ::link(target_, link) == 0;
    if (!linked) {
        return fail("keep its old version", errno, link);
    }
    if (::fstat(fd_, &old_) != 0 || old_.st_size != was.st_size ||
        old_.st_mtim.tv_sec != was.st_mtim.tv_sec || old_.st_mtim.tv_nsec != was.st_mtim.tv_nsec) {
        changed_meanwhile_ = true;
        return fail("keep its old version", 0);
    }
    return true;
}
