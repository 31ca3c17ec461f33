// SPDX-License-Identifier: MIT
// The descriptors this process has open, from /proc/self/fd. A load must
// leave them as it found them, whatever its outcome: a daemon that reloads
// on a signal and leaks one per load runs out in the end.
#ifndef BRELCONFIG_TESTS_OPEN_DESCRIPTORS_H
#define BRELCONFIG_TESTS_OPEN_DESCRIPTORS_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

inline std::vector<int> open_descriptors()
{
    std::vector<int> fds;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir("/proc/self/fd"), &::closedir);
    if (!dir) {
        // Two empty listings would compare equal and prove nothing.
        ADD_FAILURE() << "cannot list /proc/self/fd";
        return {};
    }
    const int own = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.') {
            const int fd = std::atoi(entry->d_name);
            if (fd != own) {
                fds.push_back(fd);
            }
        }
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

#endif
