// SPDX-License-Identifier: MIT
#include "held_file.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool descriptor_path(int fd, char (&out)[descriptor_path_size]) noexcept
{
    std::snprintf(out, sizeof out, "/proc/self/fd/%d", fd);
    if (::faccessat(AT_FDCWD, out, F_OK, 0) == 0) {
        return true;
    }
    out[0] = '\0';
    return false;
}

held_file::~held_file()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

const char *held_file::hold(const char *path) noexcept
{
    // O_PATH opens nothing for reading; the flags after it keep a kernel
    // that predates it (2.6.39) from blocking on a FIFO or taking a tty.
    fd_ = ::open(path, O_PATH | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        return nullptr;
    }
    return descriptor_path(fd_, path_) ? path_ : path;
}
