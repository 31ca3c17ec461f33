// SPDX-License-Identifier: MIT
#include "system_log.h"

#include "program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

// Formats a line and sends it as one datagram to the logger's Unix socket. The first call connects
// the socket and keeps it in a static descriptor for the calls after it, so a change of the
// environment variable after that has no effect. A failed connect is remembered as -2 and not
// tried again.
void log_line(int priority, const char *format, ...) noexcept
{
    static int fd = -1; // -2: no logger to send to
    if (fd == -1) {
        const char *path = std::getenv("BRELCONFIG_SYSLOG");
        sockaddr_un to {};
        to.sun_family = AF_UNIX;
        std::strncpy(to.sun_path, path != nullptr && path[0] != '\0' ? path : "/dev/log",
                     sizeof to.sun_path - 1);
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
            ::close(fd);
            fd = -2;
        }
    }
    if (fd < 0) {
        return;
    }
    char line[1024];
    int size = std::snprintf(line, sizeof line, "<%d>%s[%d]: ", LOG_USER | priority, program,
                             static_cast<int>(::getpid()));
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length that the whole text needs, so size may pass 1024; then the
    // first 1023 bytes are sent.
    size += std::vsnprintf(line + size, sizeof line - static_cast<unsigned>(size), format, args);
    va_end(args);
    ::send(fd, line, size < static_cast<int>(sizeof line) ? static_cast<unsigned>(size) : sizeof line - 1,
           MSG_NOSIGNAL);
}
