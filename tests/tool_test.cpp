// SPDX-License-Identifier: MIT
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
#include "finding_lines.h"
#include "scratch_file.h"
#include "spawn_captured.h"
#include "strict_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Set once by main and read by the tests. Tree and minimal each pick a column of the tables below;
// any has no column of its own, so a row that gives two outcomes has nothing to be compared with
// there and is passed over.
enum class parser_kind { tree, minimal, any };

// These globals get their real values in main, before RUN_ALL_TESTS. Tests may read them freely,
// but the initializer of another global may not: it runs before main, when the tool's words and
// the scratch name are still empty.
parser_kind parser = parser_kind::tree;
// The words that start the tool: an emulator with its arguments, if there is one, and the tool
// last. Callers copy it and append the tool's own arguments, so the tool must stay the last word.
std::vector<std::string> tool_command;
// A folder of this run's own under the scratch folder: runs against other
// parsers, or of other builds, may go at the same time.
std::string scratch_name;
// Must be defined above the globals values and show_conf. Globals of one source file are
// initialised from top to bottom, and those two call fixture(), which reads this string.
const std::string fixtures = BRELCONFIG_TOOL_FIXTURES;
// The path of the shipped example. TheShippedExampleAndItsSchema cuts it after its last slash to
// find the schema and the two faulty files that lie beside it, so it has to stay in the same
// folder as they do.
const std::string example = BRELCONFIG_EXAMPLE;

// Runs the tool once and gives back its output, messages and exit status. The input becomes the
// tool's standard input. A non-empty out_path names a file that takes the standard output instead,
// which AFailedWriteExitsSeventyFour uses to make writing fail.
outcome run(const std::vector<std::string> &args, const std::string &input = {},
            const std::string &out_path = {})
{
    // A copy, because the arguments are appended to it: inserting into the global itself would
    // leave one run's arguments in front of the next run's.
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, input, out_path);
}

// What one run must give. The texts are compared whole, newlines included, so an empty err also
// says that nothing may be printed there.
struct expected {
    std::string out;
    std::string err;
    int status;
};

// One row of a table. Rows are written as brace lists, so the order of the members is part of how
// a row reads: one that needs standard input but no second outcome has to write std::nullopt in
// the place of minimal, as the rows that read "-" do.
struct tool_case {
    std::vector<std::string> args;
    expected tree;                   // this tree's parser; every parser unless minimal is given
    // Leaving this out is a claim that every parser gives the outcome in tree, since such a row is
    // run under --parser=any as well. Fill it in whenever quotes, inline comments, line numbers or
    // causes play a part.
    std::optional<expected> minimal = {}; // the three-call parser, where it reads or tells otherwise
    std::string input = {};          // standard input
};

// The device's tool is built without check (build-machine code): a table's
// check cases are left out there, and the tests of check alone skipped.
constexpr bool check_built = BRELCONFIG_CHECK_COMMAND;

void expect_cases(const std::vector<tool_case> &cases)
{
    for (const tool_case &c : cases) {
        if (parser == parser_kind::any && c.minimal) {
            continue; // the outcome depends on the parser
        }
        if (!check_built && !c.args.empty() && c.args[0] == "check") {
            continue;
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

// Writes an input file into this run's folder and returns the path to hand to the tool. The folder
// is shared by the tests of the run, so a name used twice means one file: typed.schema and
// typed.conf are written by two tests, with the same text. main must have made the folder before.
std::string scratch_file(const std::string &name, const std::string &content)
{
    return write_file(scratch_name + "/" + name, content);
}

// The fixture of plain values, with its entries in section "v". Tests quote its contents in their
// expected messages, for instance that typo is 15OO (two letters O) and big is 4294967296, so a
// change there has to be made here too.
const std::string values = fixture("values.conf");

// The device's tool is built without check's line rules (build-machine
// code); the schema's rules are in every build.
constexpr bool line_rules = BRELCONFIG_LINE_RULES;

// Without --strict a getter takes what it can and exits 0: 15OO reads as 15, a text without a
// number as 0, and 4294967296 stops at 2147483647. --bool compares the whole value with the given
// text, letter case included, so "Yes" against yes prints 0. A key with an empty value still
// prints its newline, which tells it from an absent key.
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

// With --strict the same values either read whole or give exit 3 with a message and no output. The
// last row keeps two outcomes apart: an absent key is no wrong value, so it stays silent and exits
// 1 even here.
TEST(ToolGet, StrictReadsTheWholeValueOrExitsThree)
{
    // Builds the one line that a refused value gives. The value is spelled out by the caller as
    // the fixture holds it, so the message is checked to show the text of the file and not the
    // part that could be read.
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

// --strict reads as the C reads and the C++ wrapper do: the table of them
// all, through the command line. Out of range and not a number both exit 3.
TEST(ToolGet, StrictFollowsTheStrictReadsTable)
{
    // The same flag goes to the writer of the file and to the check of which rows are in it. Were
    // the two to differ, the loop would ask for keys that were not written.
    const bool plain = parser != parser_kind::tree; // no quotes in other parsers
    const std::vector<strict_int_case> &ints = strict_int_cases();
    const std::string int_path = scratch_file("strict_ints.conf", strict_cases_file(ints, plain));
    // The key carries the index of its row, so rows that are left out leave a gap and shift
    // nothing: row 5 is read as k5 whether or not row 4 could be written.
    for (std::size_t i = 0; i < ints.size(); ++i) {
        if (!in_strict_cases_file(ints, i, plain)) {
            continue;
        }
        // Cut to 60 bytes so that a long text in the table does not flood a failure message.
        SCOPED_TRACE(ints[i].text.substr(0, 60));
        const outcome got = run({"get", "--int", "--strict", int_path, "v", "k" + std::to_string(i)});
        if (ints[i].status == CONFIG_READ_OK) {
            EXPECT_EQ(got.status, 0) << got.err;
            EXPECT_EQ(got.out, std::to_string(ints[i].value) + "\n");
        } else {
            EXPECT_EQ(got.status, 3);
            EXPECT_EQ(got.out, "");
            // Only the end of the message is compared, since what comes before it holds the value
            // as the tool shows it, and that may be escaped or cut (see ToolMessages).
            EXPECT_TRUE(got.err.ends_with("\" is not a 32-bit integer\n")) << got.err;
        }
    }
    const std::vector<strict_float_case> &floats = strict_float_cases();
    const std::string float_path = scratch_file("strict_floats.conf", strict_cases_file(floats, plain));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // As for the integers: a row that could not be written in this form has no key to ask for.
        if (!in_strict_cases_file(floats, i, plain)) {
            continue;
        }
        const strict_float_case &c = floats[i];
        SCOPED_TRACE(c.text.substr(0, 60));
        const outcome got = run({"get", "--float", "--strict", float_path, "v", "k" + std::to_string(i)});
        if (c.status != CONFIG_READ_OK) {
            EXPECT_EQ(got.status, 3);
            EXPECT_EQ(got.out, "");
            EXPECT_TRUE(got.err.ends_with("\" is not a float\n")) << got.err;
        } else if (c.bits) {
            EXPECT_EQ(got.status, 0) << got.err;
            // strtod stops at the newline that ends the output, so it need not be taken off first.
            const float printed = static_cast<float>(std::strtod(got.out.c_str(), nullptr));
            // Bits are compared, not values: -0 and 0 are equal with ==, and a lost sign would go
            // unseen.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(printed), *c.bits) << got.out;
        } else {
            EXPECT_EQ(got.status, 0) << got.err;
            // A row that reads well but gives no bits expects a NaN. Its sign may print either
            // way, so both spellings pass.
            EXPECT_TRUE(got.out == "nan\n" || got.out == "-nan\n") << got.out;
        }
    }
}

// A default stands in for a missing section or key, read as a value
// would be, and for a FILE that does not exist yet (a first boot), but
// never for a file that does not load.
TEST(ToolGet, DefaultStandsInForAMissingKeyOrFileOnly)
{
    const std::string missing = fixture("missing.conf");
    const std::string repeat = fixture("repeat.conf");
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
        {{"get", "--default", "none", missing, "v", "int"}, {"none\n", "", 0}},
        {{"get", "--int", "--default", "1500", fixture("none/missing.conf"), "v", "int"}, {"1500\n", "", 0}},
        {{"get", missing, "v", "int"},
         {"", "brelconfig: " + missing + ": No such file or directory\n", 66},
         expected{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 66}},
        {{"get", "--default", "none", repeat, "b", "x"},
         {"", "brelconfig: " + repeat + ":7: key \"y\" repeats in section \"a\" (first on line 6)\n", 2},
         expected{"", "brelconfig: " + repeat + ": key \"y\" repeats in section \"a\"\n", 2}},
        {{"get", "--default", "none", fixtures, "v", "int"},
         {"", "brelconfig: " + fixtures + ": Is a directory\n", 2},
         expected{"", "brelconfig: " + fixtures + ": does not load\n", 2}},
    });
}

// Exit 1 with both streams empty lets a script test for a key without sending messages away. Names
// match by exact bytes, so "Wireless" does not find wireless, and a key is looked for in the named
// section only: int exists in "v" and is still absent from "".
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
    // Shortest in bytes: a whole number as itself where an exponent is no
    // shorter, as a shell's test -gt reads it.
    const std::string wholes = scratch_file("float_wholes.conf", "[f]\na = 20\nb = 1500\nc = -300\n"
                                                                 "d = 1e10\ne = 1e-5\n");
    for (const auto &[key, text] : {std::pair<std::string, std::string>{"a", "20"}, {"b", "1500"},
                                    {"c", "-300"}, {"d", "1e+10"}, {"e", "1e-05"}}) {
        EXPECT_EQ(run({"get", "--float", wholes, "f", key}).out, text + "\n");
    }
}

// A tool that leaked a descriptor per load would run out of them in a long
// check: under a limit of 64, 400 loads must all say what they should.
TEST(ToolLoad, ManyLoadsLeaveNoDescriptorsOpen)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string missing = fixture("missing.conf");
    const std::string repeat = fixture("repeat.conf");
    std::vector<std::string> args{"check"};
    std::string want;
    for (int i = 0; i < 100; ++i) {
        args.insert(args.end(), {example, missing, repeat, values});
    }
    const outcome once = run({"check", missing, repeat});
    ASSERT_EQ(once.status, 66); // the first file that cannot be judged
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
    EXPECT_EQ(got.status, 66);
    // The first line that differs, rather than 200 of them.
    std::size_t at = 0;
    while (at < got.err.size() && at < want.size() && got.err[at] == want[at]) {
        ++at;
    }
    const std::size_t line = got.err.rfind('\n', at) == std::string::npos ? 0 : got.err.rfind('\n', at) + 1;
    EXPECT_TRUE(got.err == want) << "from byte " << at << ": "
                                 << got.err.substr(line, got.err.find('\n', at) - line);
}

// /dev/full accepts an open and fails each write with "No space left on device". One row per kind
// of output, down to a single short line, shows that a loss is noticed however little was to be
// written. A script would otherwise take a cut export for a full one.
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

// Each cause its status: 2 for a file that does not load, 66 for one that
// is not there; among several files checked, the first that cannot be
// judged.
TEST(ToolLoad, FailureSaysWhyOnOneLineAndExitsForItsCause)
{
    const std::string missing = fixture("missing.conf");
    const std::string repeat = fixture("repeat.conf");
    const std::string syntax = fixture("syntax.conf");
    const std::string unclosed = fixture("unclosed_header.conf"); // line 1
    const std::string repeat_msg =
        "brelconfig: " + repeat + ":7: key \"y\" repeats in section \"a\" (first on line 6)\n";
    const std::string repeat_minimal = "brelconfig: " + repeat + ": key \"y\" repeats in section \"a\"\n";
    const std::string syntax_msg = "brelconfig: " + syntax + ":2: unterminated quoted value\n";
    const std::string missing_msg = "brelconfig: " + missing + ": No such file or directory\n";
    const std::string missing_minimal =
        "brelconfig: " + missing + ": does not load: No such file or directory\n";
    expect_cases({
        {{"get", missing, "a", "b"}, {"", missing_msg, 66}, expected{"", missing_minimal, 66}},
        {{"check", missing}, {"", missing_msg, 66}, expected{"", missing_minimal, 66}},
        {{"check", fixtures}, {"", "brelconfig: " + fixtures + ": Is a directory\n", 2},
         expected{"", "brelconfig: " + fixtures + ": does not load\n", 2}},
        {{"check", "/dev/null"}, {"", "brelconfig: /dev/null: not a regular file\n", 2},
         expected{"", "brelconfig: /dev/null: does not load\n", 2}},
        {{"check", syntax}, {"", syntax_msg, 2}, expected{"", "", 0}},
        {{"check", unclosed}, {"", "brelconfig: " + unclosed + ":1: unterminated section header\n", 2},
         expected{"", "", 0}},
        {{"get", syntax, "net", "name"}, {"", syntax_msg, 2}, expected{"\"unfinished\n", "", 0}},
        {{"check", repeat}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"get", "--int", repeat, "a", "x"}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"show", repeat}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"export", repeat, "a"}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2}},
        {{"check", example}, {"", "", 0}},
        {{"check", values}, {"", "", 0}},
        {{"check", "--", example}, {"", "", 0}},
        {{"check", "--strict", "--", "-", repeat}, {"", repeat_msg, 2}, expected{"", repeat_minimal, 2},
         read_text(example)},
        {{"check", "--", "--warn"}, {"", "brelconfig: --warn: No such file or directory\n", 66},
         expected{"", "brelconfig: --warn: does not load: No such file or directory\n", 66}},
        // Every file is checked; one line for each that does not load.
        {{"check", values, missing, example, repeat}, {"", missing_msg + repeat_msg, 66},
         expected{"", missing_minimal + repeat_minimal, 66}},
        {{"check", values, repeat, missing}, {"", repeat_msg + missing_msg, 2},
         expected{"", repeat_minimal + missing_minimal, 2}},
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

