// SPDX-License-Identifier: MIT
// A change's new file as the kernel may write it: in short pieces, which
// must all be written, or otherwise than it says, which must never be
// renamed over the file. The write room runs in process here, and its
// write calls go through the wrapper below.
#include "change_file.h"
#include "exit_status.h"
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class write_fault {
    none,
    short_pieces,   // at most three bytes taken per call
    last_byte_lost, // the whole count claimed, the last byte not written
    byte_changed,   // the whole count written, the third byte otherwise
    no_space,
};

write_fault fault = write_fault::none;
mode_t mode_while_written = 0; // of the file first written to under a fault

} // namespace

extern "C" ssize_t __real_write(int fd, const void *data, std::size_t size);
extern "C" ssize_t __wrap_write(int fd, const void *data, std::size_t size)
{
    if (fault == write_fault::none || size == 0) {
        return __real_write(fd, data, size);
    }
    struct stat info {};
    if (mode_while_written == 0 && ::fstat(fd, &info) == 0) {
        mode_while_written = info.st_mode & 07777;
    }
    switch (fault) {
    case write_fault::none:
        break;
    case write_fault::short_pieces:
        return __real_write(fd, data, std::min<std::size_t>(size, 3));
    case write_fault::last_byte_lost: {
        const ssize_t written = __real_write(fd, data, size - 1);
        return written < 0 ? written : written + 1;
    }
    case write_fault::byte_changed: {
        std::string changed(static_cast<const char *>(data), size);
        if (size > 2) {
            changed[2] ^= 0x20;
        }
        return __real_write(fd, changed.data(), size);
    }
    case write_fault::no_space:
        errno = ENOSPC;
        return -1;
    }
    return __real_write(fd, data, size);
}

namespace {

namespace fs = std::filesystem;

// change_file's exit status, with what it wrote on standard error.
int change_capturing_errors(const change_request &request, std::string &errors)
{
    const std::string captured = testing::TempDir() + "commit_faults.err." + std::to_string(::getpid());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(into, STDERR_FILENO);
    ::close(into);
    const int status = change_file(request);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    errors = read_text(captured);
    ::unlink(captured.c_str());
    return status;
}

// The comment's bytes and the last line end are what a fault takes here:
// the text would load as intended all the same, so only reading it back
// can tell.
TEST(CommitFaults, ANewFileThatReadsBackOtherwiseIsNeverRenamed)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("commit_faults." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "device.conf").string();
    const std::string old_text = "# device\n[network]\nlan_mtu = 1500\n";
    const std::string new_text = "# device\n[network]\nlan_mtu = 1400\n";
    const std::string not_written = "brelconfig: " + file + ": cannot write the new file: ";
    const struct {
        const char *name;
        write_fault fault;
        int status;
        std::string err;
    } cases[] = {
        {"short writes", write_fault::short_pieces, exit_status::ok, ""},
        {"a byte claimed but lost", write_fault::last_byte_lost, exit_status::not_written,
         not_written + "it reads back otherwise\n"},
        {"a byte written otherwise", write_fault::byte_changed, exit_status::not_written,
         not_written + "it reads back otherwise\n"},
        {"no space", write_fault::no_space, exit_status::not_written,
         not_written + "No space left on device\n"},
    };
    const change lan_mtu{"network", "lan_mtu", "1400", false};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << old_text;
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        mode_while_written = 0;
        fault = c.fault;
        std::string errors;
        const int status = change_capturing_errors({file.c_str(), &lan_mtu, 1, change_mode::set, true, false, false}, errors);
        fault = write_fault::none;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(errors, c.err);
        EXPECT_EQ(read_text(file), c.status == exit_status::ok ? new_text : old_text);
        std::vector<std::string> left;
        for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
            left.push_back(e.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"device.conf"});
        // The old file's text is for its owner only: so is the new one's
        // while it is written.
        EXPECT_NE(mode_while_written, 0u);
        EXPECT_EQ(mode_while_written & 077, 0u) << std::oct << mode_while_written;
    }
    fs::remove_all(dir);
}

} // namespace
