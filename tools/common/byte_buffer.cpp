// SPDX-License-Identifier: MIT
#include "byte_buffer.h"

#include <cerrno>
#include <unistd.h>

void byte_buffer::append(std::string_view text) noexcept
{
    // After a failure later appends do nothing, so the text stays a prefix without gaps.
    if (failed_ || text.empty()) {
        return;
    }
    // The extra byte is for the NUL, which size_ does not count.
    if (text.size() > SIZE_MAX - size_ - 1 || !reserve(data_, capacity_, size_ + text.size() + 1)) {
        failed_ = true;
        return;
    }
    std::memcpy(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
    data_[size_] = '\0';
}

void byte_buffer::append(char c) noexcept
{
    append(std::string_view(&c, 1));
}

int byte_buffer::append_from(int fd) noexcept
{
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) {
            // A failed append does not stop the reading; it is reported only here, so a read error
            // met first wins.
            return failed_ ? ENOMEM : 0;
        }
        if (got < 0) {
            // A signal came before any byte was read: nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}