// A pipe named as a FILE (as <(command) and /dev/stdin give it) is read as
// "-" is: whole, however the parser reads files.
TEST(ToolLoad, APipeNamedAsAFileIsReadWhole)
{
    const std::string input = read_text(values);
    const std::string section_v = run({"show", values, "v"}).out;
    const std::string merged = testing::TempDir() + scratch_name + "/piped_changes.conf";
    const std::string merged_from_0 = testing::TempDir() + scratch_name + "/piped_changes_0.conf";
    ::unlink(merged.c_str());
    ::unlink(merged_from_0.c_str());
    // sh moves the pipe on standard input to descriptor 5, as bash's <(...)
    // hands its pipe over, and standard input is no pipe then. timeout
    // turns a wait that never ends into a failure.
    const auto through_sh = [](const std::string &script, std::vector<std::string> args) {
        std::vector<std::string> words{"sh", "-c", script, "sh", "timeout", "60"};
        words.insert(words.end(), tool_command.begin(), tool_command.end());
        words.insert(words.end(), args.begin(), args.end());
        return words;
    };
    const struct {
        std::vector<std::string> words;
        expected want;
    } cases[] = {
        {through_sh("\"$@\" 5<&0 </dev/null", {"get", "--int", "/dev/fd/5", "v", "int"}), {"42\n", "", 0}},
        {through_sh("\"$@\"", {"get", "--int", "/dev/stdin", "v", "int"}), {"42\n", "", 0}},
        {through_sh("\"$@\" 5<&0 </dev/null", {"show", "/dev/fd/5", "v"}), {section_v, "", 0}},
        {through_sh("\"$@\" 5<&0 </dev/null", {"check", "/dev/fd/5", values}), {"", "", 0}},
        {through_sh("\"$@\" 5<&0 </dev/null", {"check", "--strict", "/dev/fd/5"}), {"", "", 0}},
        // merge's CHANGES, read whole before anything is written.
        {through_sh("\"$@\" 5<&0 </dev/null", {"merge", "--report", merged, "/dev/fd/5"}),
         {"changed\n", "", 0}},
        // Standard input closed: the pipe opened is the tool's descriptor 0.
        {through_sh("\"$@\" 5<&0 <&-", {"get", "--int", "/dev/fd/5", "v", "int"}), {"42\n", "", 0}},
        {through_sh("\"$@\" 5<&0 <&-", {"merge", "--report", merged_from_0, "/dev/fd/5"}),
         {"changed\n", "", 0}},
        // Its own output as the input: its end would never come.
        {through_sh("out=$(\"$@\" 2>&1); echo \"$? $out\"", {"get", "/dev/stdout", "v", "int"}),
         {"2 brelconfig: /dev/stdout: Resource deadlock avoided\n", "", 0}},
    };
    for (const auto &c : cases) {
        if (!check_built && std::ranges::find(c.words, "check") != c.words.end()) {
            continue;
        }
        SCOPED_TRACE(c.words[2] + " " + c.words[c.words.size() - 3]);
        const outcome got = spawn(c.words, input);
        EXPECT_EQ(got.out, c.want.out);
        EXPECT_EQ(got.err, c.want.err);
        EXPECT_EQ(got.status, c.want.status);
    }
    EXPECT_EQ(run({"show", merged}).out, run({"show", values}).out);
    EXPECT_EQ(run({"show", merged_from_0}).out, run({"show", values}).out);
}

// A pipe whose writer is slow is read as it fills, each read waiting for
// more (never "Resource temporarily unavailable"), to its end. Each piece is
// written once the tool has read all before it and sleeps, waiting.
TEST(ToolLoad, APipeWhoseWriterIsSlowIsReadWhole)
{
    // The second cut falls inside a number. A reader that took a short read for the end of the
    // file would see "int = 4" and print 4 where 42 is wanted, so the split tells the two apart.
    const std::string pieces[] = {"[v]\n", "int = 4", "2\n"};
    // Waits until the tool has emptied the pipe and sleeps, so that the next piece arrives while
    // it waits in a read. Asking FIONREAD alone would not do: the pipe is also empty while the
    // tool is still busy with what it took. It returns early if the tool has ended and gives up
    // after 60000 tries of about a millisecond, leaving the verdict to the checks on the outcome.
    const auto read_and_waits = [](const running &tool, int write_end) {
        for (int tries = 0; tries < 60000 && !has_ended(tool); ++tries) {
            int unread = 0;
            if (::ioctl(write_end, FIONREAD, &unread) == 0 && unread == 0 && is_asleep(tool)) {
                return;
            }
            ::usleep(1000);
        }
    };
    // The three ways to name the pipe. For /dev/fd/5 it has to arrive on descriptor 5, for the
    // other two on standard input, which is what the descriptor given to start() decides.
    for (const std::string operand : {"/dev/fd/5", "/dev/stdin", "-"}) {
        SCOPED_TRACE(operand);
        int ends[2];
        // Close-on-exec keeps the write end out of the tool. If the tool held a copy of it, the
        // pipe would still have a writer after this process closed its own, and the end of the
        // input would not come.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::vector<std::string> words = tool_command;
        words.insert(words.end(), {"get", "--int", operand, "v", "int"});
        // Descriptor 5 or 0 in the tool becomes the read end of the pipe. This process closes its
        // own copy right after, so that once the tool is gone a write fails at once and is not
        // kept in a pipe that nobody reads.
        running tool = start(words, {{operand == "/dev/fd/5" ? 5 : 0, ends[0]}});
        ::close(ends[0]);
        for (std::size_t i = 0; i < std::size(pieces); ++i) {
            // That a write to a pipe without a reader returns an error here, and does not end the
            // test, depends on main ignoring SIGPIPE.
            if (::write(ends[1], pieces[i].data(), pieces[i].size()) < 0) {
                break; // the tool is gone; its outcome tells why
            }
            // There is no wait after the last piece: closing the write end is what the tool then
            // waits for.
            if (i + 1 < std::size(pieces)) {
                read_and_waits(tool, ends[1]);
            }
        }
        ::close(ends[1]);
        // Must follow the close above, since the tool reads on until the pipe has no writer left
        // and would not end before.
        const outcome got = finish(tool);
        EXPECT_EQ(got.out, "42\n");
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
    }
}

// A named FIFO, a device or a folder is still refused, and at once: no
// reader may wait for a writer.
TEST(ToolLoad, ANamedFifoIsRefusedWithoutWaiting)
{
    // Opening a FIFO for reading blocks until somebody opens it for writing, and here nobody does.
    // The file therefore has to be recognised without such an open.
    const std::string fifo = testing::TempDir() + scratch_name + "/named.fifo";
    ::unlink(fifo.c_str());
    // The path is unlinked first because mkfifo fails on one that exists.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, std::string("/dev/null"), fixtures}) {
        SCOPED_TRACE(path);
        // Turns a wait without end into a failure: when the 60 seconds are over, timeout stops the
        // tool and exits with a status other than 2.
        std::vector<std::string> words{"timeout", "60"};
        words.insert(words.end(), tool_command.begin(), tool_command.end());
        words.insert(words.end(), {"get", path, "v", "int"});
        const outcome got = spawn(words);
        EXPECT_EQ(got.status, 2) << got.err;
        // The folder has a reason of its own; the FIFO and the device share the other one. The
        // three-call parser tells neither, so its message is the same for all three.
        const std::string why = path == fixtures ? "Is a directory" : "not a regular file";
        EXPECT_EQ(got.err, parser == parser_kind::minimal
                               ? "brelconfig: " + path + ": does not load\n"
                               : "brelconfig: " + path + ": " + why + "\n");
    }
}

// Names and values come from files and command lines; a message shows them
// as text, escaped and cut, so that a terminal obeys none of their bytes and
// a huge value gives a short line.
TEST(ToolMessages, ShowNamesAndValuesAsTextOnOneShortLine)
{
    const std::string big(1024 * 1024, 'x');
    const std::string shown_big = big.substr(0, 256);
    const std::string values_path = scratch_file("messages.conf", "[v]\ntitle = \x1b]0;owned\x07\n"
                                                                  "big = " + big + "\n"
                                                                  "[e]\n9\x1b[1m = 1\n"
                                                                  "[clash]\n" + big + "-a = 1\n" +
                                                                  big + ".a = 2\n");
    const std::string repeat = scratch_file("messages_repeat.conf", "[\x1b[31mred]\nk\x1b[2J = 1\n"
                                                                    "k\x1b[2J = 2\n");
    const std::string newline_path = testing::TempDir() + scratch_name + "/no\nsuch\r.conf";
    const std::string newline_shown = testing::TempDir() + scratch_name + "/no\\nsuch\\r.conf";
    const std::string not_an_int = " is not a 32-bit integer\n";
    const std::string from_usage = "\nusage: brelconfig get";
    const std::vector<tool_case> cases = {
        {{"get", "--int", "--strict", values_path, "v", "title"},
         {"", "brelconfig: " + values_path + ": value \"\\x1b]0;owned\\x07\" of key \"title\" in section \"v\"" +
                  not_an_int, 3}},
        {{"get", "--int", "--strict", values_path, "v", "big"},
         {"", "brelconfig: " + values_path + ": value \"" + shown_big +
                  "[1048320 more bytes]\" of key \"big\" in section \"v\"" + not_an_int, 3}},
        {{"export", values_path, "e"},
         {"", "brelconfig: " + values_path + ": key \"9\\x1b[1m\" in section \"e\" makes no shell name: use --prefix\n", 3}},
        {{"export", values_path, "clash"},
         {"", "brelconfig: " + values_path + ": keys \"" + shown_big + "[1048322 more bytes]\" and \"" +
                  shown_big + "[1048322 more bytes]\" in section \"clash\" both export as " + shown_big +
                  "[1048322 more bytes]\n", 3}},
        {{"check", repeat},
         {"", "brelconfig: " + repeat + ":3: key \"k\\x1b[2J\" repeats in section \"\\x1b[31mred\" (first on line 2)\n", 2},
         expected{"", "brelconfig: " + repeat + ": key \"k\\x1b[2J\" repeats in section \"\\x1b[31mred\"\n", 2}},
        {{"check", newline_path}, {"", "brelconfig: " + newline_shown + ": No such file or directory\n", 66},
         expected{"", "brelconfig: " + newline_shown + ": does not load: No such file or directory\n", 66}},
        {{"get", "--int", "--strict", "--default", "\x1b]0;x\x07", values_path, "v", "nosuch"},
         {"", "brelconfig: --default \"\\x1b]0;x\\x07\" is not a 32-bit integer" + from_usage, 64}},
        {{"get", "--int=\n", values_path, "v", "big"}, {"", "brelconfig: unknown option '--int=\\n'" + from_usage, 64}},
        {{"\x1b[2J"}, {"", "brelconfig: unknown command '\\x1b[2J'" + from_usage, 64}},
        // An argument has at most 128 KiB (MAX_ARG_STRLEN).
        {{"get", values_path, "v", "k", std::string(100000, 'x')},
         {"", "brelconfig: unexpected operand '" + shown_big + "[99744 more bytes]'" + from_usage, 64}},
    };
    for (const tool_case &c : cases) {
        if (!check_built && c.args[0] == "check") {
            continue;
        }
        const expected &want = parser == parser_kind::minimal && c.minimal ? *c.minimal : c.tree;
        SCOPED_TRACE(c.args.back().substr(0, 40));
        const outcome got = run(c.args);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.out, "");
        // The message's first line, then the usage: the rest is ours.
        const std::string line = got.err.substr(0, got.err.find('\n') + 1);
        EXPECT_EQ(line, want.err.substr(0, want.err.find('\n') + 1));
        if (want.status != 64) {
            EXPECT_EQ(got.err, line);
        }
        EXPECT_LT(line.size(), 1024u);
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            ASSERT_TRUE(byte >= 0x20 && byte != 0x7f) << "a raw byte " << int(byte) << " at " << i;
        }
    }
}

