// SPDX-License-Identifier: MIT
// --json: each command's document in its documented form, byte for byte,
// and any bytes of a name or value as JSON that a strict parser reads back
// as exactly those bytes.
//
//   tool_json_tests --parser=tree|minimal|any --python=PYTHON [EMULATOR...] TOOL
//
// --parser as for tool_tests. PYTHON runs json/json_check.py, the strict
// reader that judges every document here.
#include "scratch_file.h"
#include "spawn_captured.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The parser that the tool under test was built with, which decides the output expected. With tree
// a document gives line numbers and values lose their quotes and inline comments; with minimal
// they do not. With any the parser is not known, so cases whose output depends on it are left out.
enum class parser_kind { tree, minimal, any };

// main sets this and the next three before RUN_ALL_TESTS, and the tests only read them. The
// initial tree never reaches a test, since main gives up when no known --parser is given.
parser_kind parser = parser_kind::tree;
// The words that start the tool, an emulator with its own words first if there is one. run() puts
// a test's arguments after them.
std::vector<std::string> tool_command;
std::string python;
// One folder for the whole run, its name relative to testing::TempDir(). All the tests share it,
// so each picks file names that no other uses.
std::string scratch_name;
const std::string fixtures = BRELCONFIG_TOOL_FIXTURES;
const std::string examples = BRELCONFIG_EXAMPLES;
const std::string json_check = BRELCONFIG_JSON_CHECK;
// The device's tool is built without check's line rules.
constexpr bool line_rules = BRELCONFIG_LINE_RULES;

// Runs the tool to its end with args and gives back its output, exit status and error text. The
// input is what a command reads where its file is named "-".
outcome run(const std::vector<std::string> &args, const std::string &input = {})
{
    // A copy, so that one run's arguments do not stay in tool_command for the next.
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, input);
}

// Writes content to a file of that name in the run's folder and returns the path for a command
// line. main must have made the folder first.
std::string scratch_file(const std::string &name, const std::string &content)
{
    return write_file(scratch_name + "/" + name, content);
}

// What the strict reader says of text: its texts as hex, one a line (with
// texts), and an empty err when every line is a valid document.
outcome strictly_read(const std::string &text, bool texts = false)
{
    // The script gets the text as its input, not as an argument. Callers look at the status for
    // validity, and with texts also at the output.
    std::vector<std::string> words{python, json_check};
    if (texts) {
        words.push_back("--texts");
    }
    return spawn(words, text);
}

// A document as the three-call parser gives it: it tells no lines.
std::string without_lines(const std::string &document)
{
    // Turns "line":8 into "line":null and leaves a null as it is. The quote before line is part of
    // the pattern, so a "batch_line" member keeps its number.
    return std::regex_replace(document, std::regex("\"line\":[0-9]+"), "\"line\":null");
}

// Each line "HEX\n" of the bytes of each text given.
std::string hex_lines(const std::vector<std::string> &texts)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::string &text : texts) {
        for (const char c : text) {
            // Without the cast, a byte from 0x80 up is negative where char is signed, and the
            // shift would index before the digits. For the byte e9, the two steps give 'e' and
            // '9'.
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 0xf];
        }
        // The line end comes even after an empty text, which gives a blank line, so the lines
        // still match the texts one to one.
        out += '\n';
    }
    return out;
}

// What one run must give. A case that sets no err requires that the tool print nothing on standard
// error, so the cases with status 1 and empty output also prove that the tool is silent there.
struct expected {
    std::string out;
    int status;
    std::string err = {};
};

// One command line and its result. Leaving out minimal says that every parser must give the tree
// result, and such a case runs under --parser=any too. The input comes last, so a case that needs
// it but no minimal writes std::nullopt in between.
struct json_case {
    std::vector<std::string> args;
    expected tree;                        // this tree's parser; every parser unless minimal is given
    std::optional<expected> minimal = {}; // the three-call parser, where it reads or tells otherwise
    std::string input = {};
};

