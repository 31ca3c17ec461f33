// The fuzz input as a file that the parser opens by path: a memfd, so each
// run costs no disk I/O.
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

// Replaces the file's content with the input and returns its path.
inline const char *write_input(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("brelconfig_fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    check(fd >= 0, "memfd_create");
    check(ftruncate(fd, 0) == 0 &&
              pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
          "write memfd");
    return path.c_str();
}

} // namespace fuzz

#endif