// Used by the tests of show, of sections and keys and of export. They quote its sections and keys,
// so a change to the fixture reaches beyond show.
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

// Entries of section "" come first and without a header, wherever the file has them: in
// show_late.conf "top" stands last, under "[]", and is printed first. A section takes one header
// even if the file opens it several times, and one without keys prints nothing. Asking for a
// section that has no entry exits 1.
TEST(ToolShow, PrintsEachSectionOnceInOrderOfFirstEntry)
{
    // The blank line in front keeps the three bytes of the mark from standing at the start of the
    // file, where they would be skipped. On the second line they belong to the name of the key,
    // and show has to write them so that they are read that way again.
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
                          ": key \"a #b\" in section \"\" cannot be written in the file syntax\n", 3}},
    });
}

// A value is quoted if it begins or ends with a blank, begins with a quote or a comment mark, or
// holds a mark after a blank. So "a # b" needs quotes while a#b;c and say "hi" do not. For the
// three-call parser the quotes of the fixture are already part of the value, which then begins
// with one and is quoted and escaped once more.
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
    // Between them these files hold plain values, repeated section headers and the values that
    // need quotes.
    for (const std::string &file : {example, values, show_conf, fixture("quoting.conf")}) {
        SCOPED_TRACE(file);
        const outcome first = run({"show", file});
        ASSERT_EQ(first.status, 0) << first.err;
        // The first output is the input of this run. If a value had lost a blank or been cut at a
        // comment mark, the second output would differ from the first.
        const outcome again = run({"show", "-"}, first.out);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
    }
}

// sections and keys: names for a script's loop, one a line, as the store
// knows them (a section is its keys; a header alone names none), in the
// order show prints them; a FILE that does not exist yet has none.
TEST(ToolSections, ListSectionsAndKeysInOrderAndExitOneWhenNoneAreThere)
{
    const std::string vlans = scratch_file("sections_vlans.conf",
                                           "model = BR-210\n"
                                           "[vlan 30]\nid = 30\n"
                                           "[lan]\nmtu = 1500\n"
                                           "[vlan10]\nid = 10\n"
                                           "[empty]\n"
                                           "[vlan 30]\nports = 1 2\n"
                                           "[Vlan99]\nid = 99\n");
    const std::string missing = testing::TempDir() + scratch_name + "/sections_missing.conf";
    const std::string broken = fixture("repeat.conf");
    expect_cases({
        {{"sections", vlans}, {"\nvlan 30\nlan\nvlan10\nVlan99\n", "", 0}},
        {{"sections", vlans, "vlan*"}, {"vlan 30\nvlan10\n", "", 0}},
        {{"sections", vlans, "*an*0"}, {"vlan 30\nvlan10\n", "", 0}},
        {{"sections", vlans, "lan"}, {"lan\n", "", 0}},
        {{"sections", vlans, ""}, {"\n", "", 0}},
        {{"sections", vlans, "empty"}, {"", "", 1}},
        {{"sections", vlans, "vlan"}, {"", "", 1}},
        {{"sections", show_conf}, {"\nb\na\n", "", 0}},
        {{"keys", vlans, "vlan 30"}, {"id\nports\n", "", 0}},
        {{"keys", vlans, ""}, {"model\n", "", 0}},
        {{"keys", show_conf, "b"}, {"x\nz\nflag\nempty\n", "", 0}},
        {{"keys", vlans, "empty"}, {"", "", 1}},
        {{"keys", vlans, "VLAN10"}, {"", "", 1}},
        {{"keys", "-", "a"}, {"y\n", "", 0}, std::nullopt, read_text(show_conf)},
        // A first boot: nothing there yet, which is no error.
        {{"sections", missing}, {"", "", 1}},
        {{"keys", missing, "lan"}, {"", "", 1}},
        {{"sections", broken},
         {"", "brelconfig: " + broken + ":7: key \"y\" repeats in section \"a\" (first on line 6)\n", 2},
         expected{"", "brelconfig: " + broken + ": key \"y\" repeats in section \"a\"\n", 2}},
        {{"keys", fixtures, "a"}, {"", "brelconfig: " + fixtures + ": Is a directory\n", 2},
         expected{"", "brelconfig: " + fixtures + ": does not load\n", 2}},
        // Only a FILE that does not exist reads as empty, not one that cannot be reached.
        {{"sections", show_conf + "/x"}, {"", "brelconfig: " + show_conf + "/x: Not a directory\n", 66},
         expected{"", "brelconfig: " + show_conf + "/x: does not load: Not a directory\n", 66}},
    });
}

// Only a read with a default (get --default) or one that lists names
// (sections, keys) takes a FILE that does not exist for an empty one; for
// every other command it is an error, as before.
TEST(ToolSections, AMissingFileIsAnErrorForEveryOtherCommand)
{
    const std::string missing = testing::TempDir() + scratch_name + "/first_boot.conf";
    const expected absent{"", "brelconfig: " + missing + ": No such file or directory\n", 66};
    const expected absent_minimal{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 66};
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"get", missing, "a", "b"}, {"show", missing}, {"show", missing, "a"},
          {"export", missing, "a"}, {"check", missing}, {"check", "--strict", missing}}) {
        expect_cases({{args, absent, absent_minimal}});
    }
}

// A byte that no shell name may hold becomes an underscore, so different keys can give the same
// name: "a-b" and "a.b" both give a_b. This is refused with exit 3, as one value would overwrite
// the other. A prefix mends a key that starts with a digit, is empty or comes out as a lone
// underscore, but not a clash, since both names get it.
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
         {"", "brelconfig: " + conf + ": key \"9lives\" in section \"digit\" makes no shell name: use --prefix\n", 3}},
        {{"export", conf, "empty"},
         {"", "brelconfig: " + conf + ": key \"\" in section \"empty\" makes no shell name: use --prefix\n", 3}},
        {{"export", conf, "clash"},
         {"", "brelconfig: " + conf + ": keys \"a-b\" and \"a.b\" in section \"clash\" both export as a_b\n", 3}},
        {{"export", "--prefix", "x_", conf, "clash"},
         {"", "brelconfig: " + conf + ": keys \"a-b\" and \"a.b\" in section \"clash\" both export as x_a_b\n", 3}},
        // Each end of each range of name bytes, and the byte beside it.
        {{"export", conf, "edges"}, {"A_Z_a_z_0_9_='f'\n", "", 0}},
        // Sorted by the names they give, a.b and a_b meet; by the keys, aAb
        // would stand between them.
        {{"export", conf, "between"},
         {"", "brelconfig: " + conf + ": keys \"a.b\" and \"a_b\" in section \"between\" both export as a_b\n", 3}},
        // The first pair in file order, which is neither the first nor the
        // last by name.
        {{"export", conf, "pairs"},
         {"", "brelconfig: " + conf + ": keys \"c.d\" and \"c-d\" in section \"pairs\" both export as c_d\n", 3}},
        // A shell sets $_ after each command: the value would be lost.
        {{"export", conf, "underscore"},
         {"", "brelconfig: " + conf + ": key \"_\" in section \"underscore\" exports as _, which the shell overwrites: use --prefix\n", 3}},
        {{"export", conf, "dash"},
         {"", "brelconfig: " + conf + ": key \"-\" in section \"dash\" exports as _, which the shell overwrites: use --prefix\n", 3}},
        {{"export", "--prefix", "p", conf, "dash"}, {"pok='1'\np_='lost'\n", "", 0}},
        {{"export", "--prefix", "_", conf, "underscore"}, {"__='lost'\n", "", 0}},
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

// Most texts would create a file called "marker" if a shell ran them, and the test looks for that
// file. The others would be changed by splitting, globbing, expansion or printf if they were not
// quoted exactly.
std::vector<hostile_value> hostile_values()
{
    std::string high;
    // Every byte from 0x80 to 0xff, which is no valid UTF-8 text. The counter is an int because a
    // signed char cannot hold 0x80 and an unsigned one would wrap past 0xff and loop for ever.
    for (int c = 0x80; c <= 0xff; ++c) {
        high += static_cast<char>(c);
    }
    std::string large;
    // Repeats one piece until the value has at least 100 KiB. The piece begins with a single quote
    // and ends in x, so the value keeps the rules above: no double quote first and no blank at the
    // end.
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

// The name goes into traces and folder names. The command is a list because busybox needs a second
// word to say which shell it is to be.
struct shell {
    const char *name;
    std::vector<std::string> command;
};

// The paths come from the build. An empty one means that the shell was not found, which the test
// turns into a skip.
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
        // GTEST_SKIP returns from the test, so one shell that is not installed skips the others as
        // well. The check stands in a loop of its own so that this happens before any work is
        // done.
        if (sh.command[0].empty()) {
            GTEST_SKIP() << sh.name << " is not installed";
        }
    }
    const std::vector<hostile_value> hostile = hostile_values();
    std::string conf = "[hostile]\n";
    std::string write_back;
    for (const hostile_value &v : hostile) {
        conf += std::string(v.name) + " = " + v.text + "\n";
        // Gives a line such as: printf '%s' "$v_quote" > quote.out. The format '%s' adds no
        // newline and reads no escapes in the value, and the double quotes keep it in one piece,
        // so the file holds exactly the bytes of the variable.
        write_back += "printf '%s' \"$v_" + std::string(v.name) + "\" > " + v.name + ".out\n";
    }
    // The script then exports, changes folder and evaluates, with a different exit status for each
    // step that fails: 8, 9 or 7. The export comes before the cd, so a relative path of the tool
    // still holds, and eval comes after it, so that a command hidden in a value would act inside
    // the watched folder.
    const std::string conf_path = scratch_file("hostile_export.conf", conf);
    // Evaluated in a folder of its own, where a command run would leave the marker.
    const std::string evaluate = "exports=$(\"$@\" export --prefix v_ \"$conf\" hostile) || exit 8\n"
                                 "cd \"$dir\" || exit 9\n"
                                 "eval \"$exports\" || exit 7\n";
    // The second mode makes the shell stricter and its splitting hostile. set -u turns a variable
    // that was not set into an error, and IFS holds the quote, the equals sign, the underscore, v
    // and the backslash. An expansion left without quotes would be split at the very bytes that
    // the output is made of.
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
            // A folder for each shell and mode, so that a marker or an output file left by one
            // cannot be taken for the work of another.
            const fs::path dir = fs::path(testing::TempDir()) / scratch_name /
                                 ("export_" + std::string(sh.name) + "_" + mode.name);
            // Emptied first: the final check is that no marker exists, and one from earlier would
            // spoil it.
            fs::remove_all(dir);
            fs::create_directories(dir);
            // The first two arguments are taken into dir and conf and shifted away, which leaves
            // "$@" as the command of the tool with its emulator. The setup of the mode comes after
            // the assignments and before everything that is under test.
            const std::string script = "dir=$1 conf=$2\nshift 2\n" + mode.setup +
                                       evaluate + write_back;
            std::vector<std::string> words = sh.command;
            // The "sh" after the script is its $0. The folder and the file follow as $1 and $2, in
            // the order in which the script takes them.
            words.insert(words.end(), {"-c", script, "sh", dir.string(), conf_path});
            words.insert(words.end(), tool_command.begin(), tool_command.end());
            const outcome got = spawn(words);
            EXPECT_EQ(got.status, 0) << got.err;
            EXPECT_EQ(got.err, "");
            for (const hostile_value &v : hostile) {
                // Compares whole files, so a lost trailing backslash, an added newline or a
                // changed high byte is seen. A value that was not written back shows here too.
                EXPECT_EQ(read_text((dir / (std::string(v.name) + ".out")).string()), v.text) << v.name;
            }
            // Equal values alone would not prove this: a command substitution could run and leave
            // the variable right by chance.
            EXPECT_FALSE(fs::exists(dir / "marker")) << "a value ran as a command";
        }
    }
}