// Each case's output as documented, and valid JSON to the strict reader.
void expect_documents(const std::vector<json_case> &cases)
{
    // The cases run in the order listed, and those that name the same file see what earlier ones
    // wrote to it.
    for (const json_case &c : cases) {
        // With an unknown parser either result could be the right one, so there is nothing to
        // compare.
        if (parser == parser_kind::any && c.minimal) {
            continue;
        }
        // The minimal result counts only when that parser is in use and the case gives one;
        // otherwise the tree result holds.
        const expected &want = parser == parser_kind::minimal && c.minimal ? *c.minimal : c.tree;
        std::string shown;
        for (const std::string &a : c.args) {
            shown += " '" + a + "'";
        }
        // Lives until the end of this pass of the loop, so a failure below shows the command line
        // that caused it, each argument in quotes.
        SCOPED_TRACE("brelconfig" + shown);
        const outcome got = run(c.args, c.input);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.err, want.err);
        // No output is no document, and the strict reader has nothing to judge. That output should
        // be empty was already checked against want.out.
        if (!got.out.empty()) {
            const outcome read = strictly_read(got.out);
            EXPECT_EQ(read.status, 0) << read.err;
        }
    }
}

// Holds the awkward forms in one file: a key before any section, which belongs to the section "",
// an inline comment, a semicolon within quotes, a section that comes back later, and a key with
// neither "=" nor value whose name starts with a digit.
const std::string small = "model = BR-210\n"
                          "[network]\n"
                          "lan_mtu = 1500   ; inline\n"
                          "dns = \"9.9.9.9 ; x\"\n"
                          "[wireless]\n"
                          "ssid = Office\n"
                          "[network]\n"
                          "5ghz\n";

// The second [network] adds to the first: 5ghz is listed after dns under one network entry, before
// wireless. A section or pattern that matches nothing gives status 1 and no document, while show
// of an empty input gives an empty list and status 0.
TEST(ToolJson, EachReadingCommandPrintsItsDocument)
{
    const std::string file = scratch_file("small.conf", small);
    // A path in a folder that exists to a file that does not: only the name without ".not" is
    // written.
    const std::string missing = scratch_file("gone.conf", "") + ".not";
    expect_documents({
        {{"show", "--json", file},
         {R"({"sections":[{"section":"","entries":[{"key":"model","value":"BR-210"}]},)"
          R"({"section":"network","entries":[{"key":"lan_mtu","value":"1500"},)"
          R"({"key":"dns","value":"9.9.9.9 ; x"},{"key":"5ghz","value":""}]},)"
          R"({"section":"wireless","entries":[{"key":"ssid","value":"Office"}]}]})"
          "\n",
          0},
         // Quotes and inline comments are text to the three-call parser.
         expected{R"({"sections":[{"section":"","entries":[{"key":"model","value":"BR-210"}]},)"
                  R"({"section":"network","entries":[{"key":"lan_mtu","value":"1500   ; inline"},)"
                  R"({"key":"dns","value":"\"9.9.9.9 ; x\""},{"key":"5ghz","value":""}]},)"
                  R"({"section":"wireless","entries":[{"key":"ssid","value":"Office"}]}]})"
                  "\n",
                  0}},
        {{"show", "--json", file, "wireless"},
         {R"({"sections":[{"section":"wireless","entries":[{"key":"ssid","value":"Office"}]}]})"
          "\n",
          0}},
        {{"show", "--json", "-"}, {"{\"sections\":[]}\n", 0}, std::nullopt, ""},
        {{"show", "--json", file, "nosuch"}, {"", 1}},
        {{"sections", "--json", file}, {"{\"sections\":[\"\",\"network\",\"wireless\"]}\n", 0}},
        {{"sections", "--json", file, "w*"}, {"{\"sections\":[\"wireless\"]}\n", 0}},
        {{"sections", "--json", file, "v*"}, {"", 1}},
        {{"sections", "--json", missing}, {"", 1}},
        {{"keys", "--json", file, "network"}, {"{\"keys\":[\"lan_mtu\",\"dns\",\"5ghz\"]}\n", 0}},
        {{"keys", "--json", file, "nosuch"}, {"", 1}},
        // JSON needs no shell names: a key that makes none is no fault.
        {{"export", "--json", file, "network"},
         {R"({"section":"network","entries":[{"key":"lan_mtu","value":"1500"},)"
          R"({"key":"dns","value":"9.9.9.9 ; x"},{"key":"5ghz","value":""}]})"
          "\n",
          0},
         expected{R"({"section":"network","entries":[{"key":"lan_mtu","value":"1500   ; inline"},)"
                  R"({"key":"dns","value":"\"9.9.9.9 ; x\""},{"key":"5ghz","value":""}]})"
                  "\n",
                  0}},
        {{"export", "--json", file, "nosuch"}, {"", 1}},
    });
}

