// The brelconfig tool: output, messages and exit status for each command,
// and export's output evaluated by the shells that scripts run in.
//
//   tool_tests --parser=tree|minimal|any [EMULATOR...] TOOL
//
// The tool runs through the command prefix given (an emulator and its
// arguments, then the tool), so this works for a cross build. --parser says
// which parser the tool was linked against: this tree's, the test parser
// with the three calls only (which reads quotes and inline comments as
// text, and tells no lines or causes), or a platform's, for which rows
// whose outcome depends on the parser are left out.
#include "scratch_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

enum class parser_kind { tree, minimal, any };

parser_kind parser = parser_kind::tree;
std::vector<std::string> tool_command;
// A folder of this run's own under the scratch folder: runs against other
// parsers, or of other builds, may go at the same time.
std::string scratch_name;
const std::string fixtures = BRELCONFIG_TOOL_FIXTURES;
const std::string example = BRELCONFIG_EXAMPLE;

struct outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs words with input on standard input through a pipe, standard output
// into out_path (read back when it is the scratch file) and standard error
// into a file that is read back.
outcome spawn(std::vector<std::string> words, const std::string &input = {},
              const std::string &out_path = {})
{
    std::vector<char *> argv;
    for (std::string &w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const std::string captured = testing::TempDir() + scratch_name + "/run.out";
    const std::string &stdout_path = out_path.empty() ? captured : out_path;
    const std::string err_path = testing::TempDir() + scratch_name + "/run.err";
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The test ignores SIGPIPE (a tool may leave its input unread); the tool must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    outcome result;
    const bool started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_ends[0]);
    for (std::size_t done = 0; started && done < input.size();) {
        const ssize_t n = ::write(pipe_ends[1], input.data() + done, input.size() - done);
        if (n <= 0) {
            break; // the tool did not read it all
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(pipe_ends[1]);
    if (started) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            result.status = WEXITSTATUS(status);
        }
    }
    result.out = out_path.empty() ? read_text(captured) : std::string();
    result.err = read_text(err_path);
    return result;
}

outcome run(const std::vector<std::string> &args, const std::string &input = {},
            const std::string &out_path = {})
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, input, out_path);
}

struct expected {
    std::string out;
    std::string err;
    int status;
};

struct tool_case {
    std::vector<std::string> args;
    expected tree;                   // this tree's parser; every parser unless minimal is given
    std::optional<expected> minimal = {}; // the three-call parser, where it reads or tells otherwise
    std::string input = {};          // standard input
};

void expect_cases(const std::vector<tool_case> &cases)
{
    for (const tool_case &c : cases) {
        if (parser == parser_kind::any && c.minimal) {
            continue; // the outcome depends on the parser
        }
        const expected &want = parser == parser_kind::minimal && c.minimal ? *c.minimal : c.tree;
        std::string shown;
        for (const std::string &a : c.args) {
            shown += " '" + a + "'";
        }
        SCOPED_TRACE("brelconfig" + shown);
        const outcome got = run(c.args, c.input);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
        EXPECT_EQ(got.status, want.status);
    }
}

std::string fixture(const std::string &name)
{
    return fixtures + "/" + name;
}

std::string scratch_file(const std::string &name, const std::string &content)
{
    return write_file(scratch_name + "/" + name, content);
}

const std::string values = fixture("values.conf");