// check --warn: for each rule, lines that must warn (with what the line
// reads as, and its line) and near misses that must not. Lines are the
// file's own, read by this tree's grammar whatever the parser.
TEST(ToolCheckWarn, EachRuleWarnsOnItsMistakesAndNotOnNearMisses)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    if (!line_rules) {
        GTEST_SKIP() << "this build has no line rules";
    }
    const struct {
        const char *rule;
        std::string content;
        std::vector<std::string> findings; // "LINE: warning: ..." without the file's name
    } cases[] = {
        {"key-with-blank", "[n]\nlan_mtu 1500\n",
         {"2: warning: key \"lan_mtu 1500\" has no value (did you mean \"lan_mtu = 1500\"?) [key-with-blank]"}},
        {"key-with-blank", "lan_mtu : 1500\n",
         {"1: warning: key \"lan_mtu : 1500\" has no value (did you mean \"lan_mtu = 1500\"?) [key-with-blank]"}},
        {"key-with-blank", "lan_mtu: 1500\n",
         {"1: warning: key \"lan_mtu: 1500\" has no value (did you mean \"lan_mtu = 1500\"?) [key-with-blank]"}},
        {"key-with-blank", "name\tfirst  second\n",
         {"1: warning: key \"name\\tfirst  second\" has no value (did you mean \"name = first  second\"?) [key-with-blank]"}},
        {"key-with-blank", "guest_network\nserver string = Samba\nlan_mtu = 1500 # the MTU\n# lan_mtu 1500\n", {}},
        {"continuation", "[tox]\ndeps =\n    pytest\n    flake8\n",
         {"3: warning: indented line reads as key \"pytest\" without a value, not as more of the value of \"deps\" (line 2) [continuation]",
          "4: warning: indented line reads as key \"flake8\" without a value, not as more of the value of \"deps\" (line 2) [continuation]"}},
        {"continuation", "[options]\npackages = find:\npackage_dir =\n    = src\n",
         {"4: warning: indented line reads as key \"\" with value \"src\", not as more of the value of \"package_dir\" (line 3) [continuation]"}},
        {"continuation", "[s]\n  a = 1\n\n  # why\n    more\n",
         {"5: warning: indented line reads as key \"more\" without a value, not as more of the value of \"a\" (line 2) [continuation]"}},
        // fail2ban's patterns, continued on lines that hold '=': after a
        // value, a deeper line continues it whatever it holds.
        {"continuation",
         "[Definition]\nfailregex = ^%(__prefix_line)sfailed from <HOST>$\n"
         "            ^%(__prefix_line)s logname=\\S* uid=\\S* rhost=<HOST>$\n",
         {"3: warning: indented line reads as key \"^%(__prefix_line)s logname\" with value \"\\\\S* uid=\\\\S* rhost=<HOST>$\", not as more of the value of \"failregex\" (line 2) [continuation]"}},
        // A continued line is no key to compare letter case with.
        {"continuation", "[Definition]\nactionban = IFS=,\n            PORT=<port>\nport = 0\n",
         {"3: warning: indented line reads as key \"PORT\" with value \"<port>\", not as more of the value of \"actionban\" (line 2) [continuation]"}},
        // Indented entries under a header, a header between, or a deeper
        // "key = value" after an empty value: ordinary.
        {"continuation", "[s]\n  a = 1\n  b = 2\n  flag\n[t]\n    flag\nk = 1\n[u]\n  x\nv =\n    w = 1\n", {}},
        {"broken-header", "[a]\nx = 1\nnetwork]\ny = 2\n",
         {"3: warning: line reads as key \"network]\", not as a section header (did you mean \"[network]\"?) [broken-header]"}},
        {"broken-header", "  wireless ]\n",
         {"1: warning: line reads as key \"wireless ]\", not as a section header (did you mean \"[wireless]\"?) [broken-header]"}},
        {"broken-header", "a[1]\nk = v]\n[net]\nx] = 1\n", {}},
        {"inline-comment", "k1 = v1\nk2 ;c = v2\n",
         {"2: warning: line reads as key \"k2\" without a value, then the comment \";c = v2\" [inline-comment]"}},
        {"inline-comment", "color = #f00\n",
         {"1: warning: value of \"color\" reads as \"\", then the comment \"#f00\" (quote the value to keep it) [inline-comment]"}},
        {"inline-comment", "Keywords=Tablet ;Wacom;Stylus;\n",
         {"1: warning: value of \"Keywords\" reads as \"Tablet\", then the comment \";Wacom;Stylus;\" (quote the value to keep it) [inline-comment]"}},
        {"inline-comment", "ExecStop=/bin/sh -c 'stop ; wait'\n",
         {"1: warning: value of \"ExecStop\" reads as \"/bin/sh -c 'stop\", then the comment \"; wait'\" (quote the value to keep it) [inline-comment]"}},
        {"inline-comment", "ExecStart=/bin/sh -c \"start ; wait\"\n",
         {"1: warning: value of \"ExecStart\" reads as \"/bin/sh -c \"start\", then the comment \"; wait\"\" (quote the value to keep it) [inline-comment]"}},
        // The quote that the comment left open is this rule's finding, not
        // stray-quote's, even when the rule is off.
        {"inline-comment", "cmd = 'stop ; wait'\n",
         {"1: warning: value of \"cmd\" reads as \"'stop\", then the comment \"; wait'\" (quote the value to keep it) [inline-comment]"}},
        // Comments written as such, marks without a blank before, quoted values.
        {"inline-comment",
         "dns = 1.1.1.1 ; upstream\nurl = http://h/#frag\nk = \"a #b\"\nq = \"a\" ;c\nflag ; a comment\nsh = 'a' ; b\n"
         "k2 = v ; default = 5\nlone = v ;\n",
         {}},
        {"key-case", "[n]\nMTU = 1\nmtu = 2\n",
         {"3: warning: key \"mtu\" in section \"n\" differs only in letter case from \"MTU\" (line 2) [key-case]"}},
        // Each later one against the first.
        {"key-case", "[n]\nMTU = 1\nmtu = 2\nMtu = 3\n",
         {"3: warning: key \"mtu\" in section \"n\" differs only in letter case from \"MTU\" (line 2) [key-case]",
          "4: warning: key \"Mtu\" in section \"n\" differs only in letter case from \"MTU\" (line 2) [key-case]"}},
        {"key-case", "[n]\nMtu = 1\n[o]\nx = 1\n[n]\nmTU = 2\n",
         {"6: warning: key \"mTU\" in section \"n\" differs only in letter case from \"Mtu\" (line 2) [key-case]"}},
        // Neither first in its section, and the letters at both ends of the alphabet.
        {"key-case", "[n]\na = 1\nb = 1\nMTU = 1\nc = 1\nmtu = 2\nA = 2\nz = 1\nZ = 2\n",
         {"7: warning: key \"A\" in section \"n\" differs only in letter case from \"a\" (line 2) [key-case]",
          "6: warning: key \"mtu\" in section \"n\" differs only in letter case from \"MTU\" (line 4) [key-case]",
          "9: warning: key \"Z\" in section \"n\" differs only in letter case from \"z\" (line 8) [key-case]"}},
        // Between them in the file, a key of another section that folds
        // alike: keys are compared within their own section only.
        {"key-case", "[a]\nMTU = 1\n[b]\nmtu = 1\n[a]\nMtu = 2\n",
         {"6: warning: key \"Mtu\" in section \"a\" differs only in letter case from \"MTU\" (line 2) [key-case]"}},
        // Other sections, other keys, and letters beyond ASCII, whose case
        // bytes do not tell.
        {"key-case", "[a]\nmtu = 1\n[b]\nMTU = 1\n[c]\nmtu = 1\nmtu_ = 2\n\xc3\x84 = 1\n\xc3\xa4 = 2\n", {}},
        {"include", "[mysqld]\n!includedir /etc/mysql/conf.d/\n",
         {"2: warning: line reads as key \"!includedir /etc/mysql/conf.d/\", not as an include [include]"}},
        {"include", ".include analog-output.conf.common\n%include map-cmdline.default\n",
         {"1: warning: line reads as key \".include analog-output.conf.common\", not as an include [include]",
          "2: warning: line reads as key \"%include map-cmdline.default\", not as an include [include]"}},
        {"include", "[s]\n  .include x.conf\n",
         {"2: warning: line reads as key \".include x.conf\", not as an include [include]"}},
        {"include", "!include = extra.conf\n",
         {"1: warning: line reads as key \"!include\" with value \"extra.conf\", not as an include [include]"}},
        {"include", "include = /etc/x\nkey = !value\nk = .include\n", {}},
        {"stray-quote", "[wifi]\nssid = 'Home Net\n",
         {"2: warning: value of \"ssid\" reads as \"'Home Net\", the quote mark included [stray-quote]"}},
        {"stray-quote", "ssid = Home Net\"\nk = '\nopts = 'a' 'b\n",
         {"1: warning: value of \"ssid\" reads as \"Home Net\"\", the quote mark included [stray-quote]",
          "2: warning: value of \"k\" reads as \"'\", the quote mark included [stray-quote]",
          "3: warning: value of \"opts\" reads as \"'a' 'b\", the quote mark included [stray-quote]"}},
        // A quote in a word, quotes that match, a quoted value.
        {"stray-quote", "a = it's\nb = say \"hi\"\nc = 'on'\nd = 'a' b\ne = \"'x\"\nf = x\"y\"\n", {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string path = scratch_file("warn" + std::to_string(n++) + ".conf", c.content);
        SCOPED_TRACE(std::string(c.rule) + ": " + c.content);
        std::string want;
        for (const std::string &f : c.findings) {
            want += path + ":" + f + "\n";
        }
        const outcome warned = run({"check", "--warn", path});
        EXPECT_EQ(warned.err, want);
        EXPECT_EQ(warned.status, 0);
        const outcome strict = run({"check", "--strict", path});
        EXPECT_EQ(strict.err, want);
        EXPECT_EQ(strict.status, c.findings.empty() ? 0 : 3);
        // Turned off, the rule finds nothing; without --warn, nothing is said.
        const outcome muted = run({"check", "--strict", "--no-warn=" + std::string(c.rule), path});
        EXPECT_EQ(muted.err, "");
        EXPECT_EQ(muted.status, 0);
        EXPECT_EQ(run({"check", path}).err, "");
    }
}

// Line numbers count the file's own lines whatever their ends, and a
// byte-order mark does not hide a mistake on the first line.
TEST(ToolCheckWarn, LinesAreCountedAsTheFileHasThem)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    if (!line_rules) {
        GTEST_SKIP() << "this build has no line rules";
    }
    const std::string path = scratch_file(
        "warn_ends.conf", "\xEF\xBB\xBFlan_mtu 1500\r\n[a]\r\n\r\nnetwork]\r\nk = #x");
    const outcome got = run({"check", "--warn", "--no-warn", "inline-comment", path});
    EXPECT_EQ(got.err,
              path + ":1: warning: key \"lan_mtu 1500\" has no value (did you mean \"lan_mtu = 1500\"?) [key-with-blank]\n" +
              path + ":4: warning: line reads as key \"network]\", not as a section header (did you mean \"[network]\"?) [broken-header]\n");
    EXPECT_EQ(got.status, 0);
    const outcome piped = run({"check", "--strict", "-"}, read_text(path));
    EXPECT_EQ(piped.status, 3);
    EXPECT_EQ(piped.err.rfind("(standard input):1: warning: key \"lan_mtu 1500\"", 0), 0u) << piped.err;
}

