// SPDX-License-Identifier: MIT
// Fuzz inputs as files that the parser opens by path: memfds, so each run
// costs no disk I/O.
#ifndef BRELCONFIG_FUZZ_MEMORY_FILE_H
#define BRELCONFIG_FUZZ_MEMORY_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok) {
        fail(what);
    }
}

// A file in memory that the parser opens by path, rewritten for each run.
class memory_file {
public:
    memory_file() { check(fd_ >= 0, "memfd_create"); }
    memory_file(const memory_file &) = delete;
    memory_file &operator=(const memory_file &) = delete;

    // Replaces the file's content with data and returns its path.
    const char *write(const void *data, size_t size)
    {
        check(ftruncate(fd_, 0) == 0 && pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size),
              "write memfd");
        return path_.c_str();
    }

private:
    int fd_ = memfd_create("brelconfig_fuzz", 0);
    std::string path_ = "/proc/self/fd/" + std::to_string(fd_);
};

// Replaces the input file's content with the input and returns its path.
inline const char *write_input(const uint8_t *data, size_t size)
{
    static memory_file input;
    return input.write(data, size);
}

} // namespace fuzz

#endif
