// SPDX-License-Identifier: MIT
// The tool's parts in process, where the command line cannot reach them: the
// strict readings edge by edge and under another locale, names and values
// as messages show them, a file that
// changes between the library's reading and the tool's, a failure that a
// second reading cannot explain, and standard input's copy on a kernel
// without memfd_create and from a pipe that hands it over in pieces.
#include "brelconfig.h"
#include "convert.h"
#include "diagnose.h"
#include "listing.h"
#include "open_descriptors.h"
#include "printable.h"
#include "scratch_file.h"
#include "stdin_file.h"
#include "strict_cases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool memfd_missing = false; // memfd_create fails as on a kernel before 3.17

} // namespace

// The tool calls memfd_create through syscall (see stdin_file.cpp), and
// nothing else here calls syscall, so the wrapper takes just that call's two
// arguments.
extern "C" long __real_syscall(long number, ...);
extern "C" long __wrap_syscall(long number, ...)
{
    if (number != SYS_memfd_create) {
        std::fprintf(stderr, "unexpected syscall %ld\n", number);
        std::abort();
    }
    if (memfd_missing) {
        errno = ENOSYS;
        return -1;
    }
    std::va_list args;
    va_start(args, number);
    const char *name = va_arg(args, const char *);
    const unsigned int flags = va_arg(args, unsigned int);
    va_end(args);
    return __real_syscall(number, name, flags);
}

namespace {

// A scratch file's name of this process's own: builds may test side by side.
std::string own(const std::string &name)
{
    return name + "." + std::to_string(::getpid());
}

// The tool's strict reads follow the table of every strict reader; what the
// C reads call out of range, the tool refuses too.
TEST(StrictInt, FollowsTheStrictReadsTable)
{
    for (const strict_int_case &c : strict_int_cases()) {
        SCOPED_TRACE(c.text.substr(0, 60));
        int32_t value = 12345;
        EXPECT_EQ(strict_int(c.text.c_str(), value), c.status == CONFIG_READ_OK);
        EXPECT_EQ(value, c.status == CONFIG_READ_OK ? c.value : 12345); // untouched on failure
    }
}

TEST(StrictFloat, FollowsTheStrictReadsTable)
{
    for (const strict_float_case &c : strict_float_cases()) {
        SCOPED_TRACE(c.text.substr(0, 60));
        float value = 12345.0f;
        EXPECT_EQ(strict_float(c.text.c_str(), value), c.status == CONFIG_READ_OK);
        if (c.status != CONFIG_READ_OK) {
            EXPECT_EQ(value, 12345.0f);
        } else if (c.bits) {
            EXPECT_EQ(std::bit_cast<uint32_t>(value), *c.bits);
        } else {
            EXPECT_TRUE(std::isnan(value));
        }
    }
}

TEST(StrictFloat, ReadsTheCLocaleWhateverTheProcessLocale)
{
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        if (BRELCONFIG_TEST_LOCALE_REQUIRED) {
            FAIL() << "locale de_DE.UTF-8 is not installed (scripts/install-deps --test)";
        }
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    float point = 0;
    float comma = 0;
    const bool point_read = strict_float("1.5", point);
    const bool comma_read = strict_float("1,5", comma);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(point_read);
    EXPECT_EQ(point, 1.5f);
    EXPECT_FALSE(comma_read);
}

// Every byte that a terminal could obey is escaped, valid UTF-8 is not, and
// a cut falls between whole characters or escapes.
TEST(Printable, EscapesWhatATerminalWouldObeyAndCutsLongText)
{
    const std::size_t most = printable_most;
    const std::string a(most, 'a');
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"lan_mtu = 1500 \"quoted\" 'single' $HOME", "lan_mtu = 1500 \"quoted\" 'single' $HOME"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"\x1b[2J\x1b[31m", "\\x1b[2J\\x1b[31m"},
        {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},            // C1 CSI in UTF-8
        {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},    // the C1 range's ends
        {"\xff\xfe", "\\xff\\xfe"},
        {"\x80z", "\\x80z"},                             // a lone continuation byte
        {"\xc3", "\\xc3"},                               // cut short at the end
        {"\xc3(", "\\xc3("},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},                      // overlong '/'
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},             // a surrogate
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                // U+D7FF, just below them
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},        // U+10FFFF
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},    // beyond it
        {"\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
        // The cut: whole text up to the bound, never half an escape or character.
        {a, a},
        {a + "b", a + "[1 more byte]"},
        {a + std::string(1024 * 1024, 'b'), a + "[1048576 more bytes]"},
        {a.substr(2) + "\x01", a.substr(2) + "[1 more byte]"},
        {a.substr(4) + "\x01" + "bc", a.substr(4) + "\\x01[2 more bytes]"},
        {a.substr(1) + "\\", a.substr(1) + "[1 more byte]"},
        {a.substr(1) + "\xc3\xa9", a.substr(1) + "[2 more bytes]"},
        {a.substr(4) + "\xf0\x9f\x98\x80", a.substr(4) + "\xf0\x9f\x98\x80"},
        {std::string(most, '\x1b'), [&] {
             std::string escaped;
             for (std::size_t i = 0; i < most / 4; ++i) {
                 escaped += "\\x1b";
             }
             return escaped + "[" + std::to_string(most - most / 4) + " more bytes]";
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(printable(c.text).c_str(), c.shown);
    }
    EXPECT_STREQ(printable().c_str(), "");
}

struct close_deleter {
    void operator()(config_t *handle) const noexcept { config_close(handle); }
};
using handle_ptr = std::unique_ptr<config_t, close_deleter>;

// The file as the library loaded it, then as it is when the tool reads it
// again: the listing must see every change that a lookup can show.
TEST(Listing, SeesAFileThatChangedAfterItLoaded)
{
    const std::string loaded = write_file(own("listing_loaded.conf"), "top = 1\n[a]\nx = 1\ny = 2\n");
    const handle_ptr handle(config_open(loaded.c_str()));
    ASSERT_NE(handle, nullptr);
    const struct {
        const char *now;
        listing_status status;
    } cases[] = {
        {"top = 1\n[a]\nx = 1\ny = 2\n", listing_status::complete},
        {"top = 1\n[a]\ny = 2\nx = 1\n", listing_status::complete}, // reordered: same store
        {"top = 1\n[a]\nx = 1\ny = 3\n", listing_status::disagrees},
        {"top = 1\n[a]\nx = 1\ny = 2\nz = 3\n", listing_status::disagrees},
        {"top = 1\n[b]\nx = 1\ny = 2\n", listing_status::disagrees},
        {"top = 1\n[a]\nx = 1\ny = 2\nx = 1\n", listing_status::disagrees}, // repeats now
        {"[a]\nx = 1\n[]\ntop = 1\n[a]\ny = 2\n", listing_status::complete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now);
        const std::string now = write_file(own("listing_now.conf"), c.now);
        listing names;
        EXPECT_EQ(read_listing(now.c_str(), handle.get(), false, names), c.status);
    }
    listing names;
    const std::string gone = testing::TempDir() + own("listing_gone.conf");
    EXPECT_EQ(read_listing(gone.c_str(), handle.get(), false, names), listing_status::not_opened);
}

// What explain_load_failure says on standard error.
std::string explained(const std::string &path, int load_errno)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE *out = std::tmpfile();
    ::dup2(::fileno(out), STDERR_FILENO);
    explain_load_failure(path.c_str(), "FILE", load_errno);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    const long size = std::ftell(out);
    std::string result(static_cast<std::size_t>(size), '\0');
    std::rewind(out);
    result.resize(std::fread(result.data(), 1, result.size(), out));
    std::fclose(out);
    return result;
}