TEST(ToolGet, PrintsTheValueAsEachGetterReadsIt)
{
    expect_cases({
        {{"get", example, "wireless", "ssid"}, {"Living Room\n", "", 0},
         expected{"\"Living Room\"              # quoted: keeps the space\n", "", 0}},
        {{"get", example, "", "model"}, {"BR-210\n", "", 0}},
        {{"get", values, "v", "empty"}, {"\n", "", 0}},
        {{"get", values, "v", "flag"}, {"\n", "", 0}},
        {{"get", "--int", values, "v", "int"}, {"42\n", "", 0}},
        {{"get", "--int", values, "v", "big"}, {"2147483647\n", "", 0}},
        {{"get", "--int", values, "v", "yes"}, {"0\n", "", 0}},
        {{"get", "--int", values, "v", "typo"}, {"15\n", "", 0}},
        {{"get", "--bool", "yes", values, "v", "yes"}, {"1\n", "", 0}},
        {{"get", "--bool=yes", values, "v", "yes"}, {"1\n", "", 0}},
        {{"get", "--bool", "Yes", values, "v", "yes"}, {"0\n", "", 0}},
        {{"get", "--bool", "", values, "v", "empty"}, {"1\n", "", 0}},
        // Shortest text that reads back to the same float.
        {{"get", "--float", values, "v", "tenth"}, {"0.1\n", "", 0}},
        {{"get", "--float", values, "v", "huge"}, {"inf\n", "", 0}},
        {{"get", "--float", values, "v", "tiny"}, {"1e-45\n", "", 0}},
        {{"get", "--float", values, "v", "odd"}, {"16777216\n", "", 0}},
        {{"get", "--float", values, "v", "neg"}, {"-0\n", "", 0}},
        {{"get", "--float", values, "v", "nan"}, {"nan\n", "", 0}},
        {{"get", "--", values, "v", "int"}, {"42\n", "", 0}},
        {{"get", "-", "v", "int"}, {"42\n", "", 0}, std::nullopt, read_text(values)},
    });
}

TEST(ToolGet, StrictReadsTheWholeValueOrExitsThree)
{
    const auto not_a = [](const char *key, const char *value, const char *kind) {
        return "brelconfig: " + values + ": value \"" + value + "\" of key \"" + key +
               "\" in section \"v\" is not " + kind + "\n";
    };
    expect_cases({
        {{"get", "--int", "--strict", values, "v", "int"}, {"42\n", "", 0}},
        {{"get", "--strict", "--int", values, "v", "plus"}, {"7\n", "", 0}},
        {{"get", "--int", "--strict", values, "v", "typo"},
         {"", not_a("typo", "15OO", "a 32-bit integer"), 3}},
        {{"get", "--int", "--strict", values, "v", "big"},
         {"", not_a("big", "4294967296", "a 32-bit integer"), 3}},
        {{"get", "--int", "--strict", values, "v", "empty"},
         {"", not_a("empty", "", "a 32-bit integer"), 3}},
        {{"get", "--float", "--strict", values, "v", "tenth"}, {"0.1\n", "", 0}},
        {{"get", "--float", "--strict", values, "v", "tiny"}, {"1e-45\n", "", 0}},
        {{"get", "--float", "--strict", values, "v", "comma"},
         {"", not_a("comma", "1,5", "a float"), 3}},
        {{"get", "--float", "--strict", values, "v", "huge"},
         {"", not_a("huge", "1e39", "a float"), 3}},
        {{"get", "--float", "--strict", values, "v", "nosuch"}, {"", "", 1}},
    });
}

// A default stands in for a missing section or key, read as a value
// would be, and never for a file that does not load.
TEST(ToolGet, DefaultStandsInForAMissingKeyOnly)
{
    const std::string missing = fixture("missing.conf");
    expect_cases({
        {{"get", "--default", "none", values, "v", "nosuch"}, {"none\n", "", 0}},
        {{"get", "--default", "none", values, "nosuch", "int"}, {"none\n", "", 0}},
        {{"get", "--default=", values, "v", "nosuch"}, {"\n", "", 0}},
        {{"get", "--default", "none", values, "v", "int"}, {"42\n", "", 0}},
        {{"get", "--default", "12abc", "--int", values, "v", "nosuch"}, {"12\n", "", 0}},
        {{"get", "--int", "--default", "99999999999", values, "v", "nosuch"}, {"2147483647\n", "", 0}},
        {{"get", "--float", "--default", "1e39", values, "v", "nosuch"}, {"inf\n", "", 0}},
        {{"get", "--float", "--default", "0.1", values, "v", "nosuch"}, {"0.1\n", "", 0}},
        {{"get", "--bool", "on", "--default", "on", values, "v", "nosuch"}, {"1\n", "", 0}},
        {{"get", "--bool", "on", "--default", "off", values, "v", "nosuch"}, {"0\n", "", 0}},
        {{"get", "--int", "--strict", "--default", "-5", values, "v", "nosuch"}, {"-5\n", "", 0}},
        {{"get", "--default", "none", missing, "v", "int"},
         {"", "brelconfig: " + missing + ": No such file or directory\n", 2},
         expected{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 2}},
    });
}

