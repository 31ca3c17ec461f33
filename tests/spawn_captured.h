// Runs a command as the tool tests need it: input on standard input through
// a pipe, standard output and standard error into files that are read back,
// and the exit status.
#ifndef BRELCONFIG_TESTS_SPAWN_CAPTURED_H
#define BRELCONFIG_TESTS_SPAWN_CAPTURED_H

#include <string>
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

#endif
