// SPDX-License-Identifier: MIT
#include "write_all.h"

#include <cerrno>
#include <unistd.h>

// Loops on write until the view is empty, so an empty text succeeds without a call.
bool write_all(int fd, std::string_view text) noexcept
{
    while (!text.empty()) {
        const ssize_t done = ::write(fd, text.data(), text.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // If 10 of 30 bytes went out, 20 remain.
        text.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}
