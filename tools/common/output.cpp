// SPDX-License-Identifier: MIT
#include "output.h"

#include "exit_status.h"
#include "program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Flushes standard output and lets a failed write replace the command's own exit status.
int output_error() noexcept
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return 0;
    }
    // An earlier write may have failed with errno since cleared; EIO keeps the result nonzero.
    return errno != 0 ? errno : EIO;
}

int finish(int status) noexcept
{
    if (const int error = output_error(); error != 0) {
        std::fprintf(stderr, "%s: cannot write output: %s\n", program, std::strerror(error));
        return exit_status::not_written;
    }
    return status;
}
