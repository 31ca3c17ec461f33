// SPDX-License-Identifier: MIT
#include "stdin_file.h"

#include "held_file.h"
#include "write_all.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned int memfd_cloexec = 1; // MFD_CLOEXEC, which old headers lack

// Through syscall, not glibc's memfd_create, which came with glibc 2.27: an
// older device's C library lacks it, and its kernel headers may lack the
// call too, which leaves the temporary file.
int memfd(const char *name) noexcept
{
#ifdef SYS_memfd_create
    return static_cast<int>(::syscall(SYS_memfd_create, name, memfd_cloexec));
#else
    static_cast<void>(name);
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

int private_file() noexcept
{
    const int fd = memfd("brelconfig-stdin");
    if (fd >= 0 || errno != ENOSYS) {
        return fd;
    }
    std::FILE *file = std::tmpfile();
    if (file == nullptr) {
        return -1;
    }
    const int copy = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    const int saved = errno;
    std::fclose(file);
    errno = saved;
    return copy;
}

stdin_file::~stdin_file()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int stdin_file::copy_from(int from) noexcept
{
    // Closed, its number would be the copy's own, read back empty.
    if (::fcntl(from, F_GETFD) < 0) {
        return errno;
    }
    fd_ = private_file();
    if (fd_ < 0) {
        return errno;
    }
    char buffer[32768];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (!write_all(fd_, std::string_view(buffer, static_cast<size_t>(got)))) {
            return errno;
        }
    }
    return descriptor_path(fd_, path_) ? 0 : ENOENT;
}