TEST(ToolGet, MissingSectionOrKeyExitsOneSilently)
{
    expect_cases({
        {{"get", example, "wireless", "nosuch"}, {"", "", 1}},
        {{"get", example, "nosuch", "ssid"}, {"", "", 1}},
        {{"get", example, "Wireless", "ssid"}, {"", "", 1}},
        {{"get", "--int", values, "", "int"}, {"", "", 1}},
        {{"get", "--float", values, "v", "top"}, {"", "", 1}},
        {{"get", "--bool", "x", values, "v", "nosuch"}, {"", "", 1}},
    });
}

// The float printed is the shortest text that reads back, as the library
// reads it, to the same float: some need all of nine significant digits.
TEST(ToolGet, FloatsPrintAsTextThatReadsBackBitForBit)
{
    const char *const texts[] = {
        "0.1", "-2.5", "17.5e0", "0x10", "abc", "-0", "1e39", "-1e39", "inf", "-Infinity",
        "3.4028235e38", "1e-40", "1e-45", "1e-50", "-1e-50", "1.0000000596046447753906251",
        "16777217", "10.0000105", "1.00000012", "1.17549435e-38", "0.333333343", "16777215",
        "-8388607.5", "9.99999944e-39",
    };
    std::string conf = "[f]\n";
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        conf += "k" + std::to_string(i) + " = " + texts[i] + "\n";
    }
    const std::string path = scratch_file("floats.conf", conf);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i]);
        const outcome got = run({"get", "--float", path, "f", "k" + std::to_string(i)});
        ASSERT_EQ(got.status, 0) << got.err;
        ASSERT_FALSE(got.out.empty());
        ASSERT_EQ(got.out.back(), '\n');
        const float stored = static_cast<float>(std::strtod(texts[i], nullptr));
        const float printed = static_cast<float>(std::strtod(got.out.c_str(), nullptr));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(printed), std::bit_cast<std::uint32_t>(stored))
            << got.out;
        EXPECT_LE(got.out.size(), 16u) << "not the shortest text: " << got.out;
    }
}

// A tool that leaked a descriptor per load would run out of them in a long
// check: under a limit of 64, 400 loads must all say what they should.
TEST(ToolLoad, ManyLoadsLeaveNoDescriptorsOpen)
{
    const std::string missing = fixture("missing.conf");
    const std::string repeat = fixture("repeat.conf");
    std::vector<std::string> args{"check"};
    std::string want;
    for (int i = 0; i < 100; ++i) {
        args.insert(args.end(), {example, missing, repeat, values});
    }
    const outcome once = run({"check", missing, repeat});
    ASSERT_EQ(once.status, 2);
    for (int i = 0; i < 100; ++i) {
        want += once.err;
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const outcome got = run(args);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(got.status, 2);
    // The first line that differs, rather than 200 of them.
    std::size_t at = 0;
    while (at < got.err.size() && at < want.size() && got.err[at] == want[at]) {
        ++at;
    }
    const std::size_t line = got.err.rfind('\n', at) == std::string::npos ? 0 : got.err.rfind('\n', at) + 1;
    EXPECT_TRUE(got.err == want) << "from byte " << at << ": "
                                 << got.err.substr(line, got.err.find('\n', at) - line);
}

TEST(ToolOutput, AFailedWriteExitsSeventyFour)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"get", example, "", "model"},
          std::vector<std::string>{"show", example},
          std::vector<std::string>{"export", example, "network"},
          std::vector<std::string>{"--help"}}) {
        SCOPED_TRACE(args[0]);
        const outcome got = run(args, {}, "/dev/full");
        EXPECT_EQ(got.err, "brelconfig: cannot write output: No space left on device\n");
        EXPECT_EQ(got.status, 74);
    }
}