// With a schema, export reads each key as get --schema does: numbers and
// booleans of JSON, texts for every other type, and the schema's defaults,
// marked, for the keys that the file lacks.
TEST(ToolJson, ExportWithASchemaIsTypedWithItsDefaults)
{
    // A key for each way a value is written. 0022, +7 and 007 become the numbers 22, 7 and 7, and
    // 1e1 becomes 10. JSON has no number for -inf, so it stays a text, as does 080 under an or
    // type. The last key, unset, has no default and must not appear at all.
    const std::string schema = scratch_file("typed.schema", "[s]\nport = port\nmtu = range(576,9000) default 1500\n"
                                                            "signed = int\ncount = uint\nflag = bool\nreal = float\n"
                                                            "huge = float\nword = one-of(a,b) default b\n"
                                                            "either = or(port,one-of(auto))\nname = text\n"
                                                            "unset = text\n");
    // Leaves out mtu, word and unset. The first two come back from the schema with "default":true,
    // in the schema's order among the keys that the file holds. The name ends in a byte that is
    // not UTF-8, so a typed export needs the hex form as well.
    const std::string file = scratch_file("typed.conf", "[s]\nport = 0022\nsigned = +7\ncount = 007\n"
                                                        "flag = on\nreal = 1e1\nhuge = -inf\n"
                                                        "either = 080\nname = caf\xe9\n");
    expect_documents({
        {{"export", "--json", "--schema", schema, file, "s"},
         {R"({"section":"s","entries":[{"key":"port","value":22,"default":false},)"
          R"({"key":"mtu","value":1500,"default":true},{"key":"signed","value":7,"default":false},)"
          R"({"key":"count","value":7,"default":false},{"key":"flag","value":true,"default":false},)"
          R"({"key":"real","value":10,"default":false},{"key":"huge","value":"-inf","default":false},)"
          R"({"key":"word","value":"b","default":true},{"key":"either","value":"080","default":false},)"
          R"({"key":"name","value":{"hex":"636166e9"},"default":false}]})"
          "\n",
          0}},
        // Before the first boot's save, the defaults alone.
        {{"export", "--json", "--schema", schema, file + ".not", "s"},
         {R"({"section":"s","entries":[{"key":"mtu","value":1500,"default":true},)"
          R"({"key":"word","value":"b","default":true}]})"
          "\n",
          0}},
    });
}

// Each refusal is status 64 with nothing on standard output, so a caller that reads JSON never
// gets half a document.
TEST(ToolJson, OptionsThatJsonMakesMeaninglessAreRefused)
{
    const std::string file = scratch_file("options.conf", small);
    // Each row needs at least three words, since the trace below reads args[0] to args[2].
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"export", "--json", "--prefix", "p_", file, "network"},
             {"set", "--json", "--report", file, "network", "k", "v"},
             {"merge", "--changed-sections", "--json", file, file},
             {"show", "--json", "--json", file}}) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const outcome got = run(args);
        EXPECT_EQ(got.status, 64);
        EXPECT_EQ(got.out, "");
        // Only the option's name is required in the message; the rest of the wording is free to
        // change.
        EXPECT_NE(got.err.find("--json"), std::string::npos) << got.err;
    }
    // The set and merge rows name this file, so equal content shows that they were refused before
    // anything was written.
    EXPECT_EQ(read_text(file), small);
}