// A file that does not load: the message says why, with a header written
// without its '[' beside the repeat it made (once: --warn does not warn on
// it again), and --warn judges the lines after it. The lines are this
// tree's reading whatever the parser, so the header's line shows with the
// minimal parser too.
TEST(ToolCheckWarn, AFileThatDoesNotLoadIsJudgedAfterWhyItDoesNot)
{
    if (!line_rules) {
        GTEST_SKIP() << "this build has no line rules";
    }
    const std::string text = "[lan]\nproto = static\ndhcp]\nproto = dhcp\nlan_mtu 1500\n";
    const std::string made = scratch_file("header_made_repeat.conf", text);
    const std::string itself = scratch_file("header_repeats.conf", "[lan]\ndhcp]\nx = 1\ndhcp]\n");
    const std::string before =
        scratch_file("header_before.conf", "[lan]\ndhcp]\nproto = a\nproto = b\n");
    const std::string between =
        scratch_file("header_between.conf", "[lan]\nproto = a\ndhcp]\n[lan]\nproto = b\n");
    const std::string refused = scratch_file("refused_continuation.conf",
                                             "[d]\nfailregex = a\n    ^x=\"y\" z\n    ^w v\n");
    const std::string missing = fixture("missing.conf");
    const std::string in = "(standard input)";
    const auto header = [](const std::string &shown, int line) {
        return "brelconfig: " + shown + ":" + std::to_string(line) +
               ": line reads as key \"dhcp]\", not as a section header (did you mean \"[dhcp]\"?)\n";
    };
    const auto warning = [](const std::string &shown, int line) {
        return shown + ":" + std::to_string(line) +
               ": warning: line reads as key \"dhcp]\", not as a section header (did you mean \"[dhcp]\"?) [broken-header]\n";
    };
    const auto repeat = [](const std::string &shown, const std::string &key, int line, int first) {
        return "brelconfig: " + shown + ":" + std::to_string(line) + ": key \"" + key +
               "\" repeats in section \"lan\" (first on line " + std::to_string(first) + ")\n";
    };
    const auto repeat_minimal = [](const std::string &shown, const std::string &key) {
        return "brelconfig: " + shown + ": key \"" + key + "\" repeats in section \"lan\"\n";
    };
    const auto blank_key = [](const std::string &shown) {
        return shown + ":5: warning: key \"lan_mtu 1500\" has no value (did you mean \"lan_mtu = 1500\"?) [key-with-blank]\n";
    };
    const std::string why = repeat(made, "proto", 4, 2) + header(made, 3);
    const std::string why_minimal = repeat_minimal(made, "proto") + header(made, 3);
    const std::string continued = refused + ":4: warning: indented line reads as key \"^w v\" without a value, not as more of the value of \"failregex\" (line 2) [continuation]\n";
    expect_cases({
        {{"check", made}, {"", why, 2}, expected{"", why_minimal, 2}},
        {{"get", made, "lan", "proto"}, {"", why, 2}, expected{"", why_minimal, 2}},
        {{"check", "--warn", made}, {"", why + blank_key(made), 2},
         expected{"", why_minimal + blank_key(made), 2}},
        // The header is part of why it does not load, whatever rule is off.
        {{"check", "--strict", "--no-warn=broken-header", made}, {"", why + blank_key(made), 2},
         expected{"", why_minimal + blank_key(made), 2}},
        {{"check", "--warn", "-"}, {"", repeat(in, "proto", 4, 2) + header(in, 3) + blank_key(in), 2},
         expected{"", repeat_minimal(in, "proto") + header(in, 3) + blank_key(in), 2}, text},
        // The repeated key is the header itself: the later one is named, the
        // earlier one warned on.
        {{"check", "--warn", itself},
         {"", repeat(itself, "dhcp]", 4, 2) + header(itself, 4) + warning(itself, 2), 2},
         expected{"", repeat_minimal(itself, "dhcp]") + header(itself, 4) + warning(itself, 2), 2}},
        // Read as a header, it would not have ended the repeat: only warned on.
        {{"check", "--warn", before}, {"", repeat(before, "proto", 4, 3) + warning(before, 2), 2},
         expected{"", repeat_minimal(before, "proto") + warning(before, 2), 2}},
        {{"check", "--warn", between}, {"", repeat(between, "proto", 5, 2) + warning(between, 3), 2},
         expected{"", repeat_minimal(between, "proto") + warning(between, 3), 2}},
        // A line that the grammar refuses, indented as more of a value, does
        // not end it.
        {{"check", "--warn", refused},
         {"", "brelconfig: " + refused + ":3: text after quoted value\n" + continued, 2},
         expected{"", continued, 0}},
        // No lines to judge.
        {{"check", "--warn", missing},
         {"", "brelconfig: " + missing + ": No such file or directory\n", 66},
         expected{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 66}},
    });
}

const std::string schema_text = "# kinds of values\n"
                                "model = text(1,16) required\n"
                                "\n"
                                "[network]\n"
                                "lan_mtu = range(576,9000) required\n"
                                "lan_ip = ipv4\n"
                                "\n"
                                "[wireless]\n"
                                "ssid = text(1,32) required\n"
                                "\n"
                                "[vlan*]\n"
                                "id = range(1,4094) required\n"
                                "\n"
                                "[vlan1]\n"
                                "id = one-of(1)\n";

TEST(ToolCheckSchema, EachViolationNamesTheFilesLineAndTheSchemasLine)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string s = scratch_file("check.schema", schema_text);
    const auto file = [](const std::string &name, const std::string &content) {
        return scratch_file(name, content);
    };
    const std::string good = file("schema_good.conf",
                                  "model = r\n[network]\nlan_mtu = 1500\n[wireless]\nssid = x\n"
                                  "[vlan10]\nid = 10\n[vlan1]\nid = 1\n");
    const std::string values = file("schema_values.conf",
                                    "model = r\n[network]\nlan_mtu = 15OO\nlan_ip = 10.0.0.256\n"
                                    "[wireless]\nssid = x\n");
    const std::string missing = file("schema_missing.conf", "\n[network]\nlan_ip = 10.0.0.1\n");
    const std::string vlans = file("schema_vlans.conf",
                                   "model = r\n[network]\nlan_mtu = 1500\n[wireless]\nssid = x\n"
                                   "[vlan10]\nid = 5000\n[vlan20]\nports = 1 2\n[vlan1]\nid = 2\n"
                                   "[extra]\nx = 1\n");
    const std::string extra = file("schema_extra.conf",
                                   "model = r\nhost = a\n[network]\nlan_mtu = 576\n[wireless]\nssid = x\n");
    const std::string values_err =
        values + ":3: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ":5)\n" +
        values + ":4: key \"lan_ip\" in section \"network\": \"10.0.0.256\" is not an IPv4 address (" + s + ":6)\n";
    const std::string missing_err =
        missing + ":2: section \"network\": required key \"lan_mtu\" is missing (" + s + ":5)\n" +
        missing + ": section \"\" is missing: required key \"model\" (" + s + ":2)\n" +
        missing + ": section \"wireless\" is missing: required key \"ssid\" (" + s + ":9)\n";
    // Section by section: each key in file order, then the required keys
    // that are missing.
    const std::string vlan10_err =
        vlans + ":7: key \"id\" in section \"vlan10\": \"5000\" is not an integer in 1..4094 (" + s + ":12)\n";
    const std::string unknown_key =
        vlans + ":9: warning: key \"ports\" in section \"vlan20\" is not in the schema [unknown-key]\n";
    const std::string vlan20_err = vlans + ":8: section \"vlan20\": required key \"id\" is missing (" + s + ":12)\n";
    const std::string vlan1_err =
        vlans + ":11: key \"id\" in section \"vlan1\": \"2\" is not one of 1 (" + s + ":15)\n";
    const std::string unknown_section =
        vlans + ":12: warning: section \"extra\" is not in the schema [unknown-section]\n";
    const std::string vlans_err = vlan10_err + unknown_key + vlan20_err + vlan1_err;
    const std::string vlans_warned = vlans_err + unknown_section;
    const std::string vlans_muted = vlan10_err + vlan20_err + vlan1_err;
    const std::string host = ": warning: key \"host\" in section \"\" is not in the schema [unknown-key]\n";
    expect_cases({
        {{"check", "--schema", s, good}, {"", "", 0}},
        {{"check", "--strict", "--schema=" + s, good}, {"", "", 0}},
        {{"check", "--schema", s, values}, {"", values_err, 3}, expected{"", without_lines(values_err), 3}},
        {{"check", "--schema", s, missing}, {"", missing_err, 3}, expected{"", without_lines(missing_err), 3}},
        {{"check", "--schema", s, vlans}, {"", vlans_err, 3}, expected{"", without_lines(vlans_err), 3}},
        // Keys and sections that the schema does not name: warnings, which
        // fail under --strict. A key in a section that the schema names is
        // mostly misspelt: said whenever the schema is given; a section,
        // with --warn.
        {{"check", "--warn", "--schema", s, vlans}, {"", vlans_warned, 3},
         expected{"", without_lines(vlans_warned), 3}},
        {{"check", "--schema", s, extra}, {"", extra + ":2" + host, 0}, expected{"", extra + host, 0}},
        {{"check", "--strict", "--schema", s, extra}, {"", extra + ":2" + host, 3},
         expected{"", extra + host, 3}},
        {{"check", "--strict", "--no-warn=unknown-key", "--no-warn=unknown-section", "--schema", s, vlans},
         {"", vlans_muted, 3}, expected{"", without_lines(vlans_muted), 3}},
        // Every file is checked; one that does not load outweighs one that
        // does not pass.
        {{"check", "--schema", s, fixture("repeat.conf"), values, good},
         {"", "brelconfig: " + fixture("repeat.conf") +
                  ":7: key \"y\" repeats in section \"a\" (first on line 6)\n" + values_err,
          2},
         expected{"", "brelconfig: " + fixture("repeat.conf") +
                          ": key \"y\" repeats in section \"a\"\n" + without_lines(values_err),
                  2}},
        {{"check", "--schema", s, values, fixture("repeat.conf")},
         {"", values_err + "brelconfig: " + fixture("repeat.conf") +
                  ":7: key \"y\" repeats in section \"a\" (first on line 6)\n",
          2},
         expected{"", without_lines(values_err) + "brelconfig: " + fixture("repeat.conf") +
                          ": key \"y\" repeats in section \"a\"\n",
                  2}},
        {{"check", "--schema", s, "-"}, {"", "", 0}, std::nullopt, read_text(good)},
    });
}

// Each section of a file is judged by its own schema section: of its name,
// else the first pattern that matches ('*' anywhere in it), and by no key
// of the section before or after it in the schema.
TEST(ToolCheckSchema, EachSectionIsJudgedByItsOwnSchemaSection)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string s = scratch_file("sections.schema", "[vlan*]\nid = range(1,4094)\n"
                                                          "[v*]\nid = text(1,3)\n"
                                                          "[*.lan]\naddr = ipv4\n"
                                                          "[wan*_6]\naddr = ipv6\n"
                                                          "[a]\nx = int\nlast = int\n"
                                                          "[b]\nfirst = int required\ny = int\n");
    const std::string conf = scratch_file("sections.conf", "[a]\nx = 1\nlast = 2\nfirst = 3\n"
                                                           "[b]\ny = 1\nextra = 1\n"
                                                           "[vlan10]\nid = 5000\n"
                                                           "[vx]\nid = abc\n"
                                                           "[guest.lan]\naddr = 10.0.0.256\n"
                                                           "[wan1_6]\naddr = 10.0.0.1\n"
                                                           "[b]\n"
                                                           "[lan]\naddr = 1\n");
    const std::string absent = scratch_file("sections_absent.conf", "[a]\nx = 1\n");
    // A missing key is told at the section's first header.
    const std::string findings =
        conf + ":4: warning: key \"first\" in section \"a\" is not in the schema [unknown-key]\n" +
        conf + ":7: warning: key \"extra\" in section \"b\" is not in the schema [unknown-key]\n" +
        conf + ":5: section \"b\": required key \"first\" is missing (" + s + ":13)\n" +
        conf + ":9: key \"id\" in section \"vlan10\": \"5000\" is not an integer in 1..4094 (" + s + ":2)\n" +
        conf + ":13: key \"addr\" in section \"guest.lan\": \"10.0.0.256\" is not an IPv4 address (" + s + ":6)\n" +
        conf + ":15: key \"addr\" in section \"wan1_6\": \"10.0.0.1\" is not an IPv6 address (" + s + ":8)\n" +
        conf + ":17: warning: section \"lan\" is not in the schema [unknown-section]\n";
    const std::string absent_findings =
        absent + ": section \"b\" is missing: required key \"first\" (" + s + ":13)\n";
    expect_cases({
        {{"check", "--warn", "--schema", s, conf}, {"", findings, 3},
         expected{"", without_lines(findings), 3}},
        {{"check", "--schema", s, absent}, {"", absent_findings, 3},
         expected{"", without_lines(absent_findings), 3}},
    });
}

// What a file holds is data: in findings, names and values are escaped and
// cut, so that no control byte reaches the terminal and a line stays short.
TEST(ToolCheckSchema, NamesAndValuesInFindingsPrintAsText)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string big(1024 * 1024, 'x');
    const std::string shown_big = big.substr(0, 256);
    const std::string s = scratch_file("messages.schema", "[n]\nlan_mtu = int\nbig = text(0,10)\n"
                                                          "[\x1b[2Jbad]\nk = one-of(a\x07)\n");
    const std::string conf = scratch_file("messages_check.conf",
                                          "[n]\nlan_mtu = \x1b]0;owned\x07\nbig = " + big + "\n"
                                          "k\x1b[31m 1\n" + big + " 2\n[\x1b[2Jbad]\nk = b\n");
    const std::string lines = !line_rules ? "" :
        conf + ":4: warning: key \"k\\x1b[31m 1\" has no value (did you mean \"k\\x1b[31m = 1\"?) [key-with-blank]\n" +
        conf + ":5: warning: key \"" + shown_big + "[1048322 more bytes]\" has no value (did you mean \"" +
        shown_big + "[1048320 more bytes] = 2\"?) [key-with-blank]\n";
    const std::string schema_findings =
        conf + ":2: key \"lan_mtu\" in section \"n\": \"\\x1b]0;owned\\x07\" is not a 32-bit integer (" + s + ":2)\n" +
        conf + ":3: key \"big\" in section \"n\": \"" + shown_big + "[1048320 more bytes]\" is not a text of 0..10 bytes (" +
        s + ":3)\n" +
        conf + ":4: warning: key \"k\\x1b[31m 1\" in section \"n\" is not in the schema [unknown-key]\n" +
        conf + ":5: warning: key \"" + shown_big + "[1048322 more bytes]\" in section \"n\" is not in the schema [unknown-key]\n" +
        conf + ":7: key \"k\" in section \"\\x1b[2Jbad\": \"b\" is not one of a\\x07 (" + s + ":5)\n";
    expect_cases({
        {{"check", "--warn", "--schema", s, conf}, {"", lines + schema_findings, 3},
         expected{"", lines + without_lines(schema_findings), 3}},
    });
    const outcome got = run({"check", "--warn", "--schema", s, conf});
    for (std::size_t i = 0; i < got.err.size(); ++i) {
        const auto byte = static_cast<unsigned char>(got.err[i]);
        ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f)) << "a raw byte " << int(byte) << " at " << i;
    }
    EXPECT_LT(got.err.size(), 8u * 1024);
}

