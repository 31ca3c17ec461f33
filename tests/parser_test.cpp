// SPDX-License-Identifier: MIT
// The parser library: every file under parser/good must stream exactly its
// .expected entries, every file under parser/bad must be refused with the
// line and message in its .expected, on the parser's short path for common
// lines as through the full grammar. Adding a case is adding two files.
#include "brelparser.h"
#include "brelparser_error.h"
#include "line_model.h"
#include "open_descriptors.h"
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path fixtures = BRELPARSER_FIXTURES;

std::string quote(const char *text)
{
    std::string out = "\"";
    for (const unsigned char c : std::string(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Takes every entry before formatting any, so each text must still be valid
// when the stream has ended.
std::string dump_parse()
{
    std::vector<brelparser_entry> entries;
    while (const brelparser_entry *e = brelparser_getcfg()) {
        entries.push_back(*e);
    }
    std::string out;
    for (const brelparser_entry &e : entries) {
        out += std::to_string(e.line) + " " + quote(e.section) + " " + quote(e.key);
        out += e.value != nullptr ? " = " + quote(e.value) : std::string(" (no value)");
        out += '\n';
    }
    return out;
}

std::string describe_error()
{
    const brelparser_error *error = brelparser_errorcfg();
    return std::to_string(error->line) + ": " + (error->message ? error->message : "(none)") +
           "\n";
}

std::vector<fs::path> cases_in(const fs::path &dir)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".conf") {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ParserFixtures, GoodFilesStreamTheirExpectedEntries)
{
    const std::vector<fs::path> files = cases_in(fixtures / "good");
    ASSERT_FALSE(files.empty()) << fixtures;
    const std::vector<int> descriptors = open_descriptors();
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_NE(brelparser_opencfg(file.c_str()), 0) << describe_error();
        EXPECT_EQ(brelparser_errorcfg()->message, nullptr);
        EXPECT_EQ(dump_parse(), read_text(fs::path(file).replace_extension(".expected")));
        EXPECT_EQ(brelparser_getcfg(), nullptr);
        EXPECT_EQ(brelparser_closecfg(), 1);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

TEST(ParserFixtures, BadFilesAreRefusedWithLineAndMessage)
{
    const std::vector<fs::path> files = cases_in(fixtures / "bad");
    ASSERT_FALSE(files.empty()) << fixtures;
    const std::vector<int> descriptors = open_descriptors();
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(brelparser_opencfg(file.c_str()), 0);
        EXPECT_EQ(describe_error(), read_text(fs::path(file).replace_extension(".expected")));
        EXPECT_EQ(brelparser_errorcfg()->sys_errno, 0);
        // Validated whole before anything is handed out: no entry at all.
        EXPECT_EQ(brelparser_getcfg(), nullptr);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

// Each line's number in an .expected file, one more: the lines of a fixture
// read after one line put in front of them.
std::string one_line_later(const std::string &expected)
{
    std::string out;
    std::size_t from = 0;
    while (from < expected.size()) {
        std::size_t end = expected.find('\n', from);
        end = end == std::string::npos ? expected.size() : end + 1;
        const std::string line = expected.substr(from, end - from);
        const std::size_t digits = line.find_first_not_of("0123456789");
        out += std::to_string(std::stoul(line.substr(0, digits)) + 1) + line.substr(digits);
        from = end;
    }
    return out;
}

// The fixture as the grammar alone reads it, every line through it, in the
// form of the .expected files.
std::string as_the_grammar_reads(const std::string &text)
{
    const line_model::model m = line_model::read(text);
    if (m.error != nullptr) {
        return std::to_string(m.error_line) + ": " + m.error + "\n";
    }
    std::string out;
    for (const line_model::entry &e : m.entries) {
        out += std::to_string(e.line) + " " + quote(e.section.c_str()) + " " + quote(e.key.c_str());
        out += e.value ? " = " + quote(e.value->c_str()) : std::string(" (no value)");
        out += '\n';
    }
    return out;
}

// The parser cuts the common lines on a short path, but only once its record
// array exists, that is after the first entry; the lines before it, where
// most fixtures have their unusual line, and lines with rarer bytes take the
// full grammar. So each fixture is also read by the grammar alone, and by
// the parser after an ordinary entry (behind a byte-order mark, which must
// stay first): both must read what it expects, the second one line later.
TEST(ParserFixtures, BothPathsReadEveryLineAsExpected)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    for (const char *kind : {"good", "bad"}) {
        const std::vector<fs::path> files = cases_in(fixtures / kind);
        ASSERT_FALSE(files.empty()) << kind;
        for (const fs::path &file : files) {
            SCOPED_TRACE(file.filename().string());
            std::string text = read_text(file);
            const std::string expected = read_text(fs::path(file).replace_extension(".expected"));
            EXPECT_EQ(as_the_grammar_reads(text), expected);
            const std::size_t at = std::string_view(text).starts_with(mark) ? mark.size() : 0;
            text.insert(at, "ordinary = entry\n");
            const fs::path path = write_file("after_entry.conf", text);
            if (std::string_view(kind) == "good") {
                ASSERT_NE(brelparser_opencfg(path.c_str()), 0) << describe_error();
                EXPECT_EQ(dump_parse(),
                          "1 \"\" \"ordinary\" = \"entry\"\n" + one_line_later(expected));
                brelparser_closecfg();
            } else {
                EXPECT_EQ(brelparser_opencfg(path.c_str()), 0);
                EXPECT_EQ(describe_error(), one_line_later(expected));
            }
        }
    }
}

// The file is not text: that outranks a syntax error on an earlier line.
TEST(Parser, NulByteIsRefusedWithItsLine)
{
    struct nul_case {
        std::string_view text;
        const char *error;
    };
    using namespace std::string_view_literals;
    const nul_case cases[] = {
        {"a = 1\nb = x\0y\n"sv, "2: NUL byte in file\n"},
        {"a = 1\n# x\0y\n"sv, "2: NUL byte in file\n"},        // in a comment
        {"[a\nb = 1\nc\0"sv, "3: NUL byte in file\n"},         // after a syntax error
        {"a = \"x\0\" # q\n"sv, "1: NUL byte in file\n"},      // in a quoted value
        {"\0"sv, "1: NUL byte in file\n"},
    };
    for (const nul_case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const fs::path path = write_file("nul.conf", std::string(c.text));
        EXPECT_EQ(brelparser_opencfg(path.c_str()), 0);
        EXPECT_EQ(describe_error(), c.error);
        EXPECT_EQ(brelparser_getcfg(), nullptr);
    }
}

TEST(Parser, OnlyReadableRegularFilesAreRead)
{
    const fs::path fifo = fs::path(testing::TempDir()) / "parser_test.fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct refusal {
        std::string path;
        int sys_errno;
        const char *message;
    };
    const refusal cases[] = {
        {(fixtures / "no-such-file.conf").string(), ENOENT, "cannot read"},
        {fixtures.string(), EISDIR, "cannot read"},
        {fifo.string(), 0, "not a regular file"}, // and no writer: must not block
        {"/dev/null", 0, "not a regular file"},
        // Regular, but reading at offset 0 (unmapped memory) fails.
        {"/proc/self/mem", EIO, "cannot read"},
    };
    const std::vector<int> descriptors = open_descriptors();
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(brelparser_opencfg(c.path.c_str()), 0);
        const brelparser_error *error = brelparser_errorcfg();
        EXPECT_EQ(error->sys_errno, c.sys_errno);
        EXPECT_STREQ(error->message, c.message);
        EXPECT_EQ(error->line, 0u);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
    EXPECT_EQ(brelparser_opencfg(nullptr), 0);
    EXPECT_EQ(brelparser_errorcfg()->sys_errno, EINVAL);
    fs::remove(fifo);
}

// A daemon closes its standard input: the file it reads is then descriptor
// 0, which must be closed after the read like any other.
TEST(Parser, ADescriptorZeroIsClosedAfterTheRead)
{
    const std::vector<fs::path> files = cases_in(fixtures / "good");
    ASSERT_FALSE(files.empty()) << fixtures;
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ::close(STDIN_FILENO);
    const int loaded = brelparser_opencfg(files.front().c_str());
    brelparser_closecfg();
    const bool zero_closed = ::fcntl(STDIN_FILENO, F_GETFD) < 0;
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    EXPECT_NE(loaded, 0) << describe_error();
    EXPECT_TRUE(zero_closed);
}

TEST(Parser, FileThatReportsNoSizeIsStillReadWhole)
{
    // /proc files report size 0; their lines read as keys without values.
    ASSERT_NE(brelparser_opencfg("/proc/self/status"), 0) << describe_error();
    int entries = 0;
    while (brelparser_getcfg() != nullptr) {
        ++entries;
    }
    brelparser_closecfg();
    EXPECT_GT(entries, 5);
}

// A file too large for this process's memory must be refused at once with
// EFBIG: on a 32-bit target one past 4 GiB, whose size would otherwise be
// read as its low 32 bits; on 64-bit the largest file size, which only a
// sparse file on tmpfs reaches.
TEST(Parser, FileLargerThanTheAddressSpaceIsRefused)
{
    const bool wide = sizeof(std::size_t) > 4;
    const fs::path dir = wide ? fs::path("/dev/shm") : fs::path(testing::TempDir());
    const off_t size = wide ? std::numeric_limits<off_t>::max() : (off_t{1} << 32) + 16;
    const fs::path path = dir / "brelparser_huge.conf";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 && wide) {
        GTEST_SKIP() << "no tmpfs at " << dir << ": " << std::strerror(errno);
    }
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const bool sized = ::ftruncate(fd, size) == 0; // sparse
    const int why = errno;
    ::close(fd);
    if (!sized) {
        fs::remove(path);
        if (wide) {
            GTEST_SKIP() << dir << " does not take a file of " << size << " bytes: "
                         << std::strerror(why);
        }
        FAIL() << std::strerror(why);
    }
    EXPECT_EQ(brelparser_opencfg(path.c_str()), 0);
    EXPECT_EQ(brelparser_errorcfg()->sys_errno, EFBIG);
    fs::remove(path);
}

TEST(Parser, LongLinesHaveNoLimit)
{
    const std::string value(1 << 20, 'v');
    const fs::path path = write_file("long.conf", "[s]\nk = " + value + "\nnext = 1\n");
    ASSERT_NE(brelparser_opencfg(path.c_str()), 0);
    const brelparser_entry *e = brelparser_getcfg();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->value), value);
    e = brelparser_getcfg();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->key, "next");
    brelparser_closecfg();
}