// Names and values hold any bytes but NUL and a line end: each reads back
// from the JSON as those bytes, a text that is not UTF-8 as {"hex":...}.
TEST(ToolJson, AnyBytesOfANameOrValueReadBackAsThemselves)
{
    // The field why names the case when it fails, value is put into the file as raw bytes, and
    // json is the exact text expected for it, with its own quotes or braces.
    struct text_case {
        const char *why;
        std::string value;
        std::string json; // as written, between "value": and the object's end
    };
    // The rows sit on both sides of each limit. U+0085 and U+00A0 both start with the byte c2, and
    // only the first is escaped, so the second byte decides; the last row has c2 with no byte
    // after it. One bad byte turns the whole value into hex, the ASCII before it included: ab and
    // a cut character give 6162e282.
    const std::vector<text_case> cases = {
        {"ASCII", "plain text", R"("plain text")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"tab and escape", "a\tb\x1b[0m", R"("a\u0009b\u001b[0m")"},
        {"DEL", "a\x7f", R"("a\u007f")"},
        {"a C1 control, and NBSP after it", "a\xc2\x85\xc2\xa0", "\"a\\u0085\xc2\xa0\""},
        {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"a line separator", "\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
        {"Latin-1", "caf\xe9", R"({"hex":"636166e9"})"},
        {"a lone continuation byte", "\x80", R"({"hex":"80"})"},
        {"an overlong slash", "\xc0\xaf", R"({"hex":"c0af"})"},
        {"a surrogate", "\xed\xa0\x80", R"({"hex":"eda080"})"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"({"hex":"f4908080"})"},
        {"a character cut short", "ab\xe2\x82", R"({"hex":"6162e282"})"},
        {"a C1 lead byte at the end", "a\xc2", R"({"hex":"61c2"})"},
    };
    // The three-call parser keeps quotes: every value unquoted.
    std::string file_text = "[s\x01\xff]\n";
    // Kept in the order of the document: the section's name, then each key followed by its value.
    // The strict reader's lines are compared as one text, so a change of order here fails the
    // test.
    std::vector<std::string> texts{"s\x01\xff"};
    std::string entries;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        file_text += key + " = " + cases[i].value + "\n";
        texts.push_back(key);
        texts.push_back(cases[i].value);
        // A comma goes before each entry but the first. The keys k0, k1 and so on need no escape,
        // so they are written as they are.
        entries += std::string(i != 0 ? "," : "") + "{\"key\":\"" + key + "\",\"value\":" + cases[i].json + "}";
    }
    const std::string file = scratch_file("texts.conf", file_text);
    const outcome got = run({"show", "--json", file});
    ASSERT_EQ(got.status, 0) << got.err;
    // The section's name has the byte ff, so it takes the hex form too: s, 01 and ff give 7301ff.
    const std::string want = "{\"sections\":[{\"section\":{\"hex\":\"7301ff\"},\"entries\":[" + entries + "]}]}\n";
    // This checks how the texts are written, and the strict reader below checks what they mean. An
    // escape that is valid JSON but stands for other bytes passes the reader's status and fails on
    // its texts.
    EXPECT_EQ(got.out, want);
    const outcome read = strictly_read(got.out, true);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, hex_lines(texts));
    // Runs only when the whole document was wrong, to name the cases at fault. The quote after the
    // number keeps k1 from being found in k10.
    for (std::size_t i = 0; i < cases.size() && got.out != want; ++i) {
        EXPECT_NE(got.out.find("\"k" + std::to_string(i) + "\",\"value\":" + cases[i].json), std::string::npos)
            << cases[i].why;
    }
}

TEST(ToolJson, CheckGivesEachFindingAsAnObject)
{
    // A build without the command has nothing to test here, so the test is skipped and not failed.
    if (!BRELCONFIG_CHECK_COMMAND) {
        GTEST_SKIP() << "this build has no check";
    }
    const std::string mistakes = examples + "/mistakes.conf";
    const std::string broken = examples + "/broken.conf";
    const std::string schema = examples + "/device.schema";
    // Builds one finding. The line, section, key and rule go in as JSON, so a caller passes null
    // or a text with its quotes. The file and severity get their quotes here, and message must
    // already be escaped, which is why the messages are raw strings with \" in them.
    const auto finding = [](const std::string &file, const char *line, const char *section,
                            const char *key, const char *rule, const char *severity,
                            const std::string &message) {
        return std::string("{\"file\":\"") + file + "\",\"line\":" + line + ",\"section\":" + section +
               ",\"key\":" + key + ",\"rule\":" + rule + ",\"severity\":\"" + severity +
               "\",\"message\":\"" + message + "\"}";
    };
    // The value in the file is 15 and two letters O, not zeros, so it is no integer at all rather
    // than one out of range.
    const std::string mtu_message =
        R"(key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000)";
    const std::string netmask_message = R"(section \"network\": required key \"lan_netmask\" is missing)";
    // A key that the schema does not name, where it names the section, is a
    // finding whenever it judges.
    const std::string mistakes_found =
        "{\"findings\":[" +
        finding(mistakes, "8", "\"network\"", "\"lan_netmask 255.255.255.0\"", "\"unknown-key\"", "warning",
                R"(key \"lan_netmask 255.255.255.0\" in section \"network\" is not in the schema)") +
        "," +
        finding(mistakes, "9", "\"network\"", "\"lan_mtu\"", "\"type\"", "error", mtu_message) + "," +
        finding(mistakes, "5", "\"network\"", "\"lan_netmask\"", "\"required\"", "error",
                netmask_message) +
        "," +
        finding(mistakes, "15", "\"wireless\"", "\"channel\"", "\"type\"", "error",
                R"(key \"channel\" in section \"wireless\": \"13\" is not one of auto, 1, 6, 11, 36, 40, 44, 48)") +
        "," +
        finding(mistakes, "17", "\"vlan20\"", "\"ports\"", "\"required\"", "error",
                R"(section \"vlan20\": required key \"ports\" is missing)") +
        "]}\n";
    expect_documents({
        {{"check", "--json", "--schema", schema, mistakes},
         {mistakes_found, 3},
         // The three-call parser tells no lines.
         expected{without_lines(mistakes_found), 3}},
        // Warnings, of their rule, line and key, the line's section.
        {{"check", "--json", "--warn", "-"},
         {!line_rules ? "{\"findings\":[]}\n"
                      : "{\"findings\":[" +
                            finding("-", "2", "\"n\"", "\"lan_mtu 1500\"", "\"key-with-blank\"", "warning",
                                    R"(key \"lan_mtu 1500\" has no value (did you mean \"lan_mtu = 1500\"?))") +
                            "," +
                            finding("-", "3", "\"n\"", "\"ssid\"", "\"stray-quote\"", "warning",
                                    R"(value of \"ssid\" reads as \"'Home\", the quote mark included)") +
                            "]}\n",
          0},
         std::nullopt, "[n]\nlan_mtu 1500\nssid = 'Home\n"},
        // A file that does not load, one that does not exist, and one that
        // passes: its findings or none, exit 2 for all.
        {{"check", "--json", broken, "/nonexistent/x.conf", examples + "/device.conf"},
         {"{\"findings\":[" +
              finding(broken, "11", "null", "null", "null", "error",
                      R"(key \"channel\" repeats in section \"wireless\" (first on line 5))") +
              "," + finding("/nonexistent/x.conf", "null", "null", "null", "null", "error", "No such file or directory") +
              "]}\n",
          2},
         expected{"{\"findings\":[" +
                      finding(broken, "null", "null", "null", "null", "error",
                              R"(key \"channel\" repeats in section \"wireless\")") +
                      "," +
                      finding("/nonexistent/x.conf", "null", "null", "null", "null", "error",
                              "does not load: No such file or directory") +
                      "]}\n",
                  2}},
        {{"check", "--json", examples + "/device.conf"}, {"{\"findings\":[]}\n", 0}},
    });
}

TEST(ToolJson, SchemaIsDataForAForm)
{
    const std::string schema = fixtures + "/json.schema";
    expect_documents({
        {{"schema", "--json", schema},
         {R"({"sections":[)"
          R"({"section":"","pattern":false,"description":null,"keys":[)"
          R"({"key":"model","type":{"kind":"text","min":1,"max":32},"accepts":"a text of 1..32 bytes",)"
          R"("required":true,"default":null,"description":null}]},)"
          R"({"section":"network","pattern":false,"description":null,"keys":[)"
          R"({"key":"lan_mtu","type":{"kind":"range","min":576,"max":9000},"accepts":"an integer in 576..9000",)"
          R"("required":false,"default":"1500","description":"The largest packet on the LAN,\u000a  in bytes."},)"
          R"({"key":"mode","type":{"kind":"one-of","words":["dhcp","static"]},"accepts":"one of dhcp, static",)"
          R"("required":false,"default":"dhcp","description":null},)"
          R"({"key":"dns","type":{"kind":"or","types":[{"kind":"ip"},{"kind":"one-of","words":["auto"]}]},)"
          R"("accepts":"an IP address or one of auto","required":false,"default":"auto","description":null}]},)"
          R"({"section":"vlan*","pattern":true,"description":"","keys":[)"
          R"({"key":"id","type":{"kind":"range","min":1,"max":4094},"accepts":"an integer in 1..4094",)"
          R"("required":true,"default":null,"description":null}]}]})"
          "\n",
          0}},
        // Without --json, whether it loads.
        {{"schema", schema}, {"", 0}},
    });
    // A wrong schema says why on standard error, as every --schema does.
    const std::string wrong = scratch_file("wrong.schema", "[a]\nk = range(9,1)\n");
    // Not among the cases above, because those compare standard error in full and this one looks
    // for a part of it.
    const outcome got = run({"schema", "--json", wrong});
    EXPECT_EQ(got.status, 64);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("MIN is above MAX"), std::string::npos) << got.err;
}