// A wrong schema stops check before any file, with the schema's line.
TEST(ToolCheckSchema, AWrongSchemaExitsSixtyFourWithItsLine)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const struct {
        std::string content;
        std::string reason;         // after "SCHEMA:"
        std::string minimal_reason; // the three-call parser's, where it differs
    } cases[] = {
        {"[n]\nmtu = rnage(1,2)\n", "2: key \"mtu\": unknown type \"rnage\"",
         " key \"mtu\": unknown type \"rnage\""},
        {"[n]\nmtu = range(9000,576)\n", "2: key \"mtu\": MIN is above MAX in \"9000,576\"",
         " key \"mtu\": MIN is above MAX in \"9000,576\""},
        {"[n]\n\nmtu = range(576,x) required\n", "3: key \"mtu\": \"x\" is not a 32-bit integer",
         " key \"mtu\": \"x\" is not a 32-bit integer"},
        {"[n]\nmtu = int requird\n", "2: key \"mtu\": unexpected \"requird\" after the type",
         " key \"mtu\": unexpected \"requird\" after the type"},
        {"a = int\n[n]\nflag\n", "3: key \"flag\": no type given", " key \"flag\": no type given"},
        {"a = int\nb = \"int\" x\n", "2: text after quoted value",
         " key \"b\": unknown type \"\"int\"\""},
        {"a = int\na = bool\n", "2: key \"a\" repeats in section \"\" (first on line 1)",
         " key \"a\" repeats in section \"\""},
        // A default must be of its key's type, and a required key has none.
        {"[n]\nmtu = range(576,9000) default 15OO\n",
         "2: key \"mtu\": default \"15OO\" is not an integer in 576..9000",
         " key \"mtu\": default \"15OO\" is not an integer in 576..9000"},
        {"[n]\nssid = text(1,4) default \"Living Room\"\n",
         "2: key \"ssid\": default \"Living Room\" is not a text of 1..4 bytes",
         " key \"ssid\": default \"Living Room\" is not a text of 1..4 bytes"},
        {"[n]\nmtu = int required default 5\n",
         "2: key \"mtu\": \"required default 5\": a required key takes no default",
         " key \"mtu\": \"required default 5\": a required key takes no default"},
        {"[n]\nname = text default \" x\n",
         "2: key \"name\": no closing quote in the default \"\" x\"",
         " key \"name\": no closing quote in the default \"\" x\""},
    };
    const std::string conf = fixture("values.conf");
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const std::string s = scratch_file("wrong" + std::to_string(n++) + ".schema", c.content);
        const std::string &reason = parser == parser_kind::minimal ? c.minimal_reason : c.reason;
        if (parser == parser_kind::any) {
            continue; // the reasons are the parser's
        }
        const outcome got = run({"check", "--schema", s, conf, fixture("missing.conf")});
        EXPECT_EQ(got.err, "brelconfig: " + s + ":" + reason + "\n");
        EXPECT_EQ(got.status, 64);
    }
    const std::string gone = fixture("missing.schema");
    // A header without its '[' that made the repeat: said beside it (a
    // case that check_fuzz found).
    const std::string behind = scratch_file("behind.schema", "[a]\nk = int\nb]\nk = int\n");
    const std::string header = "brelconfig: " + behind +
                               ":3: line reads as key \"b]\", not as a section header (did you mean \"[b]\"?)\n";
    expect_cases({
        {{"check", "--schema", gone, conf}, {"", "brelconfig: " + gone + ": No such file or directory\n", 64},
         expected{"", "brelconfig: " + gone + ": does not load: No such file or directory\n", 64}},
        {{"check", "--schema", behind, conf},
         {"", "brelconfig: " + behind + ":4: key \"k\" repeats in section \"a\" (first on line 2)\n" + header, 64},
         expected{"", "brelconfig: " + behind + ": key \"k\" repeats in section \"a\"\n" + header, 64}},
    });
}

// The shipped schema: the example passes, mistakes.conf loads but fails,
// broken.conf does not load.
TEST(ToolCheckSchema, TheShippedExampleAndItsSchema)
{
    if (!check_built) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string dir = example.substr(0, example.rfind('/') + 1);
    const std::string s = dir + "device.schema";
    const std::string mistakes = dir + "mistakes.conf";
    const std::string broken = dir + "broken.conf";
    // The warnings on lines first, then the schema's findings.
    const std::string mistakes_lines = !line_rules ? "" :
        mistakes + ":8: warning: key \"lan_netmask 255.255.255.0\" has no value (did you mean \"lan_netmask = 255.255.255.0\"?) [key-with-blank]\n" +
        mistakes + ":13: warning: value of \"ssid\" reads as \"'Living Room\", the quote mark included [stray-quote]\n" +
        mistakes + ":14: warning: value of \"passphrase\" reads as \"c0rrect;horse\", then the comment \"#battery\" (quote the value to keep it) [inline-comment]\n";
    const std::string mistakes_schema =
        mistakes + ":8: warning: key \"lan_netmask 255.255.255.0\" in section \"network\" is not in the schema [unknown-key]\n" +
        mistakes + ":9: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ":12)\n" +
        mistakes + ":5: section \"network\": required key \"lan_netmask\" is missing (" + s + ":11)\n" +
        mistakes + ":15: key \"channel\" in section \"wireless\": \"13\" is not one of auto, 1, 6, 11, 36, 40, 44, 48 (" + s + ":25)\n" +
        mistakes + ":17: section \"vlan20\": required key \"ports\" is missing (" + s + ":50)\n";
    // The three-call parser keeps quotes and comments in values.
    const std::string minimal_example =
        example + ": key \"ssid\" in section \"wireless\": \"\"Living Room\"              # quoted: keeps the space\" is not a text of 1..32 bytes (" + s + ")\n";
    expect_cases({
        {{"check", "--strict", "--schema", s, example}, {"", "", 0},
         expected{"", minimal_example, 3}},
        {{"check", "--strict", "--schema", s, mistakes}, {"", mistakes_lines + mistakes_schema, 3},
         expected{"", mistakes_lines + without_lines(mistakes_schema), 3}},
        {{"check", "--schema", s, broken},
         {"", "brelconfig: " + broken + ":11: key \"channel\" repeats in section \"wireless\" (first on line 5)\n", 2},
         expected{"", "brelconfig: " + broken + ": key \"channel\" repeats in section \"wireless\"\n", 2}},
    });
}

// A schema with defaults for what get and export read: types that read
// as numbers, a quoted default, a required key, a pattern's section.
const std::string typed_schema = "model = text(1,16) default \"BR 210\"\n"
                                 "serial = text\n"
                                 "[network]\n"
                                 "lan_mtu = range(576,9000) default 1500\n"
                                 "dhcp = bool default yes\n"
                                 "tx = float default 17.5\n"
                                 "port = port\n"
                                 "proto = one-of(dhcp,static) required\n"
                                 "[vlan*]\n"
                                 "id = range(1,4094) required\n"
                                 "name = text default \"#guests \"\n";
const std::string typed_conf = "[network]\n"
                               "lan_mtu = 1400\n"
                               "dhcp = off\n"
                               "port = 080\n"
                               "proto = static\n"
                               "extra = 1\n"
                               "[vlan10]\n"
                               "id = 10\n";

// export --schema: a line for each key that the schema names, the file's
// value or the default, in the schema's order; a key that the schema does
// not name is left out with a warning; a wrong value, a missing required
// key or a section that the schema does not name prints nothing, exit 3.
TEST(ToolExportSchema, ExportsWhatTheSchemaNamesTypedAndDefaulted)
{
    const std::string s = scratch_file("typed.schema", typed_schema);
    const std::string conf = scratch_file("typed.conf", typed_conf);
    const std::string bad = scratch_file("typed_bad.conf", "[network]\nlan_mtu = 15OO\nproto = dhcp\n");
    const std::string extra = conf + ":6: warning: key \"extra\" in section \"network\" is not in the schema [unknown-key]\n";
    const std::string missing = testing::TempDir() + scratch_name + "/typed_missing.conf";
    // As get --schema reads them: 080 as 80, off as 0.
    const std::string network = "lan_mtu='1400'\ndhcp='0'\ntx='17.5'\nport='80'\nproto='static'\n";
    expect_cases({
        {{"export", "--schema", s, conf, "network"}, {network, extra, 0},
         expected{network, without_lines(extra), 0}},
        {{"export", "--prefix", "net_", "--schema=" + s, conf, "network"},
         {"net_lan_mtu='1400'\nnet_dhcp='0'\nnet_tx='17.5'\nnet_port='80'\nnet_proto='static'\n", extra, 0},
         expected{"net_lan_mtu='1400'\nnet_dhcp='0'\nnet_tx='17.5'\nnet_port='80'\nnet_proto='static'\n",
                  without_lines(extra), 0}},
        // A section that the file lacks: its defaults; a key without one is left out.
        {{"export", "--schema", s, conf, ""}, {"model='BR 210'\n", "", 0}},
        {{"export", "--schema", s, conf, "vlan10"}, {"id='10'\nname='#guests '\n", "", 0}},
        {{"export", "--schema", s, conf, "vlan20"},
         {"", conf + ": section \"vlan20\" is missing: required key \"id\" (" + s + ":10)\n", 3},
         expected{"", conf + ": section \"vlan20\" is missing: required key \"id\" (" + s + ")\n", 3}},
        {{"export", "--schema", s, bad, "network"},
         {"", bad + ":2: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ":4)\n", 3},
         expected{"", bad + ": key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ")\n", 3}},
        {{"export", "--schema", s, conf, "vpn"}, {"", conf + ": section \"vpn\" is not in the schema (" + s + ")\n", 3}},
        // A first boot, as get --schema reads it: the defaults, and a
        // required key missing.
        {{"export", "--schema", s, missing, ""}, {"model='BR 210'\n", "", 0}},
        {{"export", "--schema", s, missing, "network"},
         {"", missing + ": section \"network\" is missing: required key \"proto\" (" + s + ":8)\n", 3},
         expected{"", missing + ": section \"network\" is missing: required key \"proto\" (" + s + ")\n", 3}},
        {{"export", missing, "network"}, {"", "brelconfig: " + missing + ": No such file or directory\n", 66},
         expected{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 66}},
        {{"export", "--schema", fixture("missing.schema"), conf, "network"},
         {"", "brelconfig: " + fixture("missing.schema") + ": No such file or directory\n", 64},
         expected{"", "brelconfig: " + fixture("missing.schema") + ": does not load: No such file or directory\n", 64}},
    });
}

// get --schema reads as the key's type: an integer type as --int --strict,
// float as --float --strict, bool as 1 or 0; the default stands in for an
// absent key, and --default before it.
TEST(ToolGetSchema, ReadsAsTheTypeSaysWithTheSchemasDefault)
{
    const std::string s = scratch_file("typed.schema", typed_schema);
    const std::string conf = scratch_file("typed.conf", typed_conf);
    const std::string bad = scratch_file("typed_bad.conf", "[network]\nlan_mtu = 15OO\nproto = dhcp\n");
    const std::string missing = testing::TempDir() + scratch_name + "/typed_missing.conf";
    const std::string usage_line = "usage: brelconfig get";
    const auto get = [&s](std::vector<std::string> args) {
        args.insert(args.begin(), {"get", "--schema", s});
        return args;
    };
    expect_cases({
        {get({conf, "network", "lan_mtu"}), {"1400\n", "", 0}},
        {get({conf, "network", "dhcp"}), {"0\n", "", 0}},
        {get({conf, "network", "port"}), {"80\n", "", 0}},
        {get({conf, "network", "proto"}), {"static\n", "", 0}},
        {get({conf, "network", "tx"}), {"17.5\n", "", 0}},
        {get({conf, "", "model"}), {"BR 210\n", "", 0}},
        {get({conf, "vlan10", "name"}), {"#guests \n", "", 0}},
        {get({conf, "vlan11", "name"}), {"#guests \n", "", 0}},
        {get({"--default", "2.25", conf, "network", "tx"}), {"2.25\n", "", 0}},
        {get({"--default", "1280", conf, "network", "lan_mtu"}), {"1400\n", "", 0}},
        {get({"--default", "on", conf, "vlan10", "nosuch"}),
         {"", "get: key \"nosuch\" in section \"vlan10\" is not in the schema (" + s + ")\n", 3}},
        {get({conf, "", "serial"}), {"", "", 1}},
        {get({conf, "vpn", "on"}), {"", "get: section \"vpn\" is not in the schema (" + s + ")\n", 3}},
        {get({conf, "vlan20", "id"}),
         {"", conf + ": section \"vlan20\": required key \"id\" is missing (" + s + ":10)\n", 3},
         expected{"", conf + ": section \"vlan20\": required key \"id\" is missing (" + s + ")\n", 3}},
        // A first boot: the schema's default stands in for a FILE that does
        // not exist yet, as --default does; without one, it does not load.
        {get({missing, "network", "lan_mtu"}), {"1500\n", "", 0}},
        {get({missing, "network", "port"}),
         {"", "brelconfig: " + missing + ": No such file or directory\n", 66},
         expected{"", "brelconfig: " + missing + ": does not load: No such file or directory\n", 66}},
        {get({bad, "network", "lan_mtu"}),
         {"", bad + ": key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ":4)\n", 3},
         expected{"", bad + ": key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 (" + s + ")\n", 3}},
    });
    // A --default of the wrong type is the caller's mistake, found whether
    // or not the key exists; --schema reads the type itself.
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } usage_cases[] = {
        {get({"--default", "15OO", conf, "network", "lan_mtu"}),
         "brelconfig: --default \"15OO\" is not an integer in 576..9000\n"},
        {{"get", "--int", "--schema", s, conf, "network", "lan_mtu"},
         "brelconfig: --schema and --int exclude each other\n"},
        {{"get", "--schema", s, "--strict", conf, "network", "lan_mtu"},
         "brelconfig: --schema and --strict exclude each other\n"},
        {get({"--schema", s, conf, "network", "lan_mtu"}), "brelconfig: '--schema' given twice\n"},
    };
    for (const auto &c : usage_cases) {
        SCOPED_TRACE(c.first_line);
        const outcome got = run(c.args);
        EXPECT_EQ(got.status, 64);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err.substr(0, c.first_line.size() + usage_line.size()), c.first_line + usage_line);
    }
}