TEST(ToolLoad, FailureSaysWhyOnOneLineAndExitsTwo)
{
    const std::string missing = fixture("missing.conf");
    const std::string repeat = fixture("repeat.conf");
    const std::string syntax = fixture("syntax.conf");
    const std::string repeat_msg =
        "brelconfig: " + repeat + ":7: key \"y\" repeats in section \"a\" (first on line 6)\n";
    const std::string repeat_minimal = "brelconfig: " + repeat + ": key \"y\" repeats in section \"a\"\n";
    const std::string syntax_msg = "brelconfig: " + syntax + ":2: unterminated quoted value\n";
    const std::string missing_msg = "brelconfig: " + missing + ": No such file or directory\n";
    const std::string missing_minimal =
        "brelconfig: " + missing + ": does not load: No such file or directory\n";
    expect_cases({
        {{"get", missing, "a", "b"}, {"", missing_msg, 2}, expected{"", missing_minimal, 2}},
        {{"check", missing}, {"", missing_msg, 2}, expected{"", missing_minimal, 2}},
        {{"check", fixtures}, {"", "brelconfig: " + fixtures + ": Is a directory\n", 2},
         expected{"", "brelconfig: " + fixtures + ": does not load\n", 2}},
        {{"check", "/dev/null"}, {"", "brelconfig: /dev/null: not a regular file\n", 2},
         expected{"", "brelconfig: /dev/null: does not load\n", 2}},
        {{"check", syntax}, {"", syntax_msg, 2}, expected{"", "", 0}},
        {{"get", syntax, "net", "name"}, {"", syntax_msg, 2}, expected{"\"unfinished\n", "", 0}},
        {{"check", repeat}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"get", "--int", repeat, "a", "x"}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"show", repeat}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"export", repeat, "a"}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"check", example}, {"", "", 0}},
        {{"check", values}, {"", "", 0}},
        // Every file is checked; one line for each that does not load.
        {{"check", values, missing, example, repeat}, {"", missing_msg + repeat_msg, 2},
         expected{"", missing_minimal + repeat_minimal, 2}},
        {{"check", "-"}, {"", "", 0}, std::nullopt, read_text(example)},
        {{"check", values, "-"},
         {"", "brelconfig: (standard input):2: unterminated quoted value\n", 2},
         expected{"", "", 0}, read_text(syntax)},
        {{"check", "-"},
         {"", "brelconfig: (standard input):7: key \"y\" repeats in section \"a\" (first on line 6)\n", 2},
         expected{"", "brelconfig: (standard input): key \"y\" repeats in section \"a\"\n", 2},
         read_text(repeat)},
    });
}

const std::string show_conf = fixture("show.conf");
const std::string show_all = "top = 1\n"
                             "late = 3\n"
                             "\n"
                             "[b]\n"
                             "x = 1\n"
                             "z = 4\n"
                             "flag =\n"
                             "empty =\n"
                             "\n"
                             "[a]\n"
                             "y = 2\n";

TEST(ToolShow, PrintsEachSectionOnceInOrderOfFirstEntry)
{
    const std::string bom_key = scratch_file("show_bom.conf", "\n\xEF\xBB\xBFkey = 1\n[s]\nk = v\n");
    const std::string comment_key = fixture("comment_key.conf");
    expect_cases({
        {{"show", show_conf}, {show_all, "", 0}},
        {{"show", show_conf, "b"}, {"[b]\nx = 1\nz = 4\nflag =\nempty =\n", "", 0}},
        {{"show", show_conf, ""}, {"top = 1\nlate = 3\n", "", 0}},
        {{"show", show_conf, "a"}, {"[a]\ny = 2\n", "", 0}},
        {{"show", show_conf, "nosuch"}, {"", "", 1}},
        {{"show", show_conf, "B"}, {"", "", 1}},
        {{"show", "-"}, {show_all, "", 0}, std::nullopt, read_text(show_conf)},
        {{"show", scratch_file("show_late.conf", "[a]\nx = 1\n[]\ntop = 1\n")},
         {"top = 1\n\n[a]\nx = 1\n", "", 0}},
        {{"show", scratch_file("show_empty.conf", "# nothing\n[empty]\n")}, {"", "", 0}},
        // A byte-order mark begins the key, not the text: a header keeps it there.
        {{"show", bom_key}, {"[]\n\xEF\xBB\xBFkey = 1\n\n[s]\nk = v\n", "", 0}},
        // A parser with another syntax can give a key that this one cannot write.
        {{"show", comment_key}, {"a =\n", "", 0},
         expected{"", "brelconfig: " + comment_key +
                          ": key \"a #b\" in section \"\" cannot be written in the file syntax\n", 2}},
    });
}

