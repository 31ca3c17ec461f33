// SPDX-License-Identifier: MIT
// Files no one meant as configuration, through the real parser and library:
// each must either fail to open or load exactly what the syntax says, and
// none may block or crash.
#include "handle_support.h"
#include "open_descriptors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct expected_value {
    const char *section;
    // A std::string, unlike the section, because one key is joined from the byte-order mark and a
    // letter at run time.
    std::string key;
    std::optional<std::string> value; // nullopt: must not be found
};

struct hostile_case {
    const char *name;
    // Called inside the test's loop, not while the table is built, so each file or link is made
    // just before it is opened.
    std::function<std::string()> make; // gives the path to open
    bool opens;
    std::vector<expected_value> values;
};

// Clears what an earlier run left behind, since mkfifo and create_symlink fail on a name that
// exists. Removing a link leaves its target alone, and a name that is not there is no error.
std::string scratch(const std::string &name)
{
    const std::string path = testing::TempDir() + name;
    fs::remove(path);
    return path;
}

std::string fifo()
{
    const std::string path = scratch("hostile.fifo");
    // An empty path reports that no FIFO could be made; the test's check of the path turns it into
    // a failure.
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

std::string symlink_loop()
{
    const std::string a = scratch("hostile_loop_a"), b = scratch("hostile_loop_b");
    // A link may point to a name that does not exist yet, so the first can be made before the
    // second. Following a then leads to b and back to a without end.
    fs::create_symlink(b, a);
    fs::create_symlink(a, b);
    return a;
}

std::string symlink_to_file()
{
    const std::string target = write_file("hostile_target.conf", "[s]\nk = v\n");
    const std::string link = scratch("hostile_link.conf");
    fs::create_symlink(target, link);
    return link;
}

// Deterministic bytes of every value, NUL among them.
std::string garbage(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 0x2545F491;
    for (char &c : bytes) {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on every
        // platform. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

const std::string bom = "\xEF\xBB\xBF";
// Serves both as file content and as the expected value, so the long line must come back complete.
// At namespace scope, the lambdas can use it without a capture.
const std::string ten_mb(10 * 1000 * 1000, 'v');

TEST(HostileFiles, OpenFailsOrLoadsExactlyWhatTheSyntaxSays)
{
    // Rows that must not open list no values, as there is no handle to ask. The NUL row gives its
    // length, 14, because a string built from the bare literal would end at the NUL. In the CRLF
    // row the carriage return must not become part of a value, quoted or not.
    const hostile_case cases[] = {
        {"missing file", [] { return scratch("hostile_missing.conf"); }, false, {}},
        {"directory", [] { return testing::TempDir(); }, false, {}},
        // Without a writer: opening must not wait for one.
        {"FIFO", fifo, false, {}},
        {"character device", [] { return std::string("/dev/null"); }, false, {}},
        // Endless if it were read.
        {"endless device", [] { return std::string("/dev/zero"); }, false, {}},
        {"symbolic link loop", symlink_loop, false, {}},
        {"symbolic link to a file", symlink_to_file, true, {{"s", "k", "v"}}},
        {"empty file",
         [] { return write_file("hostile_empty.conf", ""); },
         true,
         {{"", "", std::nullopt}}},
        {"only comments",
         [] { return write_file("hostile_comments.conf", "# a = 1\n; [s]\n  # b = 2\n\n"); },
         true,
         {{"", "a", std::nullopt}, {"s", "b", std::nullopt}, {"", "# a", std::nullopt}}},
        {"binary garbage", [] { return write_file("hostile_garbage.conf", garbage(65536)); },
         false, {}},
        {"NUL byte in a value",
         [] { return write_file("hostile_nul.conf", std::string("a = 1\nb = x\0y\n", 14)); },
         false, {}},
        {"one 10 MB line", [] { return write_file("hostile_line.conf", "k = " + ten_mb); },
         true, {{"", "k", ten_mb}}},
        {"one 10 MB line in an open quote",
         [] { return write_file("hostile_quote.conf", "k = \"" + ten_mb + "\n"); }, false, {}},
        {"CRLF mixed with LF",
         [] { return write_file("hostile_crlf.conf", "a = 1\r\n[s]\nb = 2\r\nc = \"3\"\r\n"); },
         true,
         {{"", "a", "1"}, {"s", "b", "2"}, {"s", "c", "3"}}},
        // Only a leading byte-order mark is skipped; later it is text.
        {"byte-order mark in the middle",
         [] { return write_file("hostile_bom.conf", bom + "a = 1\n" + bom + "b = 2\n"); },
         true,
         {{"", "a", "1"}, {"", bom + "b", "2"}, {"", "b", std::nullopt}}},
    };
    for (const hostile_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        // Taken after the case's file is made and before the open, so any difference at the end
        // comes from the library's calls. Failed opens are covered too: with no handle to close,
        // they must have released their descriptors themselves.
        const std::vector<int> descriptors = open_descriptors();
        ASSERT_FALSE(path.empty());
        handle_ptr handle(config_open(path.c_str()));
        ASSERT_EQ(handle != nullptr, c.opens);
        for (const expected_value &v : c.values) {
            // An absent key gives nullopt, which differs from an empty string, so "not found" and
            // "found but empty" cannot be confused.
            EXPECT_EQ(lookup(handle.get(), v.section, v.key.c_str()), v.value) << v.key;
        }
        if (handle) {
            EXPECT_EQ(config_refresh(handle.get()), 1);
        }
        // Closes the handle now, not at the end of the scope, so the comparison sees the
        // descriptors after config_close.
        handle.reset();
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

} // namespace