// A refused change is its findings, the file untouched; a change made or
// not made says so, with the sections that changed.
TEST(ToolJson, ChangesAnswerWithWhatChangedOrWhatWasRefused)
{
    const std::string schema = examples + "/device.schema";
    // The value 1500 matters further down: setting it again must count as no change, and setting
    // 1400 must count as one.
    const std::string base = "[network]\nlan_mtu = 1500\nhostname = box\nlan_address = 10.0.0.1\n"
                             "lan_netmask = 255.0.0.0\n";
    const std::string file = scratch_file("change.conf", base);
    const auto refused = [&](const std::string &findings) {
        return "{\"findings\":[" + findings + "]}\n";
    };
    // The changes come from standard input, so the file is "-" and the lines are those of the
    // changes, not of the file merged into. Both faults are listed, so the judging does not stop
    // at the first. An unknown key is an error here, where check gives it as a warning.
    const std::string merge_refused =
        refused(R"({"file":"-","line":2,"section":"network","key":"lan_mtu","rule":"type",)"
                R"("severity":"error","message":"key \"lan_mtu\" in section \"network\": \"0\" is not )"
                R"(an integer in 576..9000"},)"
                R"({"file":"-","line":3,"section":"network","key":"lan_mtuu","rule":"unknown-key",)"
                R"("severity":"error","message":"key \"lan_mtuu\" in section \"network\" is not in the schema"})");
    // Changes given as arguments have no line, so line is null. The value 14, line feed, 00 is
    // refused without any schema, since it would break the line in two. Renaming a section to its
    // own name is refused as a name that exists.
    expect_documents({
        {{"set", "--json", "--schema", schema, file, "network", "lan_mtu", "15OO"},
         {refused(R"({"file":")" + file + R"(","line":null,"section":"network","key":"lan_mtu",)"
                  R"("rule":"type","severity":"error","message":"key \"lan_mtu\" in section \"network\": )"
                  R"(\"15OO\" is not an integer in 576..9000"})"),
          3}},
        {{"set", "--json", file, "network", "lan_mtu", "14\n00"},
         {refused(R"({"file":")" + file + R"(","line":null,"section":"network","key":"lan_mtu",)"
                  R"("rule":"syntax","severity":"error","message":"value of key \"lan_mtu\" in section )"
                  R"(\"network\" cannot be written in the file syntax: it holds a line feed"})"),
          3}},
        {{"rename-section", "--json", file, "network", "network"},
         {refused(R"({"file":")" + file + R"(","line":null,"section":"network","key":null,)"
                  R"("rule":"exists","severity":"error","message":"section \"network\" exists"})"),
          3}},
        // A file of changes names each refused one by its line.
        {{"merge", "--json", "--schema", schema, file, "-"},
         {merge_refused, 3},
         expected{without_lines(merge_refused), 3},
         "[network]\nlan_mtu = 0\nlan_mtuu = 1400\n"},
    });
    // One look after all the cases is enough: had any of them written, the file would no longer
    // equal base.
    EXPECT_EQ(read_text(file), base);
    // These two cases build on each other in the same file. The sections are listed in the order
    // the arguments name them, wireless before network, although wireless is new to the file.
    // Where the parser refuses the quoted value, the lan_mtu change of the same command is not
    // made either.
    expect_documents({
        {{"set", "--json", "--schema", schema, file, "network", "lan_mtu", "1500"},
         {"{\"changed\":false,\"sections\":[]}\n", 0}},
        {{"set", "--json", file, "wireless", "ssid", "a \"quoted\" ;#", "network", "lan_mtu", "1400"},
         {"{\"changed\":true,\"sections\":[\"wireless\",\"network\"]}\n", 0},
         // Which reads the quotes that the value needs as text.
         expected{refused(R"({"file":")" + file + R"(","line":null,"section":null,"key":null,)"
                          R"("rule":"parser","severity":"error","message":"the parser in use would not )"
                          R"(read the change as intended: nothing written"})"),
                  3}},
    });
    // Only here is the value sure to be in the file: the minimal parser refused the change, and
    // with any the case did not run. The quotes and ";#" must come back as they were given.
    if (parser == parser_kind::tree) {
        EXPECT_EQ(run({"get", file, "wireless", "ssid"}).out, "a \"quoted\" ;#\n");
    }
}