TEST(ToolShow, QuotesAValueExactlyWhereTheSyntaxNeedsIt)
{
    expect_cases({
        {{"show", fixture("quoting.conf")},
         {"[q]\n"
          "lead = \"  blank first\"\n"
          "trail = \"blank last\t\"\n"
          "quote = \"\\\"starts with a quote\"\n"
          "inner = say \"hi\"\n"
          "hash = \"# starts a comment\"\n"
          "semi = \";too\"\n"
          "comment = \"a # b\"\n"
          "semicolon = \"a\t; b\"\n"
          "kept = a#b;c\n"
          "escapes = back\\slash \"and\" quote\n",
          "", 0},
         // The quotes are part of the value here.
         expected{"[q]\n"
                  "lead = \"\\\"  blank first\\\"\"\n"
                  "trail = \"\\\"blank last\t\\\"\"\n"
                  "quote = \"\\\"\\\\\\\"starts with a quote\\\"\"\n"
                  "inner = say \"hi\"\n"
                  "hash = \"\\\"# starts a comment\\\"\"\n"
                  "semi = \"\\\";too\\\"\"\n"
                  "comment = \"\\\"a # b\\\"\"\n"
                  "semicolon = \"\\\"a\t; b\\\"\"\n"
                  "kept = a#b;c\n"
                  "escapes = \"\\\"back\\\\\\\\slash \\\\\\\"and\\\\\\\" quote\\\"\"\n",
                  "", 0}},
    });
}

// Loading show's text gives the same store, so showing it again gives the
// same text. The text is this tree's syntax, so only its parser reads it so.
TEST(ToolShow, ItsOutputLoadsAsTheSameStore)
{
    if (parser != parser_kind::tree) {
        GTEST_SKIP() << "show writes this tree's syntax";
    }
    for (const std::string &file : {example, values, show_conf, fixture("quoting.conf")}) {
        SCOPED_TRACE(file);
        const outcome first = run({"show", file});
        ASSERT_EQ(first.status, 0) << first.err;
        const outcome again = run({"show", "-"}, first.out);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
    }
}

TEST(ToolExport, NamesEachKeyAsAShellName)
{
    const std::string conf = fixture("export.conf");
    expect_cases({
        {{"export", conf, "names"},
         {"host_name='a'\ndotted_key='b'\nplain_key='c'\ngr____e='d'\nUpper9='e'\n", "", 0}},
        {{"export", "--prefix", "cfg_", conf, "names"},
         {"cfg_host_name='a'\ncfg_dotted_key='b'\ncfg_plain_key='c'\ncfg_gr____e='d'\ncfg_Upper9='e'\n",
          "", 0}},
        {{"export", "--prefix=p", conf, "digit"}, {"p9lives='x'\n", "", 0}},
        {{"export", "--prefix", "p", conf, "empty"}, {"p='nothing'\n", "", 0}},
        {{"export", conf, "digit"},
         {"", "brelconfig: " + conf + ": key \"9lives\" in section \"digit\" makes no shell name: use --prefix\n", 2}},
        {{"export", conf, "empty"},
         {"", "brelconfig: " + conf + ": key \"\" in section \"empty\" makes no shell name: use --prefix\n", 2}},
        {{"export", conf, "clash"},
         {"", "brelconfig: " + conf + ": keys \"a-b\" and \"a.b\" in section \"clash\" both export as a_b\n", 2}},
        {{"export", "--prefix", "x_", conf, "clash"},
         {"", "brelconfig: " + conf + ": keys \"a-b\" and \"a.b\" in section \"clash\" both export as x_a_b\n", 2}},
        {{"export", conf, "nosuch"}, {"", "", 1}},
        {{"export", "-", "b"}, {"x='1'\nz='4'\nflag=''\nempty=''\n", "", 0}, std::nullopt,
         read_text(show_conf)},
    });
}

// Values no script author would pick, and some would. Written plainly, with
// no blank at either end, no '"' first and no comment mark after a blank,
// so that any parser reads them alike.
struct hostile_value {
    const char *name;
    std::string text;
};

