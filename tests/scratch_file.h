// Files of exact bytes in the test's scratch folder.
#ifndef BRELCONFIG_TESTS_SCRATCH_FILE_H
#define BRELCONFIG_TESTS_SCRATCH_FILE_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Writes (or rewrites) the file and returns its path.
inline std::string write_file(const std::string &name, const std::string &content)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

#endif
