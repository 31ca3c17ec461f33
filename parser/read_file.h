// SPDX-License-Identifier: MIT
// Reading a whole configuration file into memory in one go.
#ifndef BRELPARSER_READ_FILE_H
#define BRELPARSER_READ_FILE_H

#include <cstddef>

namespace brelparser {

struct file_text {
    // Bytes after the text's terminating NUL, all NUL too, so that a scan
    // may read a few bytes at a time up to the NUL without checking first.
    static constexpr std::size_t padding = 3;

    // malloc'd, size + 1 + padding bytes from data[size] on all '\0'; null on failure
    char *data = nullptr;
    std::size_t size = 0;
    int sys_errno = 0;       // on failure: errno of the call that failed, or 0
    bool not_regular = false; // on failure: the path names no regular file
};

// Regular files only: a FIFO or device could block or never end. Opening
// does not block either, so a FIFO without a writer is refused at once.
file_text read_file(const char *path) noexcept;

} // namespace brelparser

#endif
