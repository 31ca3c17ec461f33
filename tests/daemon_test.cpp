// SPDX-License-Identifier: MIT
// The example daemon, run as a daemon is run: standard input closed, its
// file rewritten by someone else, SIGHUP to reload, SIGTERM to stop, and
// why a load failed on its standard error. It is spawned through the command
// prefix given on the command line (an emulator and its arguments, then the
// daemon), so in a cross or memcheck build it runs under qemu or valgrind,
// which pass the signals on to the program they run.
//
//   daemon_tests MINIMAL-LIBRARY-FOLDER [EMULATOR...] DAEMON
//
// The folder holds the library built against a parser without the
// diagnostics call, which the same daemon must run with too.
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::vector<std::string> daemon_command;
std::string minimal_libraries;

// Generous: under valgrind the daemon takes seconds to start.
constexpr int line_timeout_ms = 60000;

// The daemon with its standard output on a pipe; killed and reaped if the
// test ends before it does.
class running_daemon {
public:
    // Standard error goes to err_path; library_path, when given, is the
    // loader's LD_LIBRARY_PATH.
    running_daemon(const std::string &config_path, const std::string &err_path,
                   const std::string &library_path = {})
    {
        std::vector<std::string> environment;
        for (char **e = environ; *e != nullptr; ++e) {
            if (std::string_view(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) {
                environment.emplace_back(*e);
            }
        }
        if (!library_path.empty()) {
            environment.push_back("LD_LIBRARY_PATH=" + library_path);
        }
        std::vector<char *> envp;
        for (std::string &e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> words = daemon_command;
        words.push_back(config_path);
        std::vector<char *> argv;
        for (std::string &w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        // As a daemon is started: without standard input, so that the first
        // file it opens is descriptor 0.
        posix_spawn_file_actions_addclose(&actions, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        out_ = ends[0];
    }

    running_daemon(const running_daemon &) = delete;
    running_daemon &operator=(const running_daemon &) = delete;

    ~running_daemon()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }

    bool started() const { return pid_ > 0; }

    bool send(int signal_number) const { return kill(pid_, signal_number) == 0; }

    // How many of its descriptors name path: none once a load is over.
    int descriptors_on(const std::string &path) const
    {
        const std::string folder = "/proc/" + std::to_string(pid_) + "/fd";
        int count = 0;
        for (const auto &fd : std::filesystem::directory_iterator(folder)) {
            std::error_code error;
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            count += !error && target.rfind(path, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // The next line without its newline; nullopt at the end of the output
    // or when none comes in time.
    std::optional<std::string> next_line()
    {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            pollfd ready{out_, POLLIN, 0};
            const int polled = poll(&ready, 1, line_timeout_ms);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0) {
                return std::nullopt;
            }
            char buffer[512];
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // The exit status once it ends; -1 when a signal ended it.
    int wait()
    {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, 0);
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// The files pass examples/device.schema, whose header the daemon is built on,
// but where they say otherwise.
const std::string required = "model = BR-210\n[wireless]\nenabled = yes\n[network]\n"
                             "lan_address = 192.168.1.1\nlan_netmask = 255.255.255.0\n";
const std::string first_file = required + "hostname = router\nlan_mtu = 1500\ndhcp_server = no\n"
                                          "[vlan20]\nid = 20\nports = 3 4\n"
                                          "[wireless]\ntx_power_dbm = 17.5\n"
                                          "[vlan10]\nid = 10\nports = 1 2\n";
const std::string typo_file = required + "hostname = \"kitchen\nlan_mtu = 1400\n";
const std::string wrong_file = required + "hostname = kitchen\nlan_mtu = 15OO\n";
const std::string vlan_file = first_file + "[vlan30]\nid = 5000\nports = 5\n";
const std::string fixed_file =
    required + "hostname = kitchen\nlan_mtu = 1400\n[vlan30]\nid = 30\nports = 5\n";

TEST(ReloadDaemon, KeepsTheLastGoodValuesUntilTheFileLoadsAndPassesAgain)
{
    // A relative path, from the folder the daemon starts in and then leaves.
    ASSERT_EQ(chdir(testing::TempDir().c_str()), 0);
    const std::string path =
        std::filesystem::canonical(write_file("daemon_test.conf", first_file)).string();
    const std::string err_path = testing::TempDir() + "daemon_test.err";
    running_daemon daemon("daemon_test.conf", err_path);
    ASSERT_TRUE(daemon.started());
    const std::string first = "hostname=router lan_mtu=1500 dhcp_server=no tx_power_dbm=17.5; "
                              "vlan20 id=20 ports=\"3 4\"; vlan10 id=10 ports=\"1 2\"";
    // Only once it has printed does it handle the signals.
    ASSERT_EQ(daemon.next_line(), "loaded: " + first);
    EXPECT_EQ(daemon.descriptors_on(path), 0);

    // Under valgrind, each report after a failure reads the kept texts and
    // VLANs: one freed with a failed reload would show as an error.
    const std::string absolute = std::filesystem::current_path() / "daemon_test.conf";
    const struct {
        const std::string &file; // empty: none
        std::string why;
    } failures[] = {
        // The parser's diagnostics say why, with the absolute path it opens.
        {typo_file, absolute + ":7: unterminated quoted value"},
        // The schema's words, as check --schema says them.
        {wrong_file, absolute + ": key \"lan_mtu\" in section \"network\": \"15OO\" is not an "
                                "integer in 576..9000 (device.schema:12)"},
        {vlan_file, absolute + ": key \"id\" in section \"vlan30\": \"5000\" is not an integer in "
                               "1..4094 (device.schema:49)"},
        {"", absolute + ": does not load: No such file or directory"},
    };
    std::string said;
    for (const auto &f : failures) {
        SCOPED_TRACE(f.why);
        if (f.file.empty()) {
            std::filesystem::remove(path);
        } else {
            write_file("daemon_test.conf", f.file);
        }
        ASSERT_TRUE(daemon.send(SIGHUP));
        EXPECT_EQ(daemon.next_line(), "reload failed, kept: " + first);
        said += "reload_daemon: " + f.why + "\n";
        EXPECT_EQ(read_text(err_path), said);
        EXPECT_EQ(daemon.descriptors_on(path), 0);
    }

    write_file("daemon_test.conf", fixed_file);
    ASSERT_TRUE(daemon.send(SIGHUP));
    // What the file no longer says takes the schema's defaults.
    EXPECT_EQ(daemon.next_line(), "reloaded: hostname=kitchen lan_mtu=1400 dhcp_server=yes "
                                  "tx_power_dbm=20; vlan30 id=30 ports=\"5\"");
    EXPECT_EQ(daemon.descriptors_on(path), 0);

    ASSERT_TRUE(daemon.send(SIGTERM));
    EXPECT_EQ(daemon.next_line(), "stopped");
    EXPECT_EQ(daemon.next_line(), std::nullopt);
    // Under valgrind, 0 also means no memory error and no leak.
    EXPECT_EQ(daemon.wait(), 0);
}

// Why a file does not load or pass at start, with this tree's parser and,
// for the same program, with one that lacks the diagnostics call: then only
// the system's reason is known.
TEST(ReloadDaemon, AFileThatDoesNotLoadAtStartIsAnErrorThatSaysWhy)
{
    const std::string missing = testing::TempDir() + "daemon_test_missing.conf";
    const std::string repeat = write_file("daemon_test_repeat.conf", "[a]\nx = 1\nx = 2\n");
    const std::string unnamed = write_file("daemon_test_unnamed.conf", required);
    const std::string no_hostname = unnamed + ": section \"network\": required key \"hostname\" "
                                              "is missing (device.schema:9)";
    const std::string err_path = testing::TempDir() + "daemon_test_start.err";
    const struct {
        std::string path;
        std::string libraries;
        std::string why;
    } cases[] = {
        {missing, "", missing + ": does not load: No such file or directory"},
        {repeat, "", repeat + ": does not load"},
        {unnamed, "", no_hostname},
        {missing, minimal_libraries, missing + ": does not load: No such file or directory"},
        {repeat, minimal_libraries, repeat + ": does not load"},
        {unnamed, minimal_libraries, no_hostname},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + (c.libraries.empty() ? "" : ", parser without diagnostics"));
        running_daemon daemon(c.path, err_path, c.libraries);
        ASSERT_TRUE(daemon.started());
        EXPECT_EQ(daemon.next_line(), std::nullopt);
        EXPECT_EQ(daemon.wait(), 1);
        EXPECT_EQ(read_text(err_path), "reload_daemon: " + c.why + "\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 2) {
        minimal_libraries = argv[1];
        daemon_command.assign(argv + 2, argv + argc);
    }
    if (daemon_command.empty()) {
        std::fprintf(stderr, "usage: daemon_tests MINIMAL-LIBRARY-FOLDER [EMULATOR...] DAEMON\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
