// SPDX-License-Identifier: MIT
#include "output.h"

#include "exit_status.h"
#include "program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int finish(int status) noexcept
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write output: %s\n", program, std::strerror(errno));
        return exit_status::not_written;
    }
    return status;
}