// A change that awaits confirmation answers with its ID first, which a
// page confirms with; batch answers for each file, and what it refuses as
// findings that name their line; pending lists the changes, and an empty
// list when none awaits (exit 1).
TEST(ToolJson, ChangesToConfirmAnswerWithTheirId)
{
    // The folder named here has not been made by the test, so the first pending also shows that a
    // journal not yet there counts as an empty one.
    const std::string journal = scratch_file("journal.keep", "") + ".d";
    const std::string a = scratch_file("a.conf", "[s]\nk = 1\n");
    const std::string b = scratch_file("b.conf", "[t]\nk = 1\n");
    const std::string c = scratch_file("c.conf", "[u]\nk = 1\n");
    const std::string schema = scratch_file("confirm.schema", "[u]\nk = range(1,9)\n");
    const std::vector<std::string> in_journal{"--journal", journal};
    // Puts --journal and its folder right after the command's name, so {"pending", "--json"}
    // becomes pending --journal DIR --json. It works on its own copy, and args must hold at least
    // the command.
    const auto with = [&in_journal](std::vector<std::string> args) {
        args.insert(args.begin() + 1, in_journal.begin(), in_journal.end());
        return args;
    };
    // In the batch only its second line is wrong: 10 is above the 9 that the schema for c allows.
    // The finding has a null line and gives the place as batch_line 2.
    expect_documents({
        {with({"pending", "--json"}), {"{\"changes\":[]}\n", 1}},
        {with({"batch", "--json", "--schema-for", c + "=" + schema}),
         {"{\"findings\":[{\"file\":\"" + c + "\",\"line\":null,\"batch_line\":2,\"section\":\"u\",\"key\":\"k\","
          "\"rule\":\"type\",\"severity\":\"error\",\"message\":\"key \\\"k\\\" in section \\\"u\\\": "
          "\\\"10\\\" is not an integer in 1..9\"}]}\n",
          3},
         std::nullopt, "set " + b + " t k 2\nset " + c + " u k 10\n"},
    });
    // The first line of that batch was good by itself, yet b is as it was: one refused line holds
    // back the whole batch.
    EXPECT_EQ(read_text(b), "[t]\nk = 1\n");

    // Each ID is the tool's: sixteen hexadecimal digits, one per change.
    const std::regex id_member("\"id\":\"([0-9a-f]{16})\",");
    // Takes the ID from an answer. Without a match it records a failure and returns an empty text,
    // so the test goes on and the comparison with the output fails as well.
    const auto id_of = [&id_member](const outcome &got) {
        std::smatch found;
        EXPECT_TRUE(std::regex_search(got.out, found, id_member)) << got.out;
        return found.empty() ? std::string() : found[1].str();
    };
    // The ID cannot be known beforehand, so it is read from the output and put into the text
    // expected; everything else is still compared byte for byte.
    const outcome one = run(with({"set", "--json", "--confirm-within", "3600", a, "s", "k", "2"}));
    const std::string one_id = id_of(one);
    EXPECT_EQ(one.out, "{\"id\":\"" + one_id + "\",\"changed\":true,\"sections\":[\"s\"]}\n");
    EXPECT_EQ(one.status, 0) << one.err;
    // Four changes to two files, in the order c, b, b, c. The answer has one entry for each file,
    // c first, and b lists both its sections, t and v.
    const outcome many = run(with({"batch", "--json", "--confirm-within", "3600"}),
                             "set " + c + " u k 2\n# c then b: each file as its first line names it\n"
                             "set " + b + " t k 2\nset " + b + " v k 1\nset " + c + " u k 2\n");
    const std::string many_id = id_of(many);
    EXPECT_EQ(many.out, "{\"id\":\"" + many_id + "\",\"files\":[{\"file\":\"" + c +
                            "\",\"changed\":true,\"sections\":[\"u\"]},{\"file\":\"" + b +
                            "\",\"changed\":true,\"sections\":[\"t\",\"v\"]}]}\n");
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_NE(one_id, many_id);
    // These runs did not go through expect_documents, so the strict reader has to be asked here.
    for (const outcome *got : {&one, &many}) {
        EXPECT_EQ(strictly_read(got->out).status, 0) << got->out;
    }

    // In the journal folder's order, each with the seconds left of its hour.
    const outcome pending = run(with({"pending", "--json"}));
    EXPECT_EQ(pending.status, 0) << pending.err;
    EXPECT_EQ(strictly_read(pending.out).status, 0) << pending.out;
    // The seconds left depend on how long the test has taken. Each must be from 1 to 3600, and is
    // then replaced by S so that the rest can be compared as text.
    const std::regex seconds("\"seconds\":([0-9]+),");
    for (std::sregex_iterator at(pending.out.begin(), pending.out.end(), seconds), end; at != end; ++at) {
        const long left = std::stol((*at)[1].str());
        EXPECT_TRUE(left > 0 && left <= 3600) << pending.out;
    }
    const std::string listed = std::regex_replace(pending.out, seconds, "\"seconds\":S,");
    const std::string first = "{\"id\":\"" + one_id + "\",\"seconds\":S,\"files\":[\"" + a + "\"]}";
    // The files are listed as b, c here, although the batch answered with c first.
    const std::string second = "{\"id\":\"" + many_id + "\",\"seconds\":S,\"files\":[\"" + b + "\",\"" + c + "\"]}";
    // The tool does not promise which change is listed first, so both orders pass.
    EXPECT_TRUE(listed == "{\"changes\":[" + first + "," + second + "]}\n" ||
                listed == "{\"changes\":[" + second + "," + first + "]}\n")
        << pending.out;

    // A change that makes nothing new awaits nothing: no ID.
    expect_documents({
        {with({"set", "--json", "--confirm-within", "3600", scratch_file("d.conf", "[w]\nk = 1\n"), "w", "k", "1"}),
         {"{\"changed\":false,\"sections\":[]}\n", 0}},
    });
    // Without an ID, rollback takes back every change that waits: two were listed before it, and
    // none after. The file a has its old value again.
    EXPECT_EQ(run(with({"rollback"})).status, 0);
    expect_documents({{with({"pending", "--json"}), {"{\"changes\":[]}\n", 1}}});
    EXPECT_EQ(read_text(a), "[s]\nk = 1\n");
}

} // namespace