// Lines this short hold more entries than the first record array has room
// for, so the array grows twice while the lines are cut.
TEST(Parser, ShortLinesOutgrowTheFirstRecordArray)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        text += "k" + n + "=" + n + "\n";
        expected += std::to_string(i + 1) + " \"\" \"k" + n + "\" = \"" + n + "\"\n";
    }
    const fs::path path = write_file("short.conf", text);
    ASSERT_NE(brelparser_opencfg(path.c_str()), 0);
    EXPECT_EQ(dump_parse(), expected);
    brelparser_closecfg();
}

TEST(Parser, CallsOutsideAParseDoNothing)
{
    EXPECT_EQ(brelparser_closecfg(), 0);
    EXPECT_EQ(brelparser_getcfg(), nullptr);
}

TEST(Parser, NewOpenReplacesTheParseUnderWay)
{
    const fs::path first = write_file("first.conf", "a = 1\nb = 2\n");
    const fs::path second = write_file("second.conf", "c = 3\n");
    ASSERT_NE(brelparser_opencfg(first.c_str()), 0);
    ASSERT_NE(brelparser_getcfg(), nullptr);
    ASSERT_NE(brelparser_opencfg(second.c_str()), 0);
    const brelparser_entry *e = brelparser_getcfg();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->key, "c");
    EXPECT_EQ(brelparser_getcfg(), nullptr);
    EXPECT_EQ(brelparser_closecfg(), 1);
}

TEST(Parser, EachThreadHasItsOwnParse)
{
    const fs::path mine = write_file("mine.conf", "a = 1\nb = 2\n");
    const fs::path theirs = write_file("theirs.conf", "x = 1\ny = 2\nz = 3\n");
    ASSERT_NE(brelparser_opencfg(mine.c_str()), 0);
    ASSERT_STREQ(brelparser_getcfg()->key, "a");
    std::string seen;
    std::thread other([&] {
        if (brelparser_opencfg(theirs.c_str()) != 0) {
            while (const brelparser_entry *e = brelparser_getcfg()) {
                seen += e->key;
            }
            brelparser_closecfg();
        }
    });
    other.join();
    EXPECT_EQ(seen, "xyz");
    const brelparser_entry *e = brelparser_getcfg();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->key, "b");
    EXPECT_EQ(brelparser_getcfg(), nullptr);
    brelparser_closecfg();
}

} // namespace