// The library's load failed, and the parser's reading now finds nothing
// wrong: the tool says so and guesses no cause.
TEST(Diagnose, AFailureThatTheSecondReadingCannotExplainIsNotGuessed)
{
    const std::string fine = write_file(own("diagnose_fine.conf"), "[a]\nx = 1\n");
    EXPECT_EQ(explained(fine, 0), "brelconfig: FILE: does not load\n");
    EXPECT_EQ(explained(fine, ENOMEM), "brelconfig: FILE: does not load: Cannot allocate memory\n");
}

// Link target of the copy's descriptor: a memfd's names it.
std::string target_of(const char *path)
{
    char target[256] = "";
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, n) : std::string();
}

TEST(StdinFile, CopiesAllOfItsInputIntoAPrivateFile)
{
    std::string content;
    for (int i = 0; content.size() < 200000; ++i) {
        content += "k" + std::to_string(i) + " = \xff\x01 value\n";
    }
    const std::string source = write_file(own("stdin_source.conf"), content);
    const std::vector<int> descriptors = open_descriptors();
    for (const bool without_memfd : {false, true}) {
        SCOPED_TRACE(without_memfd ? "without memfd_create" : "with memfd_create");
        {
            const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            memfd_missing = without_memfd;
            stdin_file copy;
            const int error = copy.copy_from(fd);
            memfd_missing = false;
            ::close(fd);
            ASSERT_EQ(error, 0);
            EXPECT_EQ(read_text(copy.path()), content);
            EXPECT_EQ(target_of(copy.path()).rfind("/memfd:", 0) == 0, !without_memfd)
                << target_of(copy.path());
        }
        // The copy's descriptor goes with it, and the fallback keeps none of
        // the temporary file's own.
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

// A pipe hands over what its writer has written so far: each piece here is
// written only once the copy has read all before it, so every read but the
// last is short, and none of them is the end.
TEST(StdinFile, ShortReadsFromAPipeAreNotItsEnd)
{
    const std::string pieces[] = {"[a]\n", "x = 1\n", "y = ", "2\n[b]\nz = 3\n"};
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&] {
        // A copy that stops early closes its end: the write fails then
        // rather than kill the test.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        bool reader_gone = false;
        for (const std::string &piece : pieces) {
            if (reader_gone ||
                ::write(ends[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                break;
            }
            int unread = 0;
            while (!reader_gone && ::ioctl(ends[1], FIONREAD, &unread) == 0 && unread > 0) {
                pollfd end{ends[1], 0, 0};
                reader_gone = ::poll(&end, 1, 1) != 0; // POLLERR once the copy closed its end
            }
        }
        ::close(ends[1]);
    });
    stdin_file copy;
    const int error = copy.copy_from(ends[0]);
    ::close(ends[0]);
    writer.join();
    ASSERT_EQ(error, 0);
    EXPECT_EQ(read_text(copy.path()), pieces[0] + pieces[1] + pieces[2] + pieces[3]);
}

TEST(StdinFile, AReadErrorIsReported)
{
    stdin_file copy;
    const int write_only = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    EXPECT_EQ(copy.copy_from(write_only), EBADF);
    ::close(write_only);
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    stdin_file other;
    EXPECT_EQ(other.copy_from(directory), EISDIR);
    ::close(directory);
}

} // namespace
