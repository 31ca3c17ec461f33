// SPDX-License-Identifier: MIT
// Standard input, or a pipe named as a FILE, as a file the parser can open
// by path: it reads regular files only, and a pipe is none, so the input is
// copied into a private in-memory file first.
#ifndef BRELCONFIG_TOOL_STDIN_FILE_H
#define BRELCONFIG_TOOL_STDIN_FILE_H

#include "held_file.h"

// A new private file, read and written through the descriptor returned
// (close-on-exec), or -1: a memfd, or on a kernel without them (before
// 3.17, still on devices) an unlinked temporary file.
int private_file() noexcept;

class stdin_file {
public:
    stdin_file() = default;
    stdin_file(const stdin_file &) = delete;
    stdin_file &operator=(const stdin_file &) = delete;
    ~stdin_file();

    // Copies everything that can be read from fd until its end into a new
    // private file: 0, or the errno of the call that failed (EBADF: fd is
    // closed; ENOENT: /proc, through which the copy is read, is not mounted).
    int copy_from(int fd) noexcept;

    // The copy's path, "/proc/self/fd/N"; valid while this object lives.
    const char *path() const noexcept { return path_; }

private:
    int fd_ = -1;
    char path_[descriptor_path_size] = "";
};

#endif