// Reads the command line, makes the folder, runs the tests and returns their status, or 2 with a
// usage line when the parser, PYTHON or the tool is missing.
int main(int argc, char **argv)
{
    // Must come first: it takes GoogleTest's own options out of argv, so that --parser is then the
    // first argument left.
    testing::InitGoogleTest(&argc, argv);
    int at = 1;
    const std::string kind = argc > at ? argv[at++] : "";
    if (kind == "--parser=tree" || kind == "--parser=minimal" || kind == "--parser=any") {
        parser = kind == "--parser=tree"      ? parser_kind::tree
                 : kind == "--parser=minimal" ? parser_kind::minimal
                                              : parser_kind::any;
        // The 9 is the length of "--python=", and what follows it is the path. Without this option
        // python stays empty and the usage line is printed.
        if (at < argc && std::strncmp(argv[at], "--python=", 9) == 0) {
            python = argv[at++] + 9;
        }
        // All that is left, the emulator included. With nothing left the list is empty, which the
        // check below catches, as it does after an unknown --parser.
        tool_command.assign(argv + at, argv + argc);
        // For example tool_json_tests_tree.1234, from the word after "=" and the process ID, so
        // that runs side by side do not share a folder.
        scratch_name = "tool_json_tests_" + kind.substr(kind.find('=') + 1) + "." +
                       std::to_string(::getpid());
        std::filesystem::create_directories(testing::TempDir() + scratch_name);
    }
    if (tool_command.empty() || python.empty()) {
        std::fprintf(stderr, "usage: tool_json_tests --parser=tree|minimal|any --python=PYTHON "
                             "[EMULATOR...] TOOL\n");
        return 2;
    }
    // A write to a pipe whose reader has already exited then fails with an error instead of ending
    // the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = RUN_ALL_TESTS();
    // After a failure the folder stays, with the files that the failed commands worked on.
    if (status == 0) {
        std::filesystem::remove_all(testing::TempDir() + scratch_name);
    }
    return status;
}
