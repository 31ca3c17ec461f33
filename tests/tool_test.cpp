// The brelconfig tool: output, messages and exit status for each command.
// Runs the tool through the command prefix given on the command line (an
// emulator and its arguments, then the tool), so it works for a cross build.
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

std::vector<std::string> tool_command;
const std::string fixtures = BRELCONFIG_TOOL_FIXTURES;
const std::string example = BRELCONFIG_EXAMPLE;

struct outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// stdout goes to a file that is read back, unless out_path names another.
outcome run(const std::vector<std::string> &args, const std::string &out_path = {})
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const std::string captured = testing::TempDir() + "tool_test.out";
    const std::string &stdout_path = out_path.empty() ? captured : out_path;
    const std::string err_path = testing::TempDir() + "tool_test.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    outcome result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = out_path.empty() ? read_text(captured) : std::string();
    result.err = read_text(err_path);
    return result;
}

struct tool_case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

void expect_cases(const std::vector<tool_case> &cases)
{
    for (const tool_case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) {
            shown += " '" + a + "'";
        }
        SCOPED_TRACE("brelconfig" + shown);
        const outcome got = run(c.args);
        EXPECT_EQ(got.out, c.out);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.status, c.status);
    }
}

const std::string values = fixtures + "/values.conf";

TEST(ToolGet, PrintsTheValueAsEachGetterReadsIt)
{
    expect_cases({
        {{"get", example, "wireless", "ssid"}, "Living Room\n", "", 0},
        {{"get", example, "", "model"}, "BR-210\n", "", 0},
        {{"get", values, "v", "empty"}, "\n", "", 0},
        {{"get", values, "v", "flag"}, "\n", "", 0},
        {{"get", "--int", values, "v", "int"}, "42\n", "", 0},
        {{"get", "--int", values, "v", "big"}, "2147483647\n", "", 0},
        {{"get", "--int", values, "v", "yes"}, "0\n", "", 0},
        {{"get", "--bool", "yes", values, "v", "yes"}, "1\n", "", 0},
        {{"get", "--bool", "Yes", values, "v", "yes"}, "0\n", "", 0},
        {{"get", "--bool", "", values, "v", "empty"}, "1\n", "", 0},
        // Shortest text that reads back to the same float.
        {{"get", "--float", values, "v", "tenth"}, "0.1\n", "", 0},
        {{"get", "--float", values, "v", "huge"}, "inf\n", "", 0},
        {{"get", "--float", values, "v", "tiny"}, "1e-45\n", "", 0},
        {{"get", "--float", values, "v", "odd"}, "16777216\n", "", 0},
        {{"get", "--float", values, "v", "neg"}, "-0\n", "", 0},
        {{"get", "--float", values, "v", "nan"}, "nan\n", "", 0},
        {{"get", "--", values, "v", "int"}, "42\n", "", 0},
    });
}

TEST(ToolGet, OutputThatCannotBeWrittenIsAFailure)
{
    const outcome got = run({"get", example, "wireless", "ssid"}, "/dev/full");
    EXPECT_EQ(got.err, "brelconfig: cannot write output: No space left on device\n");
    EXPECT_EQ(got.status, 2);
}

TEST(ToolGet, MissingSectionOrKeyExitsOneSilently)
{
    expect_cases({
        {{"get", example, "wireless", "nosuch"}, "", "", 1},
        {{"get", example, "nosuch", "ssid"}, "", "", 1},
        {{"get", example, "Wireless", "ssid"}, "", "", 1},
        {{"get", "--int", values, "", "int"}, "", "", 1},
        {{"get", "--float", values, "v", "top"}, "", "", 1},
        {{"get", "--bool", "x", values, "v", "nosuch"}, "", "", 1},
    });
}

TEST(ToolLoad, FailureSaysWhyOnOneLineAndExitsTwo)
{
    const std::string missing = fixtures + "/missing.conf";
    const std::string repeat = fixtures + "/repeat.conf";
    const std::string syntax = fixtures + "/syntax.conf";
    const std::string repeat_msg =
        "brelconfig: " + repeat + ":7: key \"y\" repeats in section \"a\" (first on line 6)\n";
    const std::string syntax_msg = "brelconfig: " + syntax + ":2: unterminated quoted value\n";
    expect_cases({
        {{"get", missing, "a", "b"}, "", "brelconfig: " + missing + ": No such file or directory\n", 2},
        {{"check", missing}, "", "brelconfig: " + missing + ": No such file or directory\n", 2},
        {{"check", fixtures}, "", "brelconfig: " + fixtures + ": Is a directory\n", 2},
        {{"check", "/dev/null"}, "", "brelconfig: /dev/null: not a regular file\n", 2},
        {{"check", syntax}, "", syntax_msg, 2},
        {{"get", syntax, "net", "name"}, "", syntax_msg, 2},
        {{"check", repeat}, "", repeat_msg, 2},
        {{"get", "--int", repeat, "a", "x"}, "", repeat_msg, 2},
        {{"check", example}, "", "", 0},
        {{"check", values}, "", "", 0},
    });
}

TEST(ToolUsage, WrongArgumentsExitSixtyFourWithUsage)
{
    const std::string usage =
        "usage: brelconfig get [--int | --float | --bool TRUE-TEXT] FILE SECTION KEY\n"
        "       brelconfig check FILE\n"
        "       brelconfig --help | --version\n";
    expect_cases({
        {{}, "", usage, 64},
        {{"frobnicate"}, "", usage, 64},
        {{"get", example, "wireless"}, "", usage, 64},
        {{"get", example, "wireless", "ssid", "extra"}, "", usage, 64},
        {{"get", "--hex", example, "wireless", "ssid"}, "", usage, 64},
        {{"get", "--int", "--float", example, "wireless", "ssid"}, "", usage, 64},
        {{"get", "--bool"}, "", usage, 64},
        {{"check"}, "", usage, 64},
        {{"check", example, example}, "", usage, 64},
        {{"--version"}, "brelconfig " BRELCONFIG_VERSION "\n", "", 0},
    });
    const outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    tool_command.assign(argv + 1, argv + argc);
    if (tool_command.empty()) {
        std::fprintf(stderr, "usage: tool_tests [EMULATOR...] TOOL\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