std::vector<hostile_value> hostile_values()
{
    std::string high;
    for (int c = 0x80; c <= 0xff; ++c) {
        high += static_cast<char>(c);
    }
    std::string large;
    while (large.size() < 100 * 1024) {
        large += "'$(touch marker)`touch marker`\"\\;&& *x";
    }
    return {
        {"subst", "$(touch marker)"},
        {"backticks", "`touch marker`"},
        {"quote", "it's"},
        {"quotes", "'''"},
        {"quote_out", "'; touch marker; '"},
        {"double", "say \"hi\""},
        {"double_out", "x\"; touch marker; \""},
        {"backslash", "a\\b\\"},
        {"backslash_quote", "\\'"},
        {"semicolon", "a; touch marker"},
        {"and", "true && touch marker"},
        {"pipe", "| touch marker"},
        {"redirect", "> marker"},
        {"glob", "*"},
        {"glob_path", "/*"},
        {"expansions", "$HOME ${PATH} $1 $@ $$ ~root"},
        {"history", "!!"},
        {"option", "-n"},
        {"format", "%s%n\\n"},
        {"blanks", "two  blanks\tand a tab"},
        {"empty", ""},
        {"high", high},
        {"large", large},
    };
}

struct shell {
    const char *name;
    std::vector<std::string> command;
};

std::vector<shell> shells()
{
    return {{"dash", {BRELCONFIG_DASH}}, {"bash", {BRELCONFIG_BASH}},
            {"busybox_ash", {BRELCONFIG_BUSYBOX, "ash"}}};
}

// Each shell evaluates export's output as an init script would, once
// plainly and once under set -u with an IFS made of the output's own
// bytes, then writes every variable back with printf '%s'. Every value must
// come back byte for byte, and nothing in one may run: no marker appears.
TEST(ToolExport, HostileValuesComeBackByteForByteInEveryShell)
{
    for (const shell &sh : shells()) {
        if (sh.command[0].empty()) {
            GTEST_SKIP() << sh.name << " is not installed";
        }
    }
    const std::vector<hostile_value> hostile = hostile_values();
    std::string conf = "[hostile]\n";
    std::string write_back;
    for (const hostile_value &v : hostile) {
        conf += std::string(v.name) + " = " + v.text + "\n";
        write_back += "printf '%s' \"$v_" + std::string(v.name) + "\" > " + v.name + ".out\n";
    }
    const std::string conf_path = scratch_file("hostile_export.conf", conf);
    // Evaluated in a folder of its own, where a command run would leave the marker.
    const std::string evaluate = "exports=$(\"$@\" export --prefix v_ \"$conf\" hostile) || exit 8\n"
                                 "cd \"$dir\" || exit 9\n"
                                 "eval \"$exports\" || exit 7\n";
    const struct {
        const char *name;
        std::string setup;
    } modes[] = {
        {"plain", ""},
        {"strict", "set -u\nIFS=\"'=_v\\\\\"\n"},
    };
    for (const shell &sh : shells()) {
        for (const auto &mode : modes) {
            SCOPED_TRACE(std::string(sh.name) + ", " + mode.name);
            namespace fs = std::filesystem;
            const fs::path dir = fs::path(testing::TempDir()) / scratch_name /
                                 ("export_" + std::string(sh.name) + "_" + mode.name);
            fs::remove_all(dir);
            fs::create_directories(dir);
            const std::string script = "dir=$1 conf=$2\nshift 2\n" + mode.setup +
                                       evaluate + write_back;
            std::vector<std::string> words = sh.command;
            words.insert(words.end(), {"-c", script, "sh", dir.string(), conf_path});
            words.insert(words.end(), tool_command.begin(), tool_command.end());
            const outcome got = spawn(words);
            EXPECT_EQ(got.status, 0) << got.err;
            EXPECT_EQ(got.err, "");
            for (const hostile_value &v : hostile) {
                EXPECT_EQ(read_text((dir / (std::string(v.name) + ".out")).string()), v.text) << v.name;
            }
            EXPECT_FALSE(fs::exists(dir / "marker")) << "a value ran as a command";
        }
    }
}

