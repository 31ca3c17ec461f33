#include "spawn_captured.h"

#include "scratch_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

outcome spawn(std::vector<std::string> words, const std::string &input, const std::string &out_path)
{
    static std::atomic<unsigned> runs{0};
    const std::string base = testing::TempDir() + "spawn." + std::to_string(::getpid()) + "." +
                             std::to_string(runs++);
    const std::string captured = base + ".out";
    const std::string &stdout_path = out_path.empty() ? captured : out_path;
    const std::string err_path = base + ".err";
    std::vector<char *> argv;
    for (std::string &w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The test ignores SIGPIPE (a tool may leave its input unread); the tool must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    outcome result;
    const bool started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_ends[0]);
    for (std::size_t done = 0; started && done < input.size();) {
        const ssize_t n = ::write(pipe_ends[1], input.data() + done, input.size() - done);
        if (n <= 0) {
            break; // the tool did not read it all
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(pipe_ends[1]);
    if (started) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (out_path.empty()) {
        result.out = read_text(captured);
        ::unlink(captured.c_str());
    }
    result.err = read_text(err_path);
    ::unlink(err_path.c_str());
    return result;
}
