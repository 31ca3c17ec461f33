// SPDX-License-Identifier: MIT
#include "spawn_captured.h"

#include "scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

running start(std::vector<std::string> words, const std::vector<std::pair<int, int>> &descriptors,
              const std::string &out_path)
{
    static std::atomic<unsigned> runs{0};
    const std::string base = testing::TempDir() + "spawn." + std::to_string(::getpid()) + "." +
                             std::to_string(runs++);
    running command;
    command.own_out = out_path.empty();
    command.out_path = command.own_out ? base + ".out" : out_path;
    command.err_path = base + ".err";
    std::vector<char *> argv;
    for (std::string &w : words) {
        argv.push_back(w.data());
        command.shown += (command.shown.empty() ? "" : " ") + w.substr(0, 100);
    }
    argv.push_back(nullptr);
    // The standard streams are opened here, not in the child: under
    // qemu-user a spawn is a fork of the whole emulator, and the child of a
    // program with threads may wait for ever, before its exec, for a lock
    // that another thread held then (qemu's, around each lookup of an
    // absolute path). They come first, so that a descriptor handed over
    // cannot land on one of them before it is copied.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool input_given = false;
    for (const auto &[there, here] : descriptors) {
        input_given = input_given || there == 0;
    }
    const int streams[] = {
        input_given ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC),
        command.own_out ? ::open(command.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1,
        ::open(command.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    for (int fd = 0; fd < 3; ++fd) {
        if (streams[fd] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams[fd], fd);
        }
    }
    // A caller's own output file, a FIFO say, may wait for its reader.
    if (!command.own_out) {
        posix_spawn_file_actions_addopen(&actions, 1, command.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    for (const auto &[there, here] : descriptors) {
        if (here < 0) {
            posix_spawn_file_actions_addclose(&actions, there);
        } else {
            posix_spawn_file_actions_adddup2(&actions, here, there);
        }
    }
    // The test ignores SIGPIPE (a tool may leave its input unread); the tool must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        command.pid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const int fd : streams) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return command;
}

namespace {

// Where process pid waits, and each of its children, as /proc tells:
// " PID WCHAN" for each.
std::string where_waits(pid_t pid, int depth = 0)
{
    const std::string at = "/proc/" + std::to_string(pid);
    std::string text = " " + std::to_string(pid) + " " + read_text(at + "/wchan");
    std::istringstream children(read_text(at + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child = 0; depth < 3 && children >> child;) {
        text += where_waits(child, depth + 1);
    }
    return text;
}

// Whether pid, or a child of it, waits for a lock that it holds itself on
// the same file, as /proc/locks lists holders ("1: FLOCK ADVISORY WRITE PID
// MAJOR:MINOR:INODE ...") and their waiters ("1: -> FLOCK ..."): a wait that
// can never end, told at once rather than after hung_after_ms.
bool waits_for_itself(pid_t pid)
{
    std::vector<std::pair<long, std::string>> holders;
    std::vector<std::pair<long, std::string>> waiters;
    std::istringstream locks(read_text("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, word, where;
        long owner = 0;
        words >> number >> word;
        const bool waits = word == "->";
        if (waits) {
            words >> word;
        }
        std::string advisory, access;
        words >> advisory >> access >> owner >> where;
        (waits ? waiters : holders).emplace_back(owner, where);
    }
    std::vector<long> family{pid};
    std::istringstream children(read_text("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (long child = 0; children >> child;) {
        family.push_back(child);
    }
    for (const auto &w : waiters) {
        if (std::find(family.begin(), family.end(), w.first) != family.end() &&
            std::find(holders.begin(), holders.end(), w) != holders.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

int wait_for_child(pid_t pid, const std::string &what)
{
    // A descriptor that polls readable once the child has ended; where the
    // system has none, a wait without a bound.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ended >= 0) {
        pollfd event{ended, POLLIN, 0};
        int ready = 0;
        bool deadlocked = false;
        for (int waited = 0; waited < hung_after_ms && ready == 0 && !deadlocked; waited += slice_ms) {
            while ((ready = ::poll(&event, 1, slice_ms)) < 0 && errno == EINTR) {
            }
            deadlocked = ready == 0 && waits_for_itself(pid);
        }
        if (ready == 0) {
            if (deadlocked) {
                std::fprintf(stderr, "%s waits for a lock that it holds itself, killed\n", what.c_str());
            } else {
                std::fprintf(stderr, "%s did not end within %d s, taken for hung and killed; waiting there (PID WCHAN):%s\n",
                             what.c_str(), hung_after_ms / 1000, where_waits(pid).c_str());
            }
            ::kill(-pid, SIGKILL); // its group, where it leads one
            ::kill(pid, SIGKILL);
        }
        ::close(ended);
    }
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return got != pid ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

outcome finish(running &command)
{
    outcome result;
    if (command.pid > 0) {
        result.status = wait_for_child(command.pid, command.shown);
        command.pid = -1;
    }
    if (command.own_out) {
        result.out = read_text(command.out_path);
        ::unlink(command.out_path.c_str());
    }
    result.err = read_text(command.err_path);
    ::unlink(command.err_path.c_str());
    return result;
}

bool has_ended(const running &command)
{
    siginfo_t info{};
    // WNOWAIT leaves the child to be collected by finish(). With WNOHANG, waitid also returns 0
    // when nothing has ended, and then si_pid stays 0, hence the comparison.
    return command.pid <= 0 ||
           (::waitid(P_PID, static_cast<id_t>(command.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == command.pid);
}

bool is_asleep(const running &command)
{
    // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
    const std::string stat = read_text("/proc/" + std::to_string(command.pid) + "/stat");
    // The last ')' ends the name: in "7 (a) b) S 1" the state is two characters after it.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

outcome spawn(std::vector<std::string> words, const std::string &input, const std::string &out_path)
{
    int pipe_ends[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and never read its end.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return {};
    }
    running command = start(std::move(words), {{0, pipe_ends[0]}}, out_path);
    ::close(pipe_ends[0]);
    for (std::size_t done = 0; command.pid > 0 && done < input.size();) {
        // A write may take only part of the input, so the loop goes on from done. With SIGPIPE
        // ignored, a child that has gone shows as an error here.
        const ssize_t n = ::write(pipe_ends[1], input.data() + done, input.size() - done);
        if (n <= 0) {
            break; // the tool did not read it all
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(pipe_ends[1]);
    // The write end is closed before this wait, so a child that reads to the end of its input can
    // finish.
    return finish(command);
}
