// SPDX-License-Identifier: MIT
// Runs a program under ptrace and holds it on entering a chosen system
// call, so that a test can act at that exact point (replace a file, take
// a lock) and then let it run on: what strace's injections do for a kill or
// an error, for anything else. Natively only: ptrace cannot trace under
// qemu-user.
#ifndef BRELCONFIG_TESTS_TRACED_RUN_H
#define BRELCONFIG_TESTS_TRACED_RUN_H

#include "spawn_captured.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A system call being entered: its number and arguments, and the text at
// an address in the program's memory (for a path argument).
struct system_call {
    long number;
    std::uint64_t args[6];
    int pid;

    std::string text_at(std::uint64_t address) const;
};

struct traced_outcome {
    outcome result;
    bool held = false; // the program entered a call that hold_at took
};

// Runs words (words[0] a path), standard input empty, until it enters the
// first system call that hold_at accepts; runs at_hold while the program
// waits there, then lets it go on to its end.
traced_outcome run_traced(const std::vector<std::string> &words,
                          const std::function<bool(const system_call &)> &hold_at,
                          const std::function<void()> &at_hold);

#endif