// Each command's usage lines, after "brelconfig ".
const std::vector<std::pair<std::string, std::string>> usages = {
    {"get", "get [--int | --float | --bool TRUE-TEXT] [--strict] [--default TEXT]\n"
            "                      FILE SECTION KEY\n"
            "       brelconfig get --schema SCHEMA [--default TEXT] FILE SECTION KEY\n"},
    {"show", "show [--json] FILE [SECTION]\n"},
    {"export", "export [--prefix PREFIX | --json] [--schema SCHEMA] FILE SECTION\n"},
    {"check", "check [--warn] [--strict] [--no-warn=RULE]...\n"
              "                        [--schema SCHEMA] [--json] FILE...\n"},
    {"sections", "sections [--json] FILE [PATTERN]\n"},
    {"keys", "keys [--json] FILE SECTION\n"},
    {"schema", "schema [--json] SCHEMA\n"},
    {"set", "set [CHANGE-OPTION]... FILE SECTION KEY VALUE [SECTION KEY VALUE]...\n"},
    {"unset", "unset [CHANGE-OPTION]... [--if-exists] FILE SECTION KEY [SECTION KEY]...\n"},
    {"merge", "merge [CHANGE-OPTION]... [--keep | --replace] FILE CHANGES\n"},
    {"remove-section", "remove-section [CHANGE-OPTION]... [--if-exists] FILE SECTION...\n"},
    {"rename-section", "rename-section [CHANGE-OPTION]... FILE OLD NEW\n"},
    {"batch", "batch [--schema-for FILE=SCHEMA]... [CHANGE-OPTION]...\n"},
    {"recover", "recover [--journal DIR]\n"},
    {"pending", "pending [--json] [--journal DIR]\n"},
    {"confirm", "confirm [--journal DIR] ID\n"},
    {"rollback", "rollback [--journal DIR] [ID]\n"},
    {"gen-c", "gen-c [--schema-name TEXT] SCHEMA NAME\n"},
};

// The usage of command as a usage error shows it; of every command for "".
std::string usage_of(const std::string &command)
{
    std::string all;
    for (const auto &[name, lines] : usages) {
        if (name == command) {
            return "usage: brelconfig " + lines;
        }
        if ((name != "gen-c" || BRELCONFIG_GENERATOR) && (name != "check" || check_built)) {
            all += (all.empty() ? "usage: brelconfig " : "       brelconfig ") + lines;
        }
    }
    return all + "       brelconfig --help | --version\n";
}

TEST(ToolUsage, WrongArgumentsSayWhatIsWrongThenExitSixtyFour)
{
    // A usage error shows the usage of the command given, and all of them
    // when none is known; --help starts with all of them.
    const auto wrong = [](const std::string &what, const std::string &command = "") -> expected {
        return {"", "brelconfig: " + what + "\n" + usage_of(command), 64};
    };
    const std::string target = scratch_file("usage_target.conf", read_text(example));
    expect_cases({
        {{}, wrong("missing command")},
        {{"frobnicate"}, wrong("unknown command 'frobnicate'")},
        {{"-x"}, wrong("unknown option '-x'")},
        {{"get", example, "wireless"}, wrong("get needs FILE SECTION KEY", "get")},
        {{"get", example, "wireless", "ssid", "extra"}, wrong("unexpected operand 'extra'", "get")},
        {{"get", "-i", example, "wireless", "ssid"}, wrong("unknown option '-i'", "get")},
        {{"get", "--int=1", example, "wireless", "ssid"}, wrong("unknown option '--int=1'", "get")},
        // Options come before the operands.
        {{"get", example, "--int", "wireless", "ssid"}, wrong("unexpected operand 'ssid'", "get")},
        {{"get", "--int", "--float", example, "wireless", "ssid"},
         wrong("--int and --float exclude each other", "get")},
        {{"get", "--bool", "y", "--int", example, "wireless", "ssid"},
         wrong("--bool and --int exclude each other", "get")},
        {{"get", "--int", "--int", example, "wireless", "ssid"}, wrong("'--int' given twice", "get")},
        {{"get", "--strict", "--strict", "--int", example, "a", "b"}, wrong("'--strict' given twice", "get")},
        {{"get", "--default", "1", "--default=2", example, "a", "b"}, wrong("'--default' given twice", "get")},
        {{"get", "--bool"}, wrong("--bool needs TRUE-TEXT", "get")},
        {{"get", "--default"}, wrong("--default needs TEXT", "get")},
        {{"get", "--strict", example, "wireless", "ssid"}, wrong("--strict needs --int or --float", "get")},
        {{"get", "--strict", "--bool", "y", example, "a", "b"}, wrong("--strict needs --int or --float", "get")},
        // A default that the strict reading refuses, found key or not.
        {{"get", "--strict", "--int", "--default", "15OO", values, "v", "int"},
         wrong("--default \"15OO\" is not a 32-bit integer", "get")},
        {{"get", "--strict", "--float", "--default", "1,5", values, "v", "nosuch"},
         wrong("--default \"1,5\" is not a float", "get")},
        {{"show"}, wrong("show needs FILE", "show")},
        {{"show", example, "a", "b"}, wrong("unexpected operand 'b'", "show")},
        {{"show", "--int", example}, wrong("unknown option '--int'", "show")},
        {{"export", example}, wrong("export needs FILE SECTION", "export")},
        {{"export", "--prefix"}, wrong("--prefix needs PREFIX", "export")},
        {{"export", "--prefix", "1x", example, "a"}, wrong("--prefix \"1x\" is not a shell name", "export")},
        {{"export", "--prefix", "a;b", example, "a"}, wrong("--prefix \"a;b\" is not a shell name", "export")},
        {{"export", "--prefix", "a", "--prefix", "b", example, "a"}, wrong("'--prefix' given twice", "export")},
        {{"check"}, wrong("check needs FILE", "check")},
        {{"check", "--warn"}, wrong("check needs FILE", "check")},
        {{"check", "--no-warn=bogus", example}, wrong("--no-warn: no rule 'bogus'", "check")},
        {{"check", "--no-warn"}, wrong("--no-warn needs RULE", "check")},
        {{"check", "--schema"}, wrong("--schema needs SCHEMA", "check")},
        {{"check", "--schema", "a", "--schema=b", example}, wrong("'--schema' given twice", "check")},
        {{"check", "--warn", "--warn", example}, wrong("'--warn' given twice", "check")},
        {{"check", "--strict", "--strict", example}, wrong("'--strict' given twice", "check")},
        {{"check", "--werror", example}, wrong("unknown option '--werror'", "check")},
        {{"check", example, "--warn"}, {"", "brelconfig: --warn: No such file or directory\n", 66},
         expected{"", "brelconfig: --warn: does not load: No such file or directory\n", 66}},
        {{"check", "-", example, "-"}, wrong("'-' given twice: standard input is read once", "check")},
        // Nothing is read, locked or written after a usage error (the
        // changing commands name a copy of the example: a slip that writes
        // must not spoil the file that later tests read).
        {{"set", target, "a", "b"}, wrong("set needs FILE SECTION KEY VALUE", "set")},
        {{"set", target, "a", "b", "c", "d"}, wrong("set takes SECTION KEY VALUE in threes", "set")},
        {{"set", "--report", "--report", target, "a", "b", "c"}, wrong("'--report' given twice", "set")},
        {{"set", "--force", target, "a", "b", "c"}, wrong("unknown option '--force'", "set")},
        {{"set", "-", "a", "b", "c"}, wrong("set cannot change standard input", "set")},
        {{"set", target, "a", "b", "1", "a", "b", "2"}, wrong("key \"b\" in section \"a\" given twice", "set")},
        {{"unset", target, "a"}, wrong("unset needs FILE SECTION KEY", "unset")},
        {{"unset", target, "a", "b", "c"}, wrong("unset takes SECTION KEY in pairs", "unset")},
        {{"unset", "-", "a", "b"}, wrong("unset cannot change standard input", "unset")},
        {{"unset", target, "a", "b", "a", "b"}, wrong("key \"b\" in section \"a\" given twice", "unset")},
        {{"merge", target}, wrong("merge needs FILE CHANGES", "merge")},
        {{"merge", target, "-", "x"}, wrong("unexpected operand 'x'", "merge")},
        {{"merge", "-", example}, wrong("merge cannot change standard input", "merge")},
        {{"merge", "--keep", "--replace", target, "-"}, wrong("--keep and --replace exclude each other", "merge")},
        {{"merge", "--replace", "--replace", target, "-"}, wrong("'--replace' given twice", "merge")},
        {{"set", "--keep", target, "a", "b", "c"}, wrong("unknown option '--keep'", "set")},
        {{"unset", "--changed-sections", "--changed-sections", target, "a", "b"},
         wrong("'--changed-sections' given twice", "unset")},
        {{"sections"}, wrong("sections needs FILE", "sections")},
        {{"sections", example, "a*", "b"}, wrong("unexpected operand 'b'", "sections")},
        {{"sections", "--report", example}, wrong("unknown option '--report'", "sections")},
        {{"keys", example}, wrong("keys needs FILE SECTION", "keys")},
        {{"keys", example, "a", "b"}, wrong("unexpected operand 'b'", "keys")},
        {{"remove-section", target}, wrong("remove-section needs FILE SECTION", "remove-section")},
        {{"remove-section", "-", "a"}, wrong("remove-section cannot change standard input", "remove-section")},
        {{"remove-section", "--replace", target, "a"}, wrong("unknown option '--replace'", "remove-section")},
        {{"rename-section", target, "a"}, wrong("rename-section needs FILE OLD NEW", "rename-section")},
        {{"rename-section", target, "a", "b", "c"}, wrong("unexpected operand 'c'", "rename-section")},
        {{"rename-section", "-", "a", "b"}, wrong("rename-section cannot change standard input", "rename-section")},
        {{"set", "--strict", target, "a", "b", "c"}, wrong("--strict needs --schema", "set")},
        {{"set", "--strict", "--strict", "--schema", "s", target, "a", "b", "c"},
         wrong("'--strict' given twice", "set")},
        {{"unset", "--schema"}, wrong("--schema needs SCHEMA", "unset")},
        {{"merge", "--schema", "a", "--schema=b", target, "-"}, wrong("'--schema' given twice", "merge")},
        {{"export", "--schema", "a", "--schema", "b", example, "a"}, wrong("'--schema' given twice", "export")},
        {{"set", "--confirm-within", "soon", target, "a", "b", "c"},
         wrong("--confirm-within \"soon\" is not a number of seconds", "set")},
        {{"rename-section", "--if-exists", target, "a", "b"}, wrong("unknown option '--if-exists'", "rename-section")},
        {{"batch", "extra"}, wrong("unexpected operand 'extra'", "batch")},
        {{"batch", "--if-exists"}, wrong("unknown option '--if-exists'", "batch")},
        {{"recover", "x"}, wrong("unexpected operand 'x'", "recover")},
        {{"pending", "--report"}, wrong("unknown option '--report'", "pending")},
        {{"confirm"}, wrong("confirm needs ID", "confirm")},
        {{"rollback", "nosuch"}, wrong("'nosuch' is not a change's ID", "rollback")},
        {{"--version"}, {"brelconfig " BRELCONFIG_VERSION "\n", "", 0}},
    });
    EXPECT_EQ(read_text(target), read_text(example));
    const outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage_of(""), 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\nExit status, and the HTTP status that a web backend answers for it:\n"
                            "  0   200  done\n"),
              std::string::npos);
    if (!BRELCONFIG_FULL_HELP) {
        // The device's: the usage, the exit statuses, and where the rest is.
        EXPECT_EQ(help.out.substr(usage_of("").size(), 52), "\nWhat each command and option does: brelconfig(1).\n\n");
        return;
    }
    // Every rule, as --help lists it, is one that --no-warn takes; a build
    // without the line rules lists and takes the schema's alone, and one
    // without check none.
    for (const char *rule : {"key-with-blank", "continuation", "broken-header", "inline-comment",
                             "key-case", "include", "stray-quote", "unknown-section", "unknown-key"}) {
        const bool built = check_built && (line_rules || std::string(rule).starts_with("unknown-"));
        EXPECT_EQ(help.out.find(rule) != std::string::npos, built) << rule;
        if (check_built) {
            EXPECT_EQ(run({"check", "--no-warn=" + std::string(rule), example}).status, built ? 0 : 64)
                << rule;
        }
    }
    for (const char *listed : {"  check FILE", "--warn", "--no-warn=RULE", "brelconfig check -"}) {
        EXPECT_EQ(help.out.find(listed) != std::string::npos, check_built) << listed;
    }
    for (const char *listed : {"get FILE SECTION KEY", "show FILE", "export FILE SECTION", "--strict",
                               "--schema SCHEMA", "sections FILE", "keys FILE SECTION", "set FILE",
                               "unset FILE", "merge FILE CHANGES", "--keep", "--replace",
                               "remove-section FILE SECTION", "rename-section FILE OLD NEW",
                               "--report", "--changed-sections", "--json", "schema SCHEMA", "batch",
                               "--schema-for FILE=SCHEMA", "recover", "confirm ID", "rollback [ID]", "pending",
                               "--confirm-within SECONDS", "--reload COMMAND", "--journal DIR",
                               "Examples:", "Exit status"}) {
        EXPECT_NE(help.out.find(listed), std::string::npos) << listed;
    }
    EXPECT_EQ(help.out.find("  gen-c SCHEMA NAME ") != std::string::npos, bool(BRELCONFIG_GENERATOR));
}

