// SPDX-License-Identifier: MIT
#include "traced_run.h"

#include "scratch_file.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a program under ptrace, shows hold_at its system call entries until one is accepted, then
// detaches and collects its exit status and output. While the program is stopped, text_at copies a
// string out of its memory in 256-byte steps: for 300 characters the second read starts at address
// + 256 and finds the NUL at 44. A failed read returns the text gathered so far.
std::string system_call::text_at(std::uint64_t address) const
{
    std::string text;
    char buffer[256];
    for (;;) {
        iovec local{buffer, sizeof buffer};
        iovec remote{reinterpret_cast<void *>(address + text.size()), sizeof buffer};
        const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            return text;
        }
        const std::string_view part(buffer, static_cast<std::size_t>(got));
        const std::size_t end = part.find('\0');
        text += part.substr(0, end);
        // Bounds text without a NUL: 16 full reads give 4096, which is not over the limit, so a
        // 17th ends it at 4352.
        if (end != std::string_view::npos || text.size() > 4096) {
            return text;
        }
    }
}

traced_outcome run_traced(const std::vector<std::string> &words,
                          const std::function<bool(const system_call &)> &hold_at,
                          const std::function<void()> &at_hold)
{
    // With the pid, keeps the output files of calls and of test processes running side by side
    // apart.
    static std::atomic<unsigned> runs{0};
    const std::string base = testing::TempDir() + "traced." + std::to_string(::getpid()) + "." +
                             std::to_string(runs++);
    const std::string out_path = base + ".out";
    const std::string err_path = base + ".err";
    std::vector<char *> argv;
    for (const std::string &w : words) {
        argv.push_back(const_cast<char *>(w.c_str()));
    }
    argv.push_back(nullptr);
    traced_outcome traced;
    const pid_t pid = ::fork();
    if (pid < 0) {
        return traced;
    }
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(126);
        }
        // An ignored SIGPIPE would survive the exec.
        std::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGSTOP); // for the tracer to set its options before the exec
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Takes the SIGSTOP stop. If the child's setup failed, this is its exit instead: the later
    // waitpid fails and leaves status at 126.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void *>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC |
                                                        PTRACE_O_EXITKILL)));
    // Passed on at the next resume; starting at 0 drops the SIGSTOP.
    int signal = 0;
    for (;;) {
        // Once held and let go, untraced: a sanitizer's leak check at exit
        // traces the program itself.
        ::ptrace(traced.held ? PTRACE_DETACH : PTRACE_SYSCALL, pid, nullptr,
                 reinterpret_cast<void *>(static_cast<long>(signal)));
        signal = 0;
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        // TRACESYSGOOD sets bit 0x80, which tells a system call stop from a real SIGTRAP.
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (!traced.held &&
                ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                system_call call{static_cast<long>(info.entry.nr), {}, pid};
                for (int i = 0; i < 6; ++i) {
                    call.args[i] = info.entry.args[i];
                }
                if (hold_at(call)) {
                    // The call has not run yet, so at_hold acts before its effect; the next resume
                    // detaches.
                    traced.held = true;
                    at_hold();
                }
            }
        } else if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
            // Without this the program would never receive it. The exec stop, status >> 8 ==
            // 0x405, is resumed with no signal.
            signal = WSTOPSIG(status); // a signal of the program's own
        }
    }
    // As a shell reports it: death by SIGKILL (9) gives 137.
    traced.result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                           : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                 : -1;
    traced.result.out = read_text(out_path);
    traced.result.err = read_text(err_path);
    ::unlink(out_path.c_str());
    ::unlink(err_path.c_str());
    return traced;
}
