// SPDX-License-Identifier: MIT
// One version of a FILE for all of a command's readings of it. The library
// and the parser take paths, and a command reads a file more than once (the
// store, then the names, then the lines), so a writer's rename between two
// readings would give it two versions. A descriptor held open names the
// file it opened whatever is renamed over its path, and /proc/self/fd/N
// opens that same file for whoever opens it by path.
#ifndef BRELCONFIG_TOOL_HELD_FILE_H
#define BRELCONFIG_TOOL_HELD_FILE_H

// Room for "/proc/self/fd/N" and its NUL.
inline constexpr int descriptor_path_size = 32;

// The path that opens the file of fd, into out; false, with out empty,
// where /proc is not mounted.
bool descriptor_path(int fd, char (&out)[descriptor_path_size]) noexcept;

class held_file {
public:
    held_file() = default;
    held_file(const held_file &) = delete;
    held_file &operator=(const held_file &) = delete;
    ~held_file();

    // Holds the file at path, without reading it (a FIFO sees no reader),
    // and returns the path that reads what is held: /proc/self/fd/N, or
    // path itself where /proc is not mounted (each reading then opens path
    // anew). Null when path cannot be opened, errno telling why.
    const char *hold(const char *path) noexcept;

private:
    int fd_ = -1;
    char path_[descriptor_path_size] = "";
};

#endif
