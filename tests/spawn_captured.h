// SPDX-License-Identifier: MIT
// Runs a command as the tool tests need it: input on standard input through
// a pipe, standard output and standard error into files that are read back,
// and the exit status.
#ifndef BRELCONFIG_TESTS_SPAWN_CAPTURED_H
#define BRELCONFIG_TESTS_SPAWN_CAPTURED_H

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct outcome {
    std::string out;
    std::string err;
    int status = -1; // the exit status; 128 + N for signal N; -1 when it did not run
};

// Runs words (words[0] looked up in PATH) with SIGPIPE at its default.
// Standard output goes to out_path when one is given (out is then empty),
// else to a file of this run's own; standard error likewise. The files are
// named for the process and the run, so threads and test programs may spawn
// at once, and are removed afterwards.
outcome spawn(std::vector<std::string> words, const std::string &input = {},
              const std::string &out_path = {});

// A command that runs while the test acts on it, for finish() to collect.
struct running {
    pid_t pid = -1; // -1: it did not start
    std::string out_path;
    std::string err_path;
    bool own_out = true; // out_path is this run's, read back and removed
    std::string shown;   // its words, for a message
};

// Starts words as spawn does, handing over descriptors as {the command's,
// this process's} pairs (this process's -1: closed there); standard input
// is /dev/null unless given.
running start(std::vector<std::string> words, const std::vector<std::pair<int, int>> &descriptors = {},
              const std::string &out_path = {});

// Waits for the command to end.
outcome finish(running &command);

// Waits for child pid (a command's, or a process the test forked) to end,
// for at most hung_after_ms: a child still there by then is taken for
// hung, and killed (with its process group, where it leads one) after one
// line on standard error that names it as what and tells where it and its
// children wait, so that a hang fails the test that met it and says why.
// One that waits for a lock it holds itself (or whose child does) is
// killed so as soon as a poll every slice_ms sees it.
// The exit status as outcome's, 128 + 9 for one killed so.
constexpr int hung_after_ms = 300000;
constexpr int slice_ms = 200;
int wait_for_child(pid_t pid, const std::string &what);

// Whether the command has ended, without collecting it.
bool has_ended(const running &command);

// Whether the command sleeps (waits in a system call, such as a read of an
// empty pipe or a lock held elsewhere), as /proc tells.
bool is_asleep(const running &command);

#endif
