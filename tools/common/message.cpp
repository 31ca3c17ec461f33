// SPDX-License-Identifier: MIT
#include "message.h"

#include "program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void say(const char *shown, const char *format, ...) noexcept
{
    std::fprintf(stderr, "%s: %s: ", program, shown);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::putc('\n', stderr);
}

void say_errno(const char *shown, int error) noexcept
{
    say(shown, "%s", std::strerror(error));
}
