// SPDX-License-Identifier: MIT
// Files of exact bytes: written in the test's scratch folder, read back whole.
#ifndef BRELCONFIG_TESTS_SCRATCH_FILE_H
#define BRELCONFIG_TESTS_SCRATCH_FILE_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// Writes (or rewrites) the file and returns its path.
inline std::string write_file(const std::string &name, const std::string &content)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// The whole file, or "" when it cannot be read.
inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#endif