// The device's tool is built without the generator: not a byte of it, so
// gen-c is a command that it does not know.
TEST(ToolGenC, ABuildWithoutTheGeneratorDoesNotKnowIt)
{
    // The macro is a constant of the build, so one of the gen-c tests and the other two take
    // turns: where this one is skipped, those run.
    if (BRELCONFIG_GENERATOR) {
        GTEST_SKIP() << "this build has gen-c";
    }
    // The arguments have the right number and form for gen-c, so nothing but the unknown name can
    // be what is wrong.
    const outcome got = run({"gen-c", "examples/device.schema", "devcfg"});
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err.substr(0, got.err.find('\n')), "brelconfig: unknown command 'gen-c'");
    // The usage printed after the error must not offer the command either.
    EXPECT_EQ(got.err.find("gen-c SCHEMA"), std::string::npos);
    EXPECT_EQ(got.status, 64);
}

// Nor has the device's tool check, which judges files on the build machine:
// an unknown command there, which its usage does not list.
TEST(ToolUsage, ABuildWithoutCheckDoesNotKnowIt)
{
    if (check_built) {
        GTEST_SKIP() << "this build has check";
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"check", example}, {"check", "--json", "--schema", "x", "-"}}) {
        const outcome got = run(args);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "brelconfig: unknown command 'check'\n" + usage_of(""));
        EXPECT_EQ(got.status, 64);
    }
    // (The exit table, the one statement of every build, still names check
    // among the causes of 3.)
    EXPECT_EQ(run({"--help"}).out.find("brelconfig check"), std::string::npos);
}

// A schema whose names make no header that compiles is refused before a
// byte is written: one line with the schema's line, what takes the name
// and what took it first, exit 64.
TEST(ToolGenC, RefusesNamesThatCollideOrThatCCannotHold)
{
    if (!BRELCONFIG_GENERATOR) {
        GTEST_SKIP() << "this build has no gen-c";
    }
    const struct {
        std::string content;
        std::string reason; // after "SCHEMA"
    } cases[] = {
        {"[network]\nlan-mtu = text\nlan_mtu = text\n",
         ":3: key \"lan_mtu\" in section \"network\" makes the C name lan_mtu, as key \"lan-mtu\" in "
         "section \"network\" does (line 2)"},
        {"network = text\n[network]\nmtu = int\n",
         ": section \"network\" makes the C name network, as key \"network\" in section \"\" does (line 1)"},
        {"[s]\nx = int\nhas_x = text\n",
         ":3: key \"has_x\" in section \"s\" makes the C name has_x, as key \"x\" in section \"s\" does "
         "(line 2)"},
        {"[s]\nk = one-of(a-b, a_b)\n",
         ":2: word \"a_b\" of key \"k\" in section \"s\" makes the C name cfg_s_k_a_b, as word \"a-b\" of "
         "key \"k\" in section \"s\" does (line 2)"},
        // Tags of structs and enums share one name space.
        {"[vlan*]\nid = int\n[vlan]\nid = int\n",
         ": section \"vlan\" makes the C name cfg_vlan, as section \"vlan*\" does"},
        {"[net]\nproto = one-of(a)\n[net_proto*]\nx = int\n",
         ": section \"net_proto*\" makes the C name cfg_net_proto, as key \"proto\" in section \"net\" "
         "does (line 2)"},
        {"file_ = text\n", ":1: key \"file_\" in section \"\" makes the C name file_, which the header "
                           "uses itself"},
        {"[load]\nx = int\n", ": section \"load\" makes the C name cfg_load, which the header uses itself"},
        {"[s]\nCFG_H = int\n", ":2: key \"CFG_H\" in section \"s\" makes the C name CFG_H, which the "
                                "header uses itself"},
        {"[s]\nint = int\n", ":2: key \"int\" in section \"s\" makes the C name int, which C or C++ keeps "
                              "for itself"},
        {"[s]\nclass = int\n", ":2: key \"class\" in section \"s\" makes the C name class, which C or C++ "
                                "keeps for itself"},
        {"[s]\nerrno = int\n", ":2: key \"errno\" in section \"s\" makes the C name errno, which C or C++ "
                                "keeps for itself"},
        {"[s]\n__x = int\n", ":2: key \"__x\" in section \"s\" makes the C name __x, which C or C++ keeps "
                              "for itself"},
        {"[s]\n5ghz = int\n", ":2: key \"5ghz\" in section \"s\" makes no C name: 5ghz starts with a digit"},
        {"[5ghz]\nx = int\n", ": section \"5ghz\" makes no C name: 5ghz starts with a digit"},
        {"[*]\nx = int\n", ": section \"*\" makes no C name: it has nothing but '*' and separators"},
        {"[-*_]\nx = int\n", ": section \"-*_\" makes no C name: it has nothing but '*' and separators"},
        {"# nothing\n", ": names no key, which makes no C header"},
        // A pattern's name loses its '*' and the separators beside it.
        {"[vlan_*]\nid = int\n[vlan*]\nid = int\n",
         ": section \"vlan*\" makes the C name cfg_vlan, as section \"vlan_*\" does"},
        {"[*-wan]\nx = int\n[wan]\nx = int\n",
         ": section \"wan\" makes the C name cfg_wan, as section \"*-wan\" does"},
        // Its array and count in struct cfg, its section's name in each element.
        {"vlan_count = int\n[vlan*]\nid = int\n",
         ": section \"vlan*\" makes the C name vlan_count, as key \"vlan_count\" in section \"\" "
         "does (line 1)"},
        {"[vlan*]\nsection_ = int\n", ":2: key \"section_\" in section \"vlan*\" makes the C name "
                                       "section_, which the header uses itself"},
        {"[s]\nsize_t = int\n", ":2: key \"size_t\" in section \"s\" makes the C name size_t, which "
                                 "the header uses itself"},
        // A wrong schema, as every --schema says it.
        {"[n]\nmtu = rnage(1,2)\n", ":2: key \"mtu\": unknown type \"rnage\""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const std::string s = scratch_file("gen_c" + std::to_string(n++) + ".schema", c.content);
        std::string reason = c.reason;
        if (parser == parser_kind::minimal) {
            // No lines: neither the schema's nor the other key's.
            reason = without_lines(reason.substr(0, 1) == ":" ? "x" + reason : reason).substr(1);
            if (const std::size_t at = reason.find(" (line "); at != std::string::npos) {
                reason.erase(at);
            }
            reason = reason.substr(0, 1) == " " ? ":" + reason : reason;
        }
        if (parser == parser_kind::any) {
            continue; // the lines are the parser's
        }
        const outcome got = run({"gen-c", s, "cfg"});
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "brelconfig: " + s + reason + "\n");
        EXPECT_EQ(got.status, 64);
    }
    // Members of two structs are apart, and so are a section's and a
    // pattern's of the same C name.
    const std::string s = scratch_file("gen_c_good.schema", "[s]\nk = text\n[t]\nk = text\n"
                                                            "[t_*_v6]\nk = text\n");
    const outcome written = run({"gen-c", s, "cfg"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.out.rfind("/*\n * cfg.h: typed configuration from " + s + ", written by\n", 0), 0u)
        << written.out;
    EXPECT_NE(written.out.find("struct cfg_t_v6 *t_v6; /* the [t_*_v6] sections"), std::string::npos);
}

// The loader's messages name the schema by its file name, which a daemon's
// log can show, not by the path that the build machine gave gen-c; or as
// --schema-name says.
TEST(ToolGenC, TheLoaderNamesTheSchemaByItsFileNameOrAsTold)
{
    if (!BRELCONFIG_GENERATOR) {
        GTEST_SKIP() << "this build has no gen-c";
    }
    const std::string s = scratch_file("gen_c_named.schema", "[s]\nk = text\n");
    const struct {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{"gen-c", s, "cfg"}, "gen_c_named.schema"},
        {{"gen-c", "--schema-name", "/usr/share/router/\"cfg\".schema", s, "cfg"},
         "/usr/share/router/\\\"cfg\\\".schema"},
        {{"gen-c", "--schema-name=\x1b", s, "cfg"}, "\\\\x1b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const outcome got = run(c.args);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.err, "");
        EXPECT_NE(got.out.find("cfg_sections_, 1, \"" + c.shown + "\"};\n"), std::string::npos)
            << got.out;
    }
}

TEST(ToolGenC, WrongArgumentsSayWhatIsWrongThenExitSixtyFour)
{
    if (!BRELCONFIG_GENERATOR) {
        GTEST_SKIP() << "this build has no gen-c";
    }
    const std::string s = scratch_file("gen_c_args.schema", "[s]\nk = int\n");
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"gen-c", s}, "gen-c needs SCHEMA NAME"},
        {{"gen-c", s, "cfg", "x"}, "unexpected operand 'x'"},
        {{"gen-c", "--out", s, "cfg"}, "unknown option '--out'"},
        {{"gen-c", "--schema-name"}, "--schema-name needs TEXT"},
        {{"gen-c", "--schema-name=a", "--schema-name=b", s, "cfg"}, "'--schema-name' given twice"},
        {{"gen-c", s, "dev-cfg"}, "NAME 'dev-cfg' holds a byte other than A-Z, a-z, 0-9 and _"},
        {{"gen-c", s, "1cfg"}, "NAME '1cfg' starts with a digit"},
        {{"gen-c", s, ""}, "NAME '' is empty"},
        {{"gen-c", s, "_cfg"}, "NAME '_cfg' is a name that C or C++ keeps for itself"},
        {{"gen-c", s, "struct"}, "NAME 'struct' is a name that C or C++ keeps for itself"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const outcome got = run(c.args);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err.substr(0, got.err.find('\n')), "brelconfig: " + c.line);
        EXPECT_NE(got.err.find("\nusage: brelconfig gen-c [--schema-name TEXT] SCHEMA NAME\n"), std::string::npos);
        EXPECT_EQ(got.status, 64);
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
    // A journal folder of this run's own, which its changes never need.
    ::setenv("BRELCONFIG_JOURNAL", (testing::TempDir() + scratch_name + "/journal").c_str(), 1);
    const int status = RUN_ALL_TESTS();
    if (status == 0) {
        std::filesystem::remove_all(testing::TempDir() + scratch_name);
    }
    return status;
}
