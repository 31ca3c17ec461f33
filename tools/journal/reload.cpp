// SPDX-License-Identifier: MIT
#include "reload.h"

#include "printable.h"
#include "program.h"
#include "stdin_file.h"
#include "system_log.h"
#include "write_all.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// fd as the child's descriptor to, open across exec.
void hand_over(int fd, int to) noexcept
{
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand; a real copy starts without it.
    if (fd == to) {
        ::fcntl(fd, F_SETFD, 0);
    } else {
        ::dup2(fd, to);
    }
}

// Each line that the command printed, into the log; a long one in pieces.
void log_output(int fd, const char *id) noexcept
{
    char buffer[512];
    std::size_t held = 0;
    bool open = true;
    for (;;) {
        const char *end = static_cast<const char *>(std::memchr(buffer, '\n', held));
        // Reads on only while there is no whole line, room is left and the pipe is open. A line
        // that fills all 512 bytes is logged as a piece.
        if (end == nullptr && open && held < sizeof buffer) {
            const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
            if (got > 0) {
                held += static_cast<std::size_t>(got);
            } else if (got == 0 || errno != EINTR) {
                open = false;
            }
            continue;
        }
        if (held == 0) {
            return;
        }
        // With "ab\ncd" held, size is 2 and taken 3, so "cd" moves to the front and held is 2. At
        // the end of the output, a last line without a newline is logged too.
        const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - buffer) : held;
        log_line(LOG_NOTICE, "change %s: reload: %s", id, printable(std::string_view(buffer, size)).c_str());
        const std::size_t taken = size + (end != nullptr ? 1 : 0);
        held -= taken;
        std::memmove(buffer, buffer + taken, held);
    }
}

} // namespace

int run_reload(const char *command, std::string_view input, const char *log_id) noexcept
{
    const int in = private_file();
    int out[2] = {-1, -1};
    // The whole input is written before the fork and the file wound back, so the command reads it
    // from the start and the parent need not feed it while it runs.
    if (in < 0 || !write_all(in, input) || ::lseek(in, 0, SEEK_SET) != 0 ||
        (log_id != nullptr && ::pipe2(out, O_CLOEXEC) != 0)) {
        std::fprintf(stderr, "%s: cannot run the reload command: %s\n", program, std::strerror(errno));
        if (in >= 0) {
            ::close(in);
        }
        return -1;
    }
    // What the caller has buffered goes out first, so that it stands before the command's own
    // output.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        hand_over(in, STDIN_FILENO);
        if (log_id != nullptr) {
            hand_over(out[1], STDOUT_FILENO);
            hand_over(out[1], STDERR_FILENO);
        }
        // A shell cannot take back a signal ignored when it starts.
        std::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const int error = errno;
    ::close(in);
    // The parent's write end must close first, or log_output would never see the end of the pipe.
    // The output is drained before waitpid, since a command blocked on a full pipe would not exit.
    if (log_id != nullptr) {
        ::close(out[1]);
        if (pid > 0) {
            log_output(out[0], log_id);
        }
        ::close(out[0]);
    }
    if (pid < 0) {
        std::fprintf(stderr, "%s: cannot run the reload command: %s\n", program, std::strerror(error));
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (log_id != nullptr) {
        log_line(result == 0 ? LOG_NOTICE : LOG_ERR, "change %s: reload command exited with %d", log_id,
                 result);
    }
    return result;
}
