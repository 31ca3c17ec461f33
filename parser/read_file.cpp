// SPDX-License-Identifier: MIT
#include "read_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace brelparser {
namespace {

struct fd_closer {
    int fd;
    ~fd_closer()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

file_text failure(int sys_errno, bool not_regular = false) noexcept
{
    file_text text;
    text.sys_errno = sys_errno;
    text.not_regular = not_regular;
    return text;
}

} // namespace

file_text read_file(const char *path) noexcept
{
    const fd_closer file{::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        return failure(errno);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return failure(0, true);
    }
    // Reads go into all but the padding: one byte more than the file, for the
    // terminating NUL and to see EOF without a second buffer. Files that
    // report size 0 (in /proc) still grow.
    if (static_cast<std::uintmax_t>(info.st_size) >= SIZE_MAX / 2) {
        return failure(EFBIG);
    }
    constexpr std::size_t padding = file_text::padding;
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1 + padding;
    std::unique_ptr<char, void (*)(void *)> data(static_cast<char *>(std::malloc(capacity)),
                                                 &std::free);
    if (!data) {
        return failure(ENOMEM);
    }
    std::size_t size = 0;
    for (;;) {
        if (size == capacity - padding) {
            if (capacity >= SIZE_MAX / 2) {
                return failure(EFBIG);
            }
            char *bigger = static_cast<char *>(std::realloc(data.get(), capacity * 2));
            if (bigger == nullptr) {
                return failure(ENOMEM);
            }
            static_cast<void>(data.release()); // realloc took it over
            data.reset(bigger);
            capacity *= 2;
        }
        const ssize_t got = ::read(file.fd, data.get() + size, capacity - padding - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(errno);
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    // size < capacity - padding here: the loop only ends on a read into free
    // space.
    std::memset(data.get() + size, '\0', 1 + padding);
    file_text text;
    text.size = size;
    text.data = data.release();
    return text;
}

} // namespace brelparser