TEST(ToolUsage, WrongArgumentsSayWhatIsWrongThenExitSixtyFour)
{
    const std::string usage =
        "usage: brelconfig get [--int | --float | --bool TRUE-TEXT] [--strict] [--default TEXT]\n"
        "                      FILE SECTION KEY\n"
        "       brelconfig show FILE [SECTION]\n"
        "       brelconfig export [--prefix PREFIX] FILE SECTION\n"
        "       brelconfig check [--warn] [--strict] [--no-warn=RULE]... [--schema SCHEMA]\n"
        "                        FILE...\n"
        "       brelconfig --help | --version\n";
    const auto wrong = [&usage](const std::string &what) -> expected {
        return {"", "brelconfig: " + what + "\n" + usage, 64};
    };
    expect_cases({
        {{}, wrong("missing command")},
        {{"frobnicate"}, wrong("unknown command 'frobnicate'")},
        {{"-x"}, wrong("unknown option '-x'")},
        {{"get", example, "wireless"}, wrong("get needs FILE SECTION KEY")},
        {{"get", example, "wireless", "ssid", "extra"}, wrong("unexpected operand 'extra'")},
        {{"get", "-i", example, "wireless", "ssid"}, wrong("unknown option '-i'")},
        {{"get", "--int=1", example, "wireless", "ssid"}, wrong("unknown option '--int=1'")},
        // Options come before the operands.
        {{"get", example, "--int", "wireless", "ssid"}, wrong("unexpected operand 'ssid'")},
        {{"get", "--int", "--float", example, "wireless", "ssid"},
         wrong("--int and --float exclude each other")},
        {{"get", "--bool", "y", "--int", example, "wireless", "ssid"},
         wrong("--bool and --int exclude each other")},
        {{"get", "--int", "--int", example, "wireless", "ssid"}, wrong("'--int' given twice")},
        {{"get", "--strict", "--strict", "--int", example, "a", "b"}, wrong("'--strict' given twice")},
        {{"get", "--default", "1", "--default=2", example, "a", "b"}, wrong("'--default' given twice")},
        {{"get", "--bool"}, wrong("--bool needs TRUE-TEXT")},
        {{"get", "--default"}, wrong("--default needs TEXT")},
        {{"get", "--strict", example, "wireless", "ssid"}, wrong("--strict needs --int or --float")},
        {{"get", "--strict", "--bool", "y", example, "a", "b"}, wrong("--strict needs --int or --float")},
        // A default that the strict reading refuses, found key or not.
        {{"get", "--strict", "--int", "--default", "15OO", values, "v", "int"},
         wrong("--default '15OO' is not a 32-bit integer")},
        {{"get", "--strict", "--float", "--default", "1,5", values, "v", "nosuch"},
         wrong("--default '1,5' is not a float")},
        {{"show"}, wrong("show needs FILE")},
        {{"show", example, "a", "b"}, wrong("unexpected operand 'b'")},
        {{"show", "--int", example}, wrong("unknown option '--int'")},
        {{"export", example}, wrong("export needs FILE SECTION")},
        {{"export", "--prefix"}, wrong("--prefix needs PREFIX")},
        {{"export", "--prefix", "1x", example, "a"}, wrong("--prefix '1x' is not a shell name")},
        {{"export", "--prefix", "a;b", example, "a"}, wrong("--prefix 'a;b' is not a shell name")},
        {{"export", "--prefix", "a", "--prefix", "b", example, "a"}, wrong("'--prefix' given twice")},
        {{"check"}, wrong("check needs FILE")},
        {{"check", "-", example, "-"}, wrong("'-' given twice: standard input is read once")},
        {{"--version"}, {"brelconfig " BRELCONFIG_VERSION "\n", "", 0}},
    });
    const outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    for (const char *listed : {"get FILE SECTION KEY", "show FILE", "export FILE SECTION",
                               "check FILE", "Examples:", "Exit status"}) {
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    }
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "--parser=tree" || kind == "--parser=minimal" || kind == "--parser=any") {
        parser = kind == "--parser=tree"      ? parser_kind::tree
                 : kind == "--parser=minimal" ? parser_kind::minimal
                                              : parser_kind::any;
        tool_command.assign(argv + 2, argv + argc);
        scratch_name = "tool_tests_" + kind.substr(kind.find('=') + 1) + "." +
                       std::to_string(::getpid());
        std::filesystem::create_directories(testing::TempDir() + scratch_name);
    }
    if (tool_command.empty()) {
        std::fprintf(stderr, "usage: tool_tests --parser=tree|minimal|any [EMULATOR...] TOOL\n");
        return 2;
    }
    // A tool that leaves its input unread must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = RUN_ALL_TESTS();
    if (status == 0) {
        std::filesystem::remove_all(testing::TempDir() + scratch_name);
    }
    return status;
}
