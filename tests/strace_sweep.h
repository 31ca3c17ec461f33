// SPDX-License-Identifier: MIT
// What the kill and failure sweeps run through strace: a count of each
// system call that one run makes, and a run with an injection at one of
// them (strace -e inject=CALL:signal=KILL:when=N, or :error=E:when=N).
// Natively only: strace cannot trace under qemu-user.
#ifndef BRELCONFIG_TESTS_STRACE_SWEEP_H
#define BRELCONFIG_TESTS_STRACE_SWEEP_H

#include "scratch_file.h"
#include "spawn_captured.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// strace's count of each system call that words make on input, through
// the summary file: execve left out, which strace starts them with, and
// which no injection reaches.
inline std::map<std::string, int> strace_counts(const std::string &strace, const std::vector<std::string> &words,
                                              const std::string &summary, const std::string &input = {})
{
    std::vector<std::string> traced{strace, "-f", "-c", "-o", summary};
    traced.insert(traced.end(), words.begin(), words.end());
    const outcome got = spawn(traced, input);
    EXPECT_EQ(got.status, 0) << got.err;
    std::map<std::string, int> calls;
    std::istringstream lines(read_text(summary));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words_of(line);
        std::vector<std::string> w;
        for (std::string word; words_of >> word;) {
            w.push_back(word);
        }
        // "% time seconds usecs/call calls [errors] syscall"
        if (w.size() >= 5 && std::isdigit(static_cast<unsigned char>(w[0][0])) && w.back() != "total" &&
            w.back() != "execve") {
            calls[w.back()] = std::stoi(w[3]);
        }
    }
    return calls;
}

// The words that run words under strace with options (-e), its trace
// thrown away.
inline std::vector<std::string> strace_run(const std::string &strace, const std::string &options,
                                       const std::vector<std::string> &words)
{
    std::vector<std::string> traced_words{strace, "-f", "-o", "/dev/null", "-e", options};
    traced_words.insert(traced_words.end(), words.begin(), words.end());
    return traced_words;
}

#endif
