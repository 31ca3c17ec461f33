// SPDX-License-Identifier: MIT
// set, unset and merge: what the file keeps, which values and names are
// written and which refused, what never changes a file, and (natively, with
// strace) that a writer killed or failed at any system call leaves the old
// file or the new one, and that writers at once lose nothing.
//
//   tool_change_tests --parser=tree|minimal|any [--strace=PATH] [EMULATOR...] TOOL
//
// --parser as for tool_tests: with the three-call parser, which reads
// quotes and inline comments as text, a change it would read otherwise must
// be refused with the file unchanged.
#include "datatype_cases.h"
#include "finding_lines.h"
#include "scratch_file.h"
#include "spawn_captured.h"
#include "strace_sweep.h"
#include "traced_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class parser_kind { tree, minimal, any };

parser_kind parser = parser_kind::tree;
std::vector<std::string> tool_command;
std::string strace;
std::string scratch_name; // this run's folder under TempDir

outcome run(const std::vector<std::string> &args, const std::string &input = {})
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, input);
}

// A folder of the test's own, made empty.
std::string folder(const std::string &name)
{
    const fs::path dir = fs::path(testing::TempDir()) / scratch_name / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string put(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// The names in a folder, sorted: what a writer left behind.
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using names = std::vector<std::string>;

struct expected {
    std::string file; // the whole file after the command
    int status = 0;
    std::string err = {};
};

// A fixture with what users write: comments, an inline comment, a repeated
// section stretch, odd blanks, a key without '=', an empty value, a quoted
// value and no line end on the last line.
const std::string device = "# router\n"
                           "model = BR-210\n"
                           "\n"
                           "[network]   ; main\n"
                           "  lan_mtu\t=\t1500   # bytes\n"
                           "wan = dhcp\n"
                           "\n"
                           "[wireless]\n"
                           "ssid = \"Living Room\"  # quoted\n"
                           "\n"
                           "[network]\n"
                           "dns=1.1.1.1\n"
                           "flag\n"
                           "empty =\n"
                           "last = x";
const std::string windows = "\xEF\xBB\xBF# bom\r\na = 1\r\n[s]\r\nk = v\r\n";

// text with from replaced by to, once.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? "(no " + from + ")" : text.replace(at, from.size(), to);
}

std::string device_with(const std::string &from, const std::string &to)
{
    return replaced(device, from, to);
}

TEST(ToolChange, KeepsEveryByteThatTheChangeDoesNotTouch)
{
    const std::string refused = "brelconfig: FILE: the parser in use would not read the change as intended: nothing written\n";
    const struct {
        const char *name;
        std::string before;
        std::vector<std::string> args; // after the command and FILE
        expected tree;
        std::optional<expected> minimal = {}; // where the three-call parser reads otherwise
    } cases[] = {
        // Only the value's text changes: indentation, blanks and comment stay.
        {"value in place", device, {"set", "network", "lan_mtu", "1400"},
         {device_with("1500   # bytes", "1400   # bytes")},
         expected{device, 3, refused}}, // its value is "1500   # bytes"
        {"second stretch", device, {"set", "network", "dns", "8.8.8.8"},
         {device_with("dns=1.1.1.1", "dns=8.8.8.8")}},
        {"key without =", device, {"set", "network", "flag", "on"}, {device_with("flag\n", "flag = on\n")}},
        {"empty value", device, {"set", "network", "empty", "v"}, {device_with("empty =\n", "empty = v\n")}},
        // A quoted value stays quoted, where the parser in use reads the
        // quotes as quotes.
        {"quoted value", device, {"set", "wireless", "ssid", "Kitchen"},
         {device_with("\"Living Room\"  #", "\"Kitchen\"  #")}, expected{device, 3, refused}},
        {"quoted, a blank inside", "[w]\nssid = \"My Net\"\n", {"set", "w", "ssid", "Living Room"},
         {"[w]\nssid = \"Living Room\"\n"},
         expected{"[w]\nssid = Living Room\n"}}, // its quotes are text: not kept
        {"still quoted", device, {"set", "wireless", "ssid", " two"},
         {device_with("\"Living Room\"  #", "\" two\"  #")}, expected{device, 3, refused}},
        // New keys: after the last entry of the section's last stretch.
        {"new key, last line", device, {"set", "network", "mtu6", "1280"},
         {device + "\nmtu6 = 1280\n"}},
        {"new key", device, {"set", "wireless", "channel", "6"},
         {device_with("# quoted\n", "# quoted\nchannel = 6\n")}},
        // The last stretch holds no entry yet: under its header, not after
        // the entries of an earlier one.
        {"new key, last stretch empty", "[a]\nx = 1\n[b]\ny = 2\n[a]\n# later\n", {"set", "a", "z", "3"},
         {"[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\n# later\n"}},
        {"new key before any header", device, {"set", "", "serial", "42"},
         {device_with("BR-210\n", "BR-210\nserial = 42\n")}},
        // Indented as the section's keys are, by the entry it follows.
        {"new keys indented", "[s]\n\tk = 1\n  [t]\n  x = 1\n", {"set", "s", "j", "2", "t", "y", "3"},
         {"[s]\n\tk = 1\n\tj = 2\n  [t]\n  x = 1\n  y = 3\n"}},
        {"new section", device, {"set", "vpn", "on", "yes", "vpn", "peer", "a"},
         {device + "\n\n[vpn]\non = yes\npeer = a\n"}},
        {"two new sections", device, {"set", "vpn", "on", "yes", "lan", "x", "1", "vpn", "peer", "a"},
         {device + "\n\n[vpn]\non = yes\npeer = a\n\n[lan]\nx = 1\n"}},
        {"two new sections after a blank line", "k = v\n\n", {"set", "s", "k", "v", "t", "j", "w"},
         {"k = v\n\n[s]\nk = v\n\n[t]\nj = w\n"}},
        // The same key in two sections is two changes.
        {"one key in two sections", "[a]\nk = 1\n[b]\nk = 2\n", {"set", "a", "k", "3", "b", "k", "4"},
         {"[a]\nk = 3\n[b]\nk = 4\n"}},
        // The new value is a prefix of the old: a change all the same.
        {"shorter value", "[s]\nmtu = 1500\n", {"set", "s", "mtu", "15"}, {"[s]\nmtu = 15\n"}},
        {"value emptied", "[s]\nmtu = 1500\n", {"set", "s", "mtu", ""}, {"[s]\nmtu = \n"}},
        // A comment mark right after a closing quote would join a plain value.
        {"mark after a quote", "[s]\nk = \"a\";c\nj = \"a\"#c\ne = \"\";\n",
         {"set", "s", "k", "b", "s", "j", "x", "s", "e", "y"}, {"[s]\nk = \"b\";c\nj = \"x\"#c\ne = \"y\";\n"},
         expected{"[s]\nk = \"a\";c\nj = \"a\"#c\ne = \"\";\n", 3, refused}},
        // ... and one right after an empty value, a plain new one.
        {"mark after an empty value", "[s]\nk = ;c\nj = #c\ne = ;\n",
         {"set", "s", "k", "b", "s", "j", "x", "s", "e", "y"}, {"[s]\nk = b ;c\nj = x #c\ne = y ;\n"},
         expected{"[s]\nk = ;c\nj = #c\ne = ;\n", 3, refused}},
        {"several at once", device,
         {"set", "network", "wan", "pppoe", "wireless", "channel", "6", "vpn", "on", "1"},
         {replaced(device_with("wan = dhcp", "wan = pppoe"), "# quoted\n", "# quoted\nchannel = 6\n") +
          "\n\n[vpn]\non = 1\n"}},
        // Removal drops the line and nothing else.
        {"unset", device, {"unset", "network", "wan"}, {device_with("wan = dhcp\n", "")}},
        {"unset the last line", device, {"unset", "network", "last"}, {device_with("last = x", "")}},
        {"unset two", device, {"unset", "network", "dns", "", "model"},
         {replaced(device_with("dns=1.1.1.1\n", ""), "model = BR-210\n", "")}},
        {"unset keeps the header", "[a]\nk = 1\n[b]\n", {"unset", "a", "k"}, {"[a]\n[b]\n"}},
        // A byte-order mark and CR LF line ends, which new lines take too.
        {"CR LF", windows, {"set", "s", "k", "w", "s", "n", "1", "t", "x", "1"},
         {"\xEF\xBB\xBF# bom\r\na = 1\r\n[s]\r\nk = w\r\nn = 1\r\n\r\n[t]\r\nx = 1\r\n"}},
        {"first in the file", "[s]\nk = v\n", {"set", "", "top", "1"}, {"top = 1\n[s]\nk = v\n"}},
        {"first after the byte-order mark", "\xEF\xBB\xBF[s]\r\nk = v\r\n", {"set", "", "top", "1"},
         {"\xEF\xBB\xBFtop = 1\r\n[s]\r\nk = v\r\n"},
         expected{"\xEF\xBB\xBF[s]\r\nk = v\r\n", 3, refused}}, // it reads the mark as part of a key
        {"empty file", "", {"set", "s", "k", "v"}, {"[s]\nk = v\n"}},
        {"after a blank line", "k = v\n\n", {"set", "s", "k", "v"}, {"k = v\n\n[s]\nk = v\n"}},
        {"after a line of blanks", "k = v\n \t\n", {"set", "s", "k", "v"}, {"k = v\n \t\n[s]\nk = v\n"}},
        // A last line that ends in a lone CR: the CR becomes a line end, as
        // a CR LF in any file, before what follows.
        {"lone CR last", "a = 1\nk = v\r", {"set", "", "n", "1"}, {"a = 1\nk = v\r\nn = 1\n"}},
        {"lone CR last, CR LF file", "a = 1\r\nk = v\r", {"set", "", "n", "1"},
         {"a = 1\r\nk = v\r\nn = 1\r\n"}},
        {"lone CR only line", "k = v\r", {"set", "s", "x", "1"}, {"k = v\r\n\n[s]\nx = 1\n"}},
    };
    const std::string dir = folder("format");
    const std::string file = dir + "/device.conf";
    for (const auto &c : cases) {
        if (parser == parser_kind::any && c.minimal) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const expected &want = parser == parser_kind::minimal && c.minimal ? *c.minimal : c.tree;
        put(file, c.before);
        std::vector<std::string> args{c.args[0], file};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const outcome got = run(args);
        std::string err = want.err;
        if (const std::size_t at = err.find("FILE"); at != std::string::npos) {
            err.replace(at, 4, file);
        }
        EXPECT_EQ(got.err, err);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(read_text(file), want.file);
        EXPECT_EQ(entries(dir), names{"device.conf"});
    }
}

// Values that a script may pass: set, then read back with get byte for
// byte. Those the three-call parser would read otherwise (they need quotes)
// are refused there, with the file unchanged.
TEST(ToolChange, HostileValuesReadBackByteForByte)
{
    std::string high;
    for (int c = 0x80; c <= 0xff; ++c) {
        high += static_cast<char>(c);
    }
    std::string large;
    while (large.size() < 100 * 1024) {
        large += "a\"b\\c;d#e =f\t";
    }
    const struct {
        const char *name;
        std::string value;
        std::optional<std::string> written; // the line's text after "k = ", when not quoted
    } cases[] = {
        {"plain", "1500", "1500"},
        {"inner quotes", "say \"hi\"", "say \"hi\""},
        {"first quote", "\"x", std::nullopt},
        {"only quotes", "\"\"", std::nullopt},
        {"backslashes", "a\\b\\", "a\\b\\"},
        {"hash after blank", "a #b", std::nullopt},
        {"semicolon after blank", "a\t;b", std::nullopt},
        {"marks within", "a#b;c", "a#b;c"},
        {"hash first", "#x", std::nullopt},
        {"semicolon first", ";x", std::nullopt},
        {"blank first", " x", std::nullopt},
        {"blank last", "x\t", std::nullopt},
        {"only blanks", "  ", std::nullopt},
        {"equals", "a=b", "a=b"},
        {"equals alone", "=", "="},
        {"empty", "", ""},
        {"high bytes", high, high},
        {"large", large, std::nullopt}, // ends with a tab
    };
    const std::string dir = folder("values");
    const std::string file = dir + "/values.conf";
    const std::string before = "[s]\nold = 1\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(file, before);
        const outcome got = run({"set", file, "s", "k", c.value});
        if (parser == parser_kind::minimal && !c.written) {
            EXPECT_EQ(got.status, 3);
            EXPECT_EQ(read_text(file), before);
            continue;
        }
        if (parser == parser_kind::any && !c.written) {
            continue;
        }
        ASSERT_EQ(got.status, 0) << got.err;
        if (c.written) {
            EXPECT_EQ(read_text(file), before + "k =" + (c.written->empty() ? "" : " " + *c.written) + "\n");
        }
        const outcome back = run({"get", file, "s", "k"});
        EXPECT_EQ(back.status, 0);
        EXPECT_TRUE(back.out == c.value + "\n") << back.out.substr(0, 80);
    }
}

// What the syntax cannot hold is refused before the file is read, saying
// why, whatever the parser.
TEST(ToolChange, RefusesNamesAndValuesTheSyntaxCannotHold)
{
    const std::string dir = folder("unwritable");
    const std::string file = dir + "/f.conf";
    const std::string before = "[s]\nk = v\n";
    const auto says = [&file](const std::string &what, const std::string &why) {
        return "brelconfig: " + file + ": " + what + " cannot be written in the file syntax: " + why + "\n";
    };
    const struct {
        std::vector<std::string> args; // after FILE
        std::string err;
    } cases[] = {
        {{"s", "k", "two\nlines"}, says("value of key \"k\" in section \"s\"", "it holds a line feed")},
        {{"s", "k", "cr\r"}, says("value of key \"k\" in section \"s\"", "it holds a carriage return")},
        {{"s", "a\nb", "v"}, says("key \"a\\nb\" in section \"s\"", "it holds a line feed")},
        {{"s", "k=v", "v"}, says("key \"k=v\" in section \"s\"", "it holds '='")},
        {{"s", "[k", "v"}, says("key \"[k\" in section \"s\"", "it begins with '['")},
        {{"s", "#k", "v"}, says("key \"#k\" in section \"s\"", "it begins with a comment mark")},
        {{"s", ";k", "v"}, says("key \";k\" in section \"s\"", "it begins with a comment mark")},
        {{"s", " k", "v"}, says("key \" k\" in section \"s\"", "it begins or ends with a blank")},
        {{"s", "k #c", "v"}, says("key \"k #c\" in section \"s\"", "a comment mark in it follows a blank")},
        {{"a]b", "k", "v"}, says("section \"a]b\"", "it holds ']'")},
        {{"s ", "k", "v"}, says("section \"s \"", "it begins or ends with a blank")},
        // One refused change refuses the command: the good one is not made.
        {{"s", "k", "fine", "s", "j", "a\nb"}, says("value of key \"j\" in section \"s\"", "it holds a line feed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        put(file, before);
        std::vector<std::string> args{"set", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const outcome got = run(args);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.status, 3);
        EXPECT_EQ(read_text(file), before);
        EXPECT_EQ(entries(dir), names{"f.conf"});
    }
}

struct file_state {
    ino_t inode;
    timespec modified;
    mode_t mode;
    uid_t owner;
    gid_t group;
};

file_state state_of(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim, st.st_mode, st.st_uid, st.st_gid};
}

// A change that leaves the store as it was writes nothing: not the file,
// not its inode, not its time. --report tells a script which it was.
TEST(ToolChange, NoChangeWritesNothingAndReportSaysWhich)
{
    const std::string dir = folder("unchanged");
    const std::string file = put(dir + "/f.conf", "[s]\nk = v   # note\nflag\n");
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    const file_state before = state_of(file);
    const auto same = [&](const char *what) {
        SCOPED_TRACE(what);
        const file_state now = state_of(file);
        EXPECT_EQ(now.inode, before.inode);
        EXPECT_EQ(now.modified.tv_sec, before.modified.tv_sec);
        EXPECT_EQ(now.modified.tv_nsec, before.modified.tv_nsec);
    };
    if (parser != parser_kind::minimal) { // which reads "v   # note"
        EXPECT_EQ(run({"set", "--report", file, "s", "k", "v"}).out, "unchanged\n");
        same("same value");
        EXPECT_EQ(run({"merge", "--report", file, "-"}, "[s]\nk = v\nflag =\n").out, "unchanged\n");
        same("merge of the same entries");
    }
    const outcome plain = run({"set", file, "s", "flag", ""});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    same("a key without '=' holds \"\"");
    EXPECT_EQ(run({"merge", "--report", file, "-"}, "").out, "unchanged\n");
    same("empty changes");
    const outcome missing = run({"unset", "--report", file, "s", "flag", "s", "nosuch"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    same("unset of a key that does not exist");
    const outcome changed = run({"set", "--report", file, "s", "new", "1500"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.out, "changed\n");
    EXPECT_NE(state_of(file).inode, before.inode);
    // A value that the old one begins with is another value.
    const outcome shorter = run({"set", "--report", file, "s", "new", "15"});
    EXPECT_EQ(shorter.status, 0) << shorter.err;
    EXPECT_EQ(shorter.out, "changed\n");
    EXPECT_EQ(run({"get", file, "s", "new"}).out, "15\n");
}

// The file the change makes keeps what the old one had: mode, owner and
// group (as root), and a symbolic link stays a link to the replaced file.
TEST(ToolChange, KeepsModeOwnerAndSymbolicLinks)
{
    const std::string dir = folder("kept");
    const std::string other = folder("kept_target");
    const std::string real = put(other + "/real.conf", "[s]\nk = 1\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    const std::string link = dir + "/link.conf";
    fs::create_symlink("../kept_target/real.conf", link);
    const std::string dotted = dir + "/../kept/link.conf";
    // Left by a writer killed before its rename: its name is the next
    // writer's, in the folder of the file the link names.
    put(other + "/.real.conf.brelconfig-new", "[s]\nk = stale and longer\n");
    const outcome got = run({"set", dotted, "s", "k", "2"});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../kept_target/real.conf");
    EXPECT_EQ(read_text(real), "[s]\nk = 2\n");
    const file_state now = state_of(real);
    EXPECT_EQ(now.mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(now.owner, 65534u);
        EXPECT_EQ(now.group, 65534u);
    }
    // The new file was made beside the file it replaced, over the stale
    // one, and is gone.
    EXPECT_EQ(entries(dir), names{"link.conf"});
    EXPECT_EQ(entries(other), names{"real.conf"});
    const std::string secret = put(dir + "/secret.conf", "k = 1\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(run({"unset", secret, "", "k"}).status, 0);
    EXPECT_EQ(state_of(secret).mode & 07777, 0600u);
    EXPECT_EQ(read_text(secret), "");
    // A new file's mode comes from the umask, as touch would make it; named
    // without a folder, it is made in the current one.
    const mode_t saved = ::umask(027);
    std::vector<std::string> in_dir{"sh", "-c", "cd \"$1\" && shift && \"$@\"", "sh", dir};
    in_dir.insert(in_dir.end(), tool_command.begin(), tool_command.end());
    in_dir.insert(in_dir.end(), {"set", "new.conf", "s", "k", "v"});
    const outcome made = spawn(in_dir);
    ::umask(saved);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(state_of(dir + "/new.conf").mode & 07777, 0640u);
    EXPECT_EQ(read_text(dir + "/new.conf"), "[s]\nk = v\n");
    // A link whose target does not exist yet (/etc/x.conf -> /data/x.conf
    // before a first boot) leads to the file to make, through a chain of
    // links and relative to each link's folder; the links stay links. A
    // loop of links, or a target whose folder is not there, is named.
    fs::create_symlink("../kept_target/next.conf", dir + "/dangling.conf");
    fs::create_symlink("data/x.conf", other + "/next.conf");
    fs::create_directory(other + "/data");
    const outcome dangling = run({"merge", "--report", dir + "/dangling.conf", "-"}, "[s]\nk = v\n");
    EXPECT_EQ(dangling.status, 0) << dangling.err;
    EXPECT_EQ(dangling.out, "changed\n");
    EXPECT_EQ(read_text(other + "/data/x.conf"), "[s]\nk = v\n");
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.conf"));
    EXPECT_TRUE(fs::is_symlink(other + "/next.conf"));
    EXPECT_EQ(run({"get", dir + "/dangling.conf", "s", "k"}).out, "v\n");
    fs::create_symlink("loop.conf", dir + "/loop.conf");
    const outcome loop = run({"set", dir + "/loop.conf", "s", "k", "v"});
    EXPECT_EQ(loop.status, 74);
    EXPECT_EQ(loop.err, "brelconfig: " + dir + "/loop.conf: cannot follow the path: Too many levels of symbolic links\n");
    fs::create_symlink("nowhere/x.conf", dir + "/nowhere.conf");
    const outcome nowhere = run({"set", dir + "/nowhere.conf", "s", "k", "v"});
    EXPECT_EQ(nowhere.status, 66);
    EXPECT_EQ(nowhere.err, "brelconfig: " + dir + "/nowhere.conf: cannot create it: No such file or directory\n");
    EXPECT_EQ(entries(dir), (names{"dangling.conf", "link.conf", "loop.conf", "new.conf", "nowhere.conf", "secret.conf"}));
}

// A FILE that does not load is never changed, and says why as check does.
TEST(ToolChange, AFileThatDoesNotLoadIsNeverChanged)
{
    const std::string dir = folder("not_loaded");
    const std::string repeat = put(dir + "/repeat.conf", "[a]\nx = 1\nx = 2\n");
    const std::string syntax = put(dir + "/syntax.conf", "[a]\nname = \"open\n");
    const std::string missing = dir + "/missing.conf";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"set", repeat, "a", "y", "1"},
          std::vector<std::string>{"unset", repeat, "a", "x"},
          std::vector<std::string>{"merge", repeat, "-"},
          std::vector<std::string>{"set", syntax, "a", "y", "1"}}) {
        if (args[1] == syntax && parser != parser_kind::tree) {
            continue; // the three-call parser reads it
        }
        SCOPED_TRACE(args[0] + " " + args[1]);
        const std::string before = read_text(args[1]);
        const outcome shown = run({"show", args[1]});
        const outcome got = run(args, "[a]\nz = 1\n");
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.err, shown.err);
        EXPECT_EQ(read_text(args[1]), before);
    }
    const outcome unset = run({"unset", missing, "a", "x"});
    EXPECT_EQ(unset.status, 66);
    EXPECT_EQ(unset.err, "brelconfig: " + missing + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(missing));
    const outcome no_folder = run({"set", dir + "/none/f.conf", "a", "x", "1"});
    EXPECT_EQ(no_folder.status, 66);
    EXPECT_EQ(no_folder.err, "brelconfig: " + dir + "/none/f.conf: cannot create it: No such file or directory\n");
    const outcome unset_no_folder = run({"unset", dir + "/none/f.conf", "a", "x"});
    EXPECT_EQ(unset_no_folder.status, 66);
    EXPECT_EQ(unset_no_folder.err, "brelconfig: " + dir + "/none/f.conf: No such file or directory\n");
    EXPECT_EQ(entries(dir), (names{"repeat.conf", "syntax.conf"}));
}

TEST(ToolChange, UnsetRemovesAllOrNothing)
{
    const std::string dir = folder("unset");
    const std::string file = put(dir + "/f.conf", "[a]\nx = 1\ny = 2\n");
    // Whichever of them is named first.
    for (const std::vector<std::string> &keys :
         {std::vector<std::string>{"a", "x", "a", "nosuch"}, std::vector<std::string>{"a", "nosuch", "a", "x"}}) {
        std::vector<std::string> args{"unset", file};
        args.insert(args.end(), keys.begin(), keys.end());
        const outcome partly = run(args);
        EXPECT_EQ(partly.status, 1);
        EXPECT_EQ(partly.err, "");
        EXPECT_EQ(read_text(file), "[a]\nx = 1\ny = 2\n");
    }
    EXPECT_EQ(run({"unset", file, "b", "x"}).status, 1);
    // --if-exists: what is there goes, and what is not is no error, so that
    // a provisioning script may run twice.
    const outcome if_exists = run({"unset", "--if-exists", "--report", file, "a", "nosuch", "b", "x"});
    EXPECT_EQ(if_exists.out, "unchanged\n");
    EXPECT_EQ(if_exists.status, 0) << if_exists.err;
    const outcome missing = run({"unset", "--if-exists", "--report", dir + "/missing.conf", "a", "x"});
    EXPECT_EQ(missing.out, "unchanged\n");
    EXPECT_EQ(missing.status, 0) << missing.err;
    // Nor is a file whose folder is not there either.
    const outcome no_folder = run({"unset", "--if-exists", "--report", dir + "/none/f.conf", "a", "x"});
    EXPECT_EQ(no_folder.out, "unchanged\n");
    EXPECT_EQ(no_folder.status, 0) << no_folder.err;
    EXPECT_EQ(read_text(file), "[a]\nx = 1\ny = 2\n");
    const outcome some = run({"unset", "--if-exists", "--report", file, "a", "nosuch", "a", "x"});
    EXPECT_EQ(some.out, "changed\n");
    EXPECT_EQ(read_text(file), "[a]\ny = 2\n");
    put(file, "[a]\nx = 1\ny = 2\n");
    const outcome both = run({"unset", "--report", file, "a", "x", "a", "y"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "changed\n");
    EXPECT_EQ(read_text(file), "[a]\n");
    // What would make a key's first bytes the file's byte-order mark, which
    // a load drops, is refused.
    const std::string marked = put(dir + "/marked.conf", "k = 1\n\xEF\xBB\xBFj = 2\n");
    const outcome first = run({"unset", marked, "", "k"});
    EXPECT_EQ(first.status, 3);
    EXPECT_EQ(first.err, "brelconfig: " + marked +
                             ": key \"k\" in section \"\" cannot be written in the file syntax: "
                             "the file would begin with a byte-order mark\n");
    EXPECT_EQ(read_text(marked), "k = 1\n\xEF\xBB\xBFj = 2\n");
    EXPECT_EQ(entries(dir), (names{"f.conf", "marked.conf"}));
}

// A provisioning script's here-document, in one commit; CHANGES must load
// whole before anything is done.
TEST(ToolChange, MergeSetsEveryEntryOfChangesInOneCommit)
{
    const std::string dir = folder("merge");
    const std::string file = put(dir + "/device.conf", "# device\n[network]\nlan_mtu = 1500\nwan = dhcp\n");
    const outcome got = run({"merge", "--report", file, "-"},
                            "[network]\nlan_mtu = 1400\n[wireless]\nssid = Office\nchannel = 6\n"
                            "[network]\nproto = static\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "changed\n");
    const std::string merged = "# device\n[network]\nlan_mtu = 1400\nwan = dhcp\nproto = static\n"
                               "\n[wireless]\nssid = Office\nchannel = 6\n";
    EXPECT_EQ(read_text(file), merged);
    const std::string changes = put(dir + "/changes.conf", "[network]\nwan = pppoe\n");
    EXPECT_EQ(run({"merge", file, changes}).status, 0);
    const std::string pppoe = "# device\n[network]\nlan_mtu = 1400\nwan = pppoe\nproto = static\n"
                              "\n[wireless]\nssid = Office\nchannel = 6\n";
    EXPECT_EQ(read_text(file), pppoe);
    const outcome repeats = run({"merge", file, "-"}, "[network]\nwan = a\nwan = b\n");
    EXPECT_EQ(repeats.status, 2);
    EXPECT_EQ(repeats.err, parser == parser_kind::minimal
                               ? "brelconfig: (standard input): key \"wan\" repeats in section \"network\"\n"
                               : "brelconfig: (standard input):3: key \"wan\" repeats in section \"network\" (first on line 2)\n");
    EXPECT_EQ(read_text(file), pppoe);
    const std::string absent = dir + "/absent.conf";
    const outcome missing = run({"merge", file, absent});
    EXPECT_EQ(missing.status, 66);
    EXPECT_NE(missing.err.find(absent), std::string::npos) << missing.err;
    EXPECT_EQ(read_text(file), pppoe);
    // set and merge make a FILE that does not exist.
    EXPECT_EQ(run({"merge", dir + "/made.conf", changes}).status, 0);
    EXPECT_EQ(read_text(dir + "/made.conf"), "[network]\nwan = pppoe\n");
    EXPECT_EQ(entries(dir), (names{"changes.conf", "device.conf", "made.conf"}));
}

// A vendor's defaults under the user's values (--keep), and a vendor
// section that dropped a key (--replace), each in one commit: only the
// lines of keys that change go, comments stay.
TEST(ToolChange, MergeKeepsTheFilesValuesOrReplacesWholeSections)
{
    const struct {
        const char *name;
        std::string before;
        std::string mode;
        std::string changes;
        std::string after;
    } cases[] = {
        {"keep", "[network]\nlan_mtu = 1400   # mine\n", "--keep",
         "[network]\nlan_mtu = 1500\nproto = dhcp\n[wireless]\nssid = Vendor\n",
         "[network]\nlan_mtu = 1400   # mine\nproto = dhcp\n\n[wireless]\nssid = Vendor\n"},
        {"replace", "[vlan10]\nid = 10\n# the ports\nports = 1 2\nstp = on\n\n[lan]\nmtu = 1500\n",
         "--replace", "[vlan10]\nid = 10\nports = 3\n",
         "[vlan10]\nid = 10\n# the ports\nports = 3\n\n[lan]\nmtu = 1500\n"},
        // A new key takes the place of the last one, which goes.
        {"replace the last key", "[s]\na = 1\nb = 2\n[t]\nx = 1\n", "--replace", "[s]\na = 1\nc = 3\n",
         "[s]\na = 1\nc = 3\n[t]\nx = 1\n"},
        {"replace every stretch", "[s]\na = 1\n[t]\nx = 1\n[s]\nb = 2\n", "--replace", "[s]\nc = 3\n",
         "[s]\n[t]\nx = 1\n[s]\nc = 3\n"},
    };
    const std::string dir = folder("merge_modes");
    const std::string file = dir + "/device.conf";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(file, c.before);
        const outcome got = run({"merge", c.mode, "--report", file, "-"}, c.changes);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, "changed\n");
        EXPECT_EQ(read_text(file), c.after);
    }
    // Defaults that the file has all of write nothing.
    const file_state before = state_of(put(file, "[network]\nlan_mtu = 1400\n"));
    const outcome kept = run({"merge", "--keep", "--report", file, "-"}, "[network]\nlan_mtu = 1500\n");
    EXPECT_EQ(kept.out, "unchanged\n");
    EXPECT_EQ(state_of(file).inode, before.inode);
    EXPECT_EQ(entries(dir), names{"device.conf"});
}

// What --report and --changed-sections print, for every changing command:
// the line, then each section whose entries changed, once, in the order of
// the changes ("" as an empty line); nothing more when nothing changed.
TEST(ToolChange, ChangedSectionsNamesEachSectionWhoseEntriesChanged)
{
    const std::string before = "top = 1\n[lan]\nmtu = 1500\n[vlan10]\nid = 10\n[empty]\n";
    const struct {
        std::vector<std::string> args; // after the command and its options, FILE first
        std::string out;
    } cases[] = {
        {{"set", "--report", "--changed-sections", "", "lan", "mtu", "1400", "vlan10", "id", "11", "lan",
          "dhcp", "on", "", "top", "2"},
         "changed\nlan\nvlan10\n\n"},
        {{"set", "--changed-sections", "", "wan", "proto", "dhcp"}, "wan\n"},
        {{"set", "--changed-sections", "--report", "", "lan", "mtu", "1500"}, "unchanged\n"},
        {{"unset", "--changed-sections", "", "vlan10", "id"}, "vlan10\n"},
        {{"merge", "--changed-sections", "", "-"}, "lan\n"},
        {{"remove-section", "--changed-sections", "--report", "", "vlan10", "empty"}, "changed\nvlan10\n"},
        // A header alone holds no entries: the file changes, no section's entries do.
        {{"remove-section", "--report", "--changed-sections", "", "empty"}, "changed\n"},
        {{"rename-section", "--changed-sections", "", "vlan10", "guests"}, "vlan10\nguests\n"},
    };
    const std::string file = folder("changed_sections") + "/f.conf";
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        *std::find(args.begin(), args.end(), "") = file; // FILE, the first ""
        SCOPED_TRACE(args[0]);
        put(file, before);
        const outcome got = run(args, "[lan]\nmtu = 9000\n");
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, c.out);
    }
}

// remove-section and rename-section on what users write: comment blocks
// above headers, comments inside a stretch, a section in two stretches, a
// header alone, CR LF, no line end at the end. A comment block right above
// a header, with a blank line above it, goes with its section; one without
// goes with the lines above it.
TEST(ToolChange, SectionCommandsKeepEveryByteOfTheOtherSections)
{
    const std::string sections = "# device\n"
                                 "model = BR-210\n"
                                 "\n"
                                 "# The LAN side\n"
                                 "[lan]\n"
                                 "mtu = 1500\n"
                                 "; ports = 1 2\n"
                                 "\n"
                                 "[vlan10]   ; guests\n"
                                 "id = 10\n"
                                 "#stp = on\n"
                                 "[vlan20]\n"
                                 "id = 20\n"
                                 "\n"
                                 "[empty]\n"
                                 "\n"
                                 "[lan]\n"
                                 "dhcp = on";
    const auto without = [&sections](std::initializer_list<const char *> parts) {
        std::string text = sections;
        for (const char *part : parts) {
            text = replaced(text, part, "");
        }
        return text;
    };
    const std::string file_name = "brelconfig: FILE:";
    const auto says = [](const std::string &what) { return "brelconfig: FILE: " + what + "\n"; };
    const struct {
        const char *name;
        std::string before;
        std::vector<std::string> args; // after the command and FILE
        expected want;
    } cases[] = {
        // The last stretch gone, no blank line is left at the end.
        {"both stretches and the block above", sections, {"remove-section", "lan"},
         {without({"# The LAN side\n[lan]\nmtu = 1500\n; ports = 1 2\n\n", "\n[lan]\ndhcp = on"})}},
        {"a block glued to the entries above stays with them", sections, {"remove-section", "vlan10"},
         {without({"[vlan10]   ; guests\nid = 10\n#stp = on\n"})}},
        // The blank line that ended the stretch stays where the comment
        // left above it would join the next section's block.
        {"a loose comment keeps its blank line", sections, {"remove-section", "vlan20"},
         {without({"[vlan20]\nid = 20\n"})}},
        {"a header alone", sections, {"remove-section", "empty"}, {without({"[empty]\n\n"})}},
        {"the keys before any header, not the comments", sections, {"remove-section", ""},
         {without({"model = BR-210\n"})}},
        {"two at once", sections, {"remove-section", "vlan20", "vlan10", "vlan20"},
         {without({"[vlan10]   ; guests\nid = 10\n#stp = on\n[vlan20]\nid = 20\n\n"})}},
        {"all must exist", sections, {"remove-section", "vlan10", "nosuch"}, {sections, 1}},
        {"names compare byte for byte", sections, {"remove-section", "LAN"}, {sections, 1}},
        {"CR LF and a mark", windows, {"remove-section", "s"}, {"\xEF\xBB\xBF# bom\r\na = 1\r\n"}},
        // One blank line between sections stays one.
        {"the separators stay one", "[a]\nx = 1\n\n[b]\ny = 2\n\n[c]\nz = 3\n", {"remove-section", "b"},
         {"[a]\nx = 1\n\n[c]\nz = 3\n"}},
        {"", "[a]\nx = 1\n\n[b]\ny = 2\n\n[c]\nz = 3\n", {"remove-section", "c"},
         {"[a]\nx = 1\n\n[b]\ny = 2\n"}},
        {"a banner keeps its blank line", "# banner\n[a]\nx = 1\n\n[b]\ny = 2\n", {"remove-section", "a"},
         {"# banner\n\n[b]\ny = 2\n"}},
        {"", "[a]\nx = 1\n\n[b]\ny = 2\n", {"remove-section", "a"}, {"[b]\ny = 2\n"}},
        // Nothing that is not there, and no error for it.
        {"what exists, with --if-exists", sections, {"remove-section", "--if-exists", "nosuch", "vlan20"},
         {without({"[vlan20]\nid = 20\n"})}},
        {"", sections, {"remove-section", "--if-exists", "nosuch"}, {sections}},
        {"", "", {"remove-section", "--if-exists", "lan"}, {""}},
        {"the name's bytes only", sections, {"rename-section", "vlan10", "guests"},
         {replaced(sections, "[vlan10]   ;", "[guests]   ;")}},
        {"every header", sections, {"rename-section", "lan", "wan"},
         {replaced(replaced(sections, "[lan]", "[wan]"), "[lan]", "[wan]")}},
        {"blanks in the brackets", "[ lan ] # x\nk = 1\n", {"rename-section", "lan", "wan"},
         {"[ wan ] # x\nk = 1\n"}},
        {"", sections, {"rename-section", "nosuch", "x"}, {sections, 1}},
        {"the keys before any header have no header", sections, {"rename-section", "", "x"}, {sections, 1}},
        {"", "k = 1\n[]\nm = 3\n", {"rename-section", "", "x"}, {"k = 1\n[]\nm = 3\n", 1}},
        {"to a section with keys", sections, {"rename-section", "lan", "vlan10"},
         {sections, 3, says("section \"vlan10\" exists")}},
        {"to a header alone", sections, {"rename-section", "lan", "empty"},
         {sections, 3, says("section \"empty\" exists")}},
        // An empty NEW, as an unset variable gives it, would write "[]".
        {"to the keys before any header", sections, {"rename-section", "lan", ""},
         {sections, 64, "brelconfig: NEW is empty: no header can hold it\n" +
                            std::string("usage: brelconfig rename-section [CHANGE-OPTION]... FILE OLD NEW\n")}},
        {"", "[lan]\nk = 1\n", {"rename-section", "lan", ""},
         {"[lan]\nk = 1\n", 64, "brelconfig: NEW is empty: no header can hold it\n" +
                                     std::string("usage: brelconfig rename-section [CHANGE-OPTION]... FILE OLD NEW\n")}},
        {"to a name that no header holds", sections, {"rename-section", "lan", "a]b"},
         {sections, 3, says("section \"a]b\" cannot be written in the file syntax: it holds ']'")}},
        {"of a missing FILE", "", {"remove-section", "lan"},
         {"", 66, says("No such file or directory")}},
    };
    const std::string dir = folder("sections");
    const std::string file = dir + "/f.conf";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name[0] != '\0' ? c.name : c.args[1].c_str());
        const bool missing = c.before.empty();
        if (missing) {
            ::unlink(file.c_str());
        } else {
            put(file, c.before);
        }
        std::vector<std::string> args{c.args[0]};
        const bool option = c.args[1].rfind("--", 0) == 0;
        args.insert(args.end(), c.args.begin() + 1, c.args.begin() + (option ? 2 : 1));
        args.push_back(file);
        args.insert(args.end(), c.args.begin() + (option ? 2 : 1), c.args.end());
        const outcome got = run(args);
        std::string err = c.want.err;
        if (const std::size_t at = err.find(file_name); at != std::string::npos) {
            err.replace(at, file_name.size(), "brelconfig: " + file + ":");
        }
        EXPECT_EQ(got.err, err);
        EXPECT_EQ(got.status, c.want.status);
        EXPECT_EQ(read_text(file), c.want.file);
        EXPECT_EQ(entries(dir), missing ? names{} : names{"f.conf"});
        EXPECT_EQ(got.out, "");
    }
}

// The parser in use has the last word: the three-call parser reads a
// quoted value with its quotes, so a value that needs them is refused, and
// one that it reads as written lands.
TEST(ToolChange, TheParserInUseMustReadTheChangeAsIntended)
{
    const std::string dir = folder("parser_in_use");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    const outcome quoted = run({"set", file, "s", "k", " padded"});
    if (parser == parser_kind::minimal) {
        EXPECT_EQ(quoted.status, 3);
        EXPECT_EQ(quoted.err, "brelconfig: " + file +
                                  ": the parser in use would not read the change as intended: nothing written\n");
        EXPECT_EQ(read_text(file), "[s]\nk = 1\n");
    } else if (parser == parser_kind::tree) {
        EXPECT_EQ(quoted.status, 0) << quoted.err;
        EXPECT_EQ(read_text(file), "[s]\nk = \" padded\"\n");
        put(file, "[s]\nk = 1\n");
    }
    const outcome plain = run({"set", file, "s", "k", "2", "t", "j", "x y"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_text(file), "[s]\nk = 2\n\n[t]\nj = x y\n");
    EXPECT_EQ(entries(dir), names{"f.conf"});
}

// A FIFO is refused at once, as a load refuses it: no command may wait for
// a process to open its other end. The commands run side by side, each
// killed if it still runs after 20 seconds.
// CHANGES is read once, whole, as "-" is: any file that can be read as a
// stream will do (a FIFO, /dev/null, a pipe), while FILE stays a file.
TEST(ToolChange, MergeReadsChangesFromAnyStream)
{
    const std::string dir = folder("merge_streams");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    const std::string fifo = dir + "/changes.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const outcome empty = run({"merge", "--report", file, "/dev/null"});
    EXPECT_EQ(empty.out, "unchanged\n");
    EXPECT_EQ(empty.status, 0) << empty.err;
    // The writer opens the FIFO once the merge waits in its open for one (a
    // merge that never reads it ends, and so does the wait).
    std::vector<std::string> words{"timeout", "20"};
    words.insert(words.end(), tool_command.begin(), tool_command.end());
    words.insert(words.end(), {"merge", "--report", file, fifo});
    running merge = start(words);
    int writer = -1;
    while ((writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !has_ended(merge)) {
        ::usleep(1000);
    }
    const std::string changes = "[s]\nk = 2\n[t]\nj = 3\n";
    EXPECT_EQ(::write(writer, changes.data(), changes.size()), static_cast<ssize_t>(changes.size()));
    ::close(writer);
    const outcome got = finish(merge);
    EXPECT_EQ(got.out, "changed\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read_text(file), "[s]\nk = 2\n\n[t]\nj = 3\n");
    EXPECT_EQ(entries(dir), (names{"changes.fifo", "f.conf"}));
}

// After the rename the file holds the change: output that cannot be
// written then (a full disk, a closed standard output) is not "the file is
// as it was" (74) but 5, in words that say so.
TEST(ToolChange, OutputLostAfterTheChangeExitsFive)
{
    const std::string dir = folder("output_lost");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    const outcome full = spawn([&] {
        std::vector<std::string> words = tool_command;
        words.insert(words.end(), {"set", "--report", file, "s", "k", "2"});
        return words;
    }(), {}, "/dev/full");
    EXPECT_EQ(full.status, 5);
    EXPECT_EQ(full.err, "brelconfig: " + file + ": changed, but cannot write output: No space left on device\n");
    EXPECT_EQ(read_text(file), "[s]\nk = 2\n");
    std::vector<std::string> closed{"sh", "-c", "exec \"$@\" >&-", "sh"};
    closed.insert(closed.end(), tool_command.begin(), tool_command.end());
    closed.insert(closed.end(), {"set", "--changed-sections", file, "s", "k", "3"});
    const outcome got = spawn(closed);
    EXPECT_EQ(got.status, 5);
    EXPECT_EQ(got.err, "brelconfig: " + file + ": changed, but cannot write output: Bad file descriptor\n");
    EXPECT_EQ(read_text(file), "[s]\nk = 3\n");
    // Nothing changed: the file is as it was, as 74 says.
    const outcome unchanged = spawn([&] {
        std::vector<std::string> words = tool_command;
        words.insert(words.end(), {"set", "--report", file, "s", "k", "3"});
        return words;
    }(), {}, "/dev/full");
    EXPECT_EQ(unchanged.status, 74);
    EXPECT_EQ(unchanged.err, "brelconfig: cannot write output: No space left on device\n");
    EXPECT_EQ(entries(dir), names{"f.conf"});
}

TEST(ToolChange, AFifoIsRefusedWithoutWaiting)
{
    const std::string dir = folder("fifo");
    const std::string fifo = dir + "/named.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string changes = put(dir + "/changes.conf", "[s]\nk = v\n");
    std::vector<running> commands;
    for (const std::vector<std::string> &args : {std::vector<std::string>{"set", fifo, "s", "k", "v"},
                                                 std::vector<std::string>{"unset", fifo, "s", "k"},
                                                 std::vector<std::string>{"merge", fifo, changes}}) {
        std::vector<std::string> words{"timeout", "20"};
        words.insert(words.end(), tool_command.begin(), tool_command.end());
        words.insert(words.end(), args.begin(), args.end());
        commands.push_back(start(words));
    }
    for (running &command : commands) {
        const outcome got = finish(command);
        EXPECT_EQ(got.status, 2) << got.err;
        EXPECT_EQ(got.err, "brelconfig: " + fifo +
                               (parser == parser_kind::minimal ? ": does not load\n" : ": not a regular file\n"));
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(dir), (names{"changes.conf", "named.fifo"}));
}

// With standard input closed, what a change opens first takes descriptor
// 0: the file to lock, or its folder while there is none; and so does a
// journal folder that is another user's, which a change that needs no
// record opens and lets go (made here where the tests run as root).
TEST(ToolChange, ChangesWithStandardInputClosed)
{
    const std::string dir = folder("stdin_closed");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    std::vector<std::vector<std::string>> changes{{"set", file, "s", "k", "2"},
                                                  {"set", dir + "/new.conf", "s", "k", "v"},
                                                  {"unset", file, "s", "k"}};
    names made{"f.conf", "new.conf"};
    if (::geteuid() == 0) {
        const std::string others = dir + "/others";
        fs::create_directory(others);
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        changes.insert(changes.begin(), {"set", "--journal", others, file, "s", "k", "3"});
        made.insert(made.end(), "others");
    }
    for (const std::vector<std::string> &args : changes) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> words = tool_command;
        words.insert(words.end(), args.begin(), args.end());
        running command = start(words, {{0, -1}});
        const outcome got = finish(command);
        EXPECT_EQ(got.status, 0) << got.err;
    }
    EXPECT_EQ(read_text(file), "[s]\n");
    EXPECT_EQ(read_text(dir + "/new.conf"), "[s]\nk = v\n");
    EXPECT_EQ(entries(dir), made);
}

// Whether every writer waits for the lock on the file or folder at path,
// as /proc/locks lists the waiters ("1: -> FLOCK ADVISORY WRITE PID
// MAJOR:MINOR:INODE 0 EOF"); false once one has ended, or after a minute.
bool all_wait_for_lock(const std::string &path, const std::vector<running> &writers)
{
    struct stat held {};
    if (::stat(path.c_str(), &held) != 0) {
        return false;
    }
    for (int tries = 0; tries < 60000; ++tries) {
        std::size_t waiting = 0;
        std::istringstream locks(read_text("/proc/locks"));
        for (std::string line; std::getline(locks, line);) {
            std::istringstream words(line);
            std::string number, arrow, kind, advisory, access, where;
            long pid = 0;
            words >> number >> arrow >> kind >> advisory >> access >> pid >> where;
            const std::size_t colon = where.rfind(':');
            if (arrow == "->" && colon != std::string::npos &&
                where.substr(colon + 1) == std::to_string(held.st_ino) &&
                std::any_of(writers.begin(), writers.end(),
                            [pid](const running &w) { return w.pid == pid; })) {
                ++waiting;
            }
        }
        if (waiting == writers.size()) {
            return true;
        }
        if (std::any_of(writers.begin(), writers.end(), has_ended)) {
            return false;
        }
        ::usleep(1000);
    }
    return false;
}

// Writers that wait for one another's lock: while the test holds it, two
// writers queue for it, then the test lets them go. Each must lock the file
// that the path names when it gets its turn: the one that another writer
// made meanwhile (no file before: the folder's lock stood in), or the one
// renamed over the file that it waited for. Every change lands.
TEST(ToolChange, WritersThatWaitForTheLockLoseNothing)
{
    const struct {
        const char *name;
        const char *before; // null: no file
        const char *replaced_with; // what the test renames over the file while they wait
        std::vector<std::string> keys; // in section s, after the writers' a and b
    } cases[] = {
        {"both make the file", nullptr, nullptr, {}},
        {"the file replaced", "[s]\nold = 1\n", "[s]\nold = 1\nc = 3\n", {"old", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder("waiting_writers");
        const std::string file = dir + "/shared.conf";
        if (c.before != nullptr) {
            put(file, c.before);
        }
        const std::string locked = c.before != nullptr ? file : dir;
        const int held = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        std::vector<running> writers;
        for (const char *key : {"a", "b"}) {
            std::vector<std::string> words = tool_command;
            words.insert(words.end(), {"set", file, "s", key, "1"});
            writers.push_back(start(words));
        }
        const bool queued = all_wait_for_lock(locked, writers);
        if (c.replaced_with != nullptr) {
            put(dir + "/replacement", c.replaced_with);
            EXPECT_EQ(::rename((dir + "/replacement").c_str(), file.c_str()), 0);
        }
        ::close(held);
        for (running &w : writers) {
            const outcome got = finish(w);
            EXPECT_EQ(got.status, 0) << got.err;
        }
        EXPECT_TRUE(queued) << "the writers did not both wait for the lock";
        std::vector<std::string> keys{"a", "b"};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        for (const std::string &key : keys) {
            const outcome got = run({"get", file, "s", key});
            EXPECT_EQ(got.status, 0) << key << " is lost";
        }
        EXPECT_EQ(entries(dir), names{"shared.conf"});
    }
}

// Standard input that is closed is no empty file: merge would remove
// nothing and set nothing, and say "unchanged".
TEST(ToolChange, AClosedStandardInputIsAnError)
{
    const std::string file = put(folder("closed_stdin") + "/f.conf", "[s]\nk = 1\n");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"merge", "--report", file, "-"},
                                                 std::vector<std::string>{"get", "-", "s", "k"}}) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> words{"sh", "-c", "exec \"$@\" <&-", "sh"};
        words.insert(words.end(), tool_command.begin(), tool_command.end());
        words.insert(words.end(), args.begin(), args.end());
        const outcome got = spawn(words);
        EXPECT_EQ(got.status, 66);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "brelconfig: (standard input): Bad file descriptor\n");
    }
    EXPECT_EQ(read_text(file), "[s]\nk = 1\n");
}

// The tool as nobody can start it. A build tree under root's home (a CI
// clone in /root) is out of nobody's reach, so the tool and the libraries
// that it loads from outside the system's folders are copied into a
// scratch folder, which LD_LIBRARY_PATH names. ldd reads only this
// machine's programs: under an emulator the tool stays where it is.
struct nobodys_tool {
    std::vector<std::string> command;
    std::string libraries;
};

const nobodys_tool &tool_for_nobody()
{
    static const nobodys_tool tool = [] {
        nobodys_tool made{tool_command, ""};
        const fs::path original = tool_command.back();
        const outcome listed = spawn({"ldd", original.string()});
        if (listed.status != 0) {
            return made;
        }
        const std::string dir = folder("nobody's tool");
        bool copied = true;
        const auto copy = [&dir, &copied](const fs::path &from) {
            std::error_code failed;
            copied = fs::copy_file(from, fs::path(dir) / from.filename(), failed) && copied;
        };
        copy(original);
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t arrow = line.find(" => /");
            const std::size_t end = line.rfind(" (");
            if (arrow == std::string::npos || end == std::string::npos || end < arrow) {
                continue;
            }
            const fs::path library = line.substr(arrow + 4, end - arrow - 4);
            const std::string where = library.string();
            if (where.rfind("/lib", 0) != 0 && where.rfind("/usr/", 0) != 0) {
                copy(library);
            }
        }
        if (copied) {
            made.command.back() = (fs::path(dir) / original.filename()).string();
            made.libraries = dir;
        }
        return made;
    }();
    return tool;
}

// A caller with no right beyond what a file's mode gives it, and the one
// who owns what that caller may not write. Nobody (uid and gid 65534), where
// nobody can start the tool; else root without the capabilities that pass
// over a file's mode, where nobody cannot (a fresh root whose "/" is closed
// to others, an emulator's target root). Empty where neither can be had.
struct restricted_caller {
    std::vector<std::string> command;
    uid_t uid;
    uid_t other;
};

std::vector<std::string> as_nobody()
{
    // A coverage build's tool cannot write its counters into root's build
    // folder as nobody, and would say so among the messages under test: it
    // writes them into a folder of nobody's instead.
    const std::string counters = folder("nobody's counters");
    static_cast<void>(::chown(counters.c_str(), 65534, 65534));
    const nobodys_tool &tool = tool_for_nobody();
    std::vector<std::string> words{"env", "GCOV_PREFIX=" + counters};
    if (!tool.libraries.empty()) {
        words.push_back("LD_LIBRARY_PATH=" + tool.libraries);
    }
    words.insert(words.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    words.insert(words.end(), tool.command.begin(), tool.command.end());
    return words;
}

std::vector<std::string> as_root_bound_by_modes()
{
    const std::string dropped = "-dac_override,-dac_read_search";
    std::vector<std::string> words{"setpriv", "--bounding-set=" + dropped, "--inh-caps=" + dropped};
    words.insert(words.end(), tool_command.begin(), tool_command.end());
    return words;
}

outcome run_as(const restricted_caller &caller, const std::vector<std::string> &args)
{
    std::vector<std::string> words = caller.command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words);
}

const restricted_caller &restricted()
{
    static const restricted_caller found = [] {
        if (::geteuid() != 0) {
            return restricted_caller{};
        }
        // The caller must start the tool and reach the test's folders.
        const std::string probe = put(folder("probe") + "/probe.conf", "[s]\nk = 1\n");
        for (restricted_caller c : {restricted_caller{as_nobody(), 65534, 0},
                                    restricted_caller{as_root_bound_by_modes(), 0, 65534}}) {
            const outcome got = run_as(c, {"get", probe, "s", "k"});
            if (got.status == 0 && got.out == "1\n") {
                return c;
            }
        }
        return restricted_caller{};
    }();
    return found;
}

// Whoever may write a folder may rename over any file in it: a change is
// refused where its caller could not write the file itself, as an editor
// writing in place would be, and a folder that is not writable is named.
// Root may change any file, as before.
TEST(ToolPermissions, AChangeNeedsTheRightToWriteTheFileAndItsFolder)
{
    const restricted_caller &caller = restricted();
    if (caller.command.empty()) {
        GTEST_SKIP() << "needs root, setpriv, and nobody or root without its file capabilities to run the tool";
    }
    const std::string dir = folder("permissions");
    ASSERT_EQ(::chown(dir.c_str(), caller.other, caller.other), 0);
    const std::string callers = folder("permissions/caller's");
    ASSERT_EQ(::chown(callers.c_str(), caller.uid, caller.uid), 0);
    const std::string others = put(callers + "/other's.conf", "[s]\nk = 1\n");
    ASSERT_EQ(::chown(others.c_str(), caller.other, caller.other), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0644), 0);
    const std::string own = put(dir + "/own.conf", "[s]\nk = 1\n");
    ASSERT_EQ(::chown(own.c_str(), caller.uid, caller.uid), 0);
    fs::create_symlink("../linked.conf", callers + "/link.conf");
    const struct {
        const char *name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"another's file in the caller's folder", {"set", others, "s", "k", "2"}, 77,
         "brelconfig: " + others + ": cannot write it: Permission denied\n"},
        {"", {"remove-section", others, "s"}, 77,
         "brelconfig: " + others + ": cannot write it: Permission denied\n"},
        {"the caller's file in another's folder", {"unset", own, "s", "k"}, 77,
         "brelconfig: " + own + ": cannot write its folder " + dir + ": Permission denied\n"},
        {"a new file in another's folder", {"set", dir + "/new.conf", "s", "k", "2"}, 77,
         "brelconfig: " + dir + "/new.conf: cannot write its folder " + dir + ": Permission denied\n"},
        // A link to a file not made yet, in another's folder: that folder named.
        {"a link into another's folder", {"set", callers + "/link.conf", "s", "k", "2"}, 77,
         "brelconfig: " + callers + "/link.conf: cannot write its folder " + dir + ": Permission denied\n"},
        // A change that changes nothing writes nothing, and needs no right to.
        {"", {"set", others, "s", "k", "1"}, 0, ""},
        {"a new file in the caller's folder", {"set", callers + "/new.conf", "s", "k", "2"}, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name[0] != '\0' ? c.name : c.args[0].c_str());
        const outcome got = run_as(caller, c.args);
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.status, c.status);
    }
    EXPECT_EQ(read_text(others), "[s]\nk = 1\n");
    EXPECT_EQ(state_of(others).owner, caller.other);
    EXPECT_EQ(read_text(own), "[s]\nk = 1\n");
    EXPECT_EQ(entries(dir), (names{"caller's", "own.conf"}));
    EXPECT_EQ(entries(callers), (names{"link.conf", "new.conf", "other's.conf"}));
    ASSERT_EQ(::chmod(others.c_str(), 0444), 0);
    const outcome root = run({"set", others, "s", "k", "2"});
    EXPECT_EQ(root.status, 0) << root.err;
    EXPECT_EQ(read_text(others), "[s]\nk = 2\n");
}

// A row of the exit table as one statement shows it: status, HTTP status
// and meaning, its words joined by single blanks.
std::string row_text(const std::string &status, const std::string &http, const std::string &meaning)
{
    std::istringstream in(meaning);
    std::string words;
    for (std::string word; in >> word;) {
        words += (words.empty() ? "" : " ") + word;
    }
    return status + " " + http + " " + words;
}

// The rows as --help prints them: "  N   HTTP  meaning", the meaning's
// further lines indented below it.
std::vector<std::string> help_rows(const std::string &help)
{
    std::vector<std::string> rows;
    const std::size_t at = help.find("\nExit status, and the HTTP status");
    std::istringstream lines(help.substr(at == std::string::npos ? help.size() : help.find('\n', at + 1) + 1));
    std::string status, http, meaning;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("           ", 0) == 0 && !status.empty()) {
            meaning += " " + line;
            continue;
        }
        if (!status.empty()) {
            rows.push_back(row_text(status, http, meaning));
            status.clear();
        }
        std::istringstream row(line);
        if (line.rfind("  ", 0) != 0 || !(row >> status >> http) ||
            !std::isdigit(static_cast<unsigned char>(status[0]))) {
            status.clear();
            break;
        }
        std::getline(row, meaning);
    }
    return rows;
}

// The README's table: "| N | HTTP | meaning |" under "| status | HTTP | meaning |".
std::vector<std::string> readme_rows(const std::string &readme)
{
    std::vector<std::string> rows;
    const std::size_t at = readme.find("\n| status | HTTP | meaning |\n| --- | --- | --- |\n");
    if (at == std::string::npos) {
        return rows;
    }
    std::istringstream lines(readme.substr(readme.find("| --- |", at) + 20));
    for (std::string line; std::getline(lines, line) && line.rfind("| ", 0) == 0;) {
        const std::size_t second = line.find(" | ", 2);
        const std::size_t third = line.find(" | ", second + 3);
        rows.push_back(row_text(line.substr(2, second - 2), line.substr(second + 3, third - second - 3),
                                line.substr(third + 3, line.size() - third - 5)));
    }
    return rows;
}

// brelconfig(1)'s: ".TP", '.BR N " (HTTP H)"', then the meaning's lines,
// with \- for each -.
std::vector<std::string> manual_rows(const std::string &page)
{
    std::vector<std::string> rows;
    const std::size_t at = page.find(".SH \"EXIT STATUS\"\n");
    const std::size_t first = at == std::string::npos ? at : page.find("\n.TP\n", at);
    std::istringstream lines(first == std::string::npos ? "" : page.substr(first + 1));
    std::string status, http, meaning;
    for (std::string line; std::getline(lines, line);) {
        if (line[0] != '.') {
            for (std::size_t dash; (dash = line.find("\\-")) != std::string::npos;) {
                line.erase(dash, 1);
            }
            meaning += " " + line;
            continue;
        }
        if (!status.empty()) {
            rows.push_back(row_text(status, http, meaning));
            status.clear();
        }
        if (line.rfind(".BR ", 0) == 0 && line.find(" \" (HTTP ") != std::string::npos) {
            status = line.substr(4, line.find(' ', 4) - 4);
            http = line.substr(line.find("(HTTP ") + 6, 3);
            meaning.clear();
        } else if (line != ".TP") {
            break;
        }
    }
    return rows;
}

// The exit table is one statement: --help prints it, from the tool's own
// table; the README and brelconfig(1) show the same rows in the same
// words; and the tool returns each status for the cause that its row
// names, one case each.
TEST(ToolExitTable, TheHelpTheReadmeAndTheManualShowWhatTheToolReturns)
{
    const outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> rows = help_rows(help.out);
    ASSERT_GE(rows.size(), 2u) << help.out;
    EXPECT_EQ(readme_rows(read_text(BRELCONFIG_SOURCE_DIR "/README.md")), rows);
    EXPECT_EQ(manual_rows(read_text(BRELCONFIG_SOURCE_DIR "/man/brelconfig.1")), rows);

    const std::string dir = folder("exit_table");
    const std::string file = put(dir + "/device.conf", "[s]\nk = 1\n");
    const std::string broken = put(dir + "/broken.conf", "[s]\nk = 1\nk = 2\n");
    const std::string secret = put(dir + "/secret.conf", "[s]\nk = 1\n");
    // A change that awaits confirmation, which a second change must wait for
    // (in a journal of its own: the failed lock below is the file's).
    const std::string waiting = put(dir + "/waiting.conf", "[s]\nk = 1\n");
    const std::string journal = dir + "/journal";
    const outcome to_confirm =
        run({"set", "--journal", journal, "--confirm-within", "3600", waiting, "s", "k", "2"});
    ASSERT_EQ(to_confirm.status, 0) << to_confirm.err;
    const std::string id = to_confirm.out.substr(0, 16);
    const restricted_caller &caller = restricted();
    std::vector<std::string> as_caller = tool_command;
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    } else if (!caller.command.empty()) {
        ASSERT_EQ(::chown(secret.c_str(), caller.other, caller.other), 0);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        as_caller = caller.command;
    } else {
        as_caller.clear();
    }
    std::vector<std::string> traced_tool; // a lock that fails, where strace can inject it
    if (!strace.empty()) {
        traced_tool = {strace, "-f", "-qq", "-o", "/dev/null", "-e", "inject=flock:error=ENOLCK"};
        traced_tool.insert(traced_tool.end(), tool_command.begin(), tool_command.end());
    }
    const struct {
        int status;
        const char *cause;
        std::vector<std::string> tool; // empty: not to be had here
        std::vector<std::string> args;
        std::string out_path = {};
    } causes[] = {
        {0, "done", tool_command, {"get", file, "s", "k"}},
        {1, "no such key", tool_command, {"get", file, "s", "nosuch"}},
        {2, "a key that repeats", tool_command, {"get", broken, "s", "k"}},
        {3, "not a number", tool_command, {"get", "--int", "--strict", broken + "x", "s", "k"}},
        {4, "a change to FILE that awaits confirmation", tool_command,
         {"set", "--journal", journal, waiting, "s", "k", "3"}},
        {5, "a change whose report is lost", tool_command, {"set", "--report", file, "s", "k", "2"},
         "/dev/full"},
        {64, "no operands", tool_command, {"get"}},
        {66, "no FILE", tool_command, {"get", dir + "/missing.conf", "s", "k"}},
        {74, "output to a full disk", tool_command, {"show", file}, "/dev/full"},
        {75, "a lock that fails", traced_tool, {"set", file, "s", "k", "3"}},
        {77, "a FILE that the caller may not read", as_caller, {"get", secret, "s", "k"}},
    };
    put(broken + "x", "[s]\nk = 15OO\n");
    std::set<std::string> table;
    for (const std::string &row : rows) {
        table.insert(row.substr(0, row.find(' ')));
    }
    std::set<std::string> caused;
    for (const auto &c : causes) {
        SCOPED_TRACE(c.cause);
        caused.insert(std::to_string(c.status));
        if (c.tool.empty()) {
            std::printf("exit %d (%s): cannot be caused here\n", c.status, c.cause);
            continue;
        }
        std::vector<std::string> words = c.tool;
        words.insert(words.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(spawn(words, {}, c.out_path).status, c.status);
    }
    EXPECT_EQ(caused, table);
    EXPECT_EQ(read_text(file), "[s]\nk = 2\n"); // 5: the change was made
    EXPECT_EQ(read_text(waiting), "[s]\nk = 2\n"); // 4: nothing changed
    EXPECT_EQ(run({"rollback", "--journal", journal, id}).status, 0);
    EXPECT_EQ(read_text(waiting), "[s]\nk = 1\n");
}

// On a read-only file system (a tmpfs mounted read-only in a mount
// namespace of its own), the message names that, and no step that it
// would fail after.
TEST(ToolPermissions, AReadOnlyFileSystemIsNamed)
{
    const std::string dir = folder("read_only");
    const std::string script =
        "d=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$d\" || exit 99\n"
        "printf '[s]\\nk = 1\\n' > \"$d/f.conf\" && mount -o remount,ro \"$d\" || exit 99\n"
        "\"$@\" set \"$d/f.conf\" s k 2 2>&1; echo \"exit $?\"\n"
        "\"$@\" set \"$d/new.conf\" s k 2 2>&1; echo \"exit $?\"\n"
        "\"$@\" set --report \"$d/f.conf\" s k 1 2>&1; echo \"exit $?\"\n"
        "cat \"$d/f.conf\"\n";
    std::vector<std::string> words{"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", dir};
    words.insert(words.end(), tool_command.begin(), tool_command.end());
    const outcome got = spawn(words);
    if (got.status == 99 || (got.status != 0 && got.out.empty())) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << got.err;
    }
    EXPECT_EQ(got.out, "brelconfig: " + dir + "/f.conf: cannot write it: Read-only file system\nexit 74\n"
                       "brelconfig: " + dir + "/new.conf: cannot write its folder " + dir +
                           ": Read-only file system\nexit 74\n"
                       "unchanged\nexit 0\n"
                       "[s]\nk = 1\n");
    EXPECT_EQ(entries(dir), names{});
}

// A value that the three-call parser, which knows no quotes, cannot be
// written as: the tool refuses to write it there (exit 3).
bool needs_quotes(const std::string &value)
{
    if (value.empty()) {
        return false;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool marks = false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        marks = marks || ((value[i] == '#' || value[i] == ';') && blank(value[i - 1]));
    }
    return marks || blank(value.front()) || blank(value.back()) || value[0] == '"' ||
           value[0] == '#' || value[0] == ';';
}

// Every case of the datatypes' table through set --schema, the values a
// type accepts in one set and those it refuses in another: the header's
// judgement is the tool's, with the words each refusal prints, and the
// file is untouched byte for byte. What set wrote passes check --schema.
TEST(ToolChangeSchema, EachTypeAcceptsAndRefusesAsTheHeaderJudges)
{
    const std::string dir = folder("types");
    const std::string schema = dir + "/types.schema";
    const std::string file = dir + "/types.conf";
    std::string types;
    unsigned long line = 0;
    std::vector<std::string> accepted{"set", "--schema", schema, file};
    std::vector<std::string> refused{"set", "--schema", schema, file};
    std::string refusals;
    for (int i = 0; i < datatype_case_count; ++i) {
        const datatype_case &c = datatype_cases[i];
        const std::string section = "t" + std::to_string(i);
        types += "[" + section + "]\n";
        ++line;
        for (int k = 0; k < 16 && c.accepted[k] != nullptr; ++k) {
            if (parser != parser_kind::tree && needs_quotes(c.accepted[k])) {
                continue;
            }
            const std::string key = "a" + std::to_string(k);
            types += key + " = " + c.type + "\n";
            ++line;
            accepted.insert(accepted.end(), {section, key, c.accepted[k]});
        }
        for (int k = 0; k < 24 && c.refused[k] != nullptr; ++k) {
            const std::string key = "r" + std::to_string(k);
            types += key + " = " + c.type + "\n";
            ++line;
            refused.insert(refused.end(), {section, key, c.refused[k]});
            // The three-call parser tells no lines, of the schema either.
            const std::string schema_line = parser == parser_kind::minimal ? "" : ":" + std::to_string(line);
            refusals += "set: key \"" + key + "\" in section \"" + section + "\": \"" + c.refused[k] + "\" is not " + c.phrase +
                        " (" + schema + schema_line + ")\n";
        }
    }
    put(schema, types);
    const outcome made = run(accepted);
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.status, 0);
    if (BRELCONFIG_CHECK_COMMAND) { // the device's tool has no check
        const outcome checked = run({"check", "--schema", schema, file});
        EXPECT_EQ(checked.err, "");
        EXPECT_EQ(checked.status, 0);
    }
    const std::string before = read_text(file);
    const outcome got = run(refused);
    EXPECT_EQ(got.err, refusals);
    EXPECT_EQ(got.status, 3);
    EXPECT_EQ(read_text(file), before);
    EXPECT_EQ(entries(dir), (names{"types.conf", "types.schema"}));
}

// What set, unset and merge refuse with a schema, and what they let pass:
// each case from the same file, which a refusal leaves byte for byte.
TEST(ToolChangeSchema, RefusesWhatTheSchemaDoesNotAllowAndWritesNothing)
{
    const std::string dir = folder("schema");
    const std::string s = put(dir + "/device.schema", "# the device\n"
                                                      "model = text(1,16) required\n"
                                                      "[network]\n"
                                                      "lan_mtu = range(576,9000) required\n"
                                                      "proto = one-of(dhcp,static) default dhcp\n"
                                                      "dns = text\n"
                                                      "[vlan*]\n"
                                                      "id = range(1,4094) required\n"
                                                      "ports = text(1,64) required\n");
    const std::string good = "model = br\n[network]\nlan_mtu = 1500\nproto = dhcp\n"
                             "[vlan10]\nid = 10\nports = 1 2\n";
    // An old file with old mistakes: a wrong value, a key and a section that
    // the schema does not name, a required key missing.
    const std::string old = "[network]\nlan_mtu = 15OO\nmtu6 = 1280\n[vpn]\non = 1\n";
    const std::string file = dir + "/device.conf";
    const std::string at = "(" + s + ":";
    const struct {
        const char *name;
        std::string before;
        std::vector<std::string> args; // FILE after the options, then the operands
        int status;
        std::string err;
        std::optional<std::string> after = {}; // when the file changes
        std::string input = {};
    } cases[] = {
        {"a good value", good, {"set", "--schema", s, "FILE", "network", "lan_mtu", "1400"}, 0, "",
         replaced(good, "1500", "1400")},
        {"a wrong value", good, {"set", "--schema", s, "FILE", "network", "lan_mtu", "15OO"}, 3,
         "set: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 " + at + "4)\n"},
        // Check's words, which quote every name.
        {"a name with blanks", good, {"set", "--schema", s, "FILE", "vlan_ 30 guest", "id", "5000"}, 3,
         "set: key \"id\" in section \"vlan_ 30 guest\": \"5000\" is not an integer in 1..4094 " + at + "8)\n"
         "set: section \"vlan_ 30 guest\": required key \"ports\" is missing " + at + "9)\n"},
        {"one wrong among good ones", good,
         {"set", "--schema=" + s, "FILE", "network", "lan_mtu", "1400", "network", "proto", "pppoe",
          "vlan10", "id", "11"},
         3, "set: key \"proto\" in section \"network\": \"pppoe\" is not one of dhcp, static " + at + "5)\n"},
        {"a key that the schema does not name", good,
         {"set", "--schema", s, "FILE", "network", "mtu", "1400"}, 3,
         "set: key \"mtu\" in section \"network\" is not in the schema (" + s + ")\n"},
        {"a section that the schema does not name", good,
         {"set", "--schema", s, "FILE", "vpn", "on", "1"}, 3,
         "set: section \"vpn\" is not in the schema (" + s + ")\n"},
        {"a required key removed", good, {"unset", "--schema", s, "FILE", "network", "lan_mtu"}, 3,
         "unset: section \"network\": required key \"lan_mtu\" is missing " + at + "4)\n"},
        {"the section \"\" removed with its required key", good,
         {"unset", "--schema", s, "FILE", "", "model"}, 3,
         "unset: section \"\" is missing: required key \"model\" " + at + "2)\n"},
        {"a key that is not required removed", good, {"unset", "--schema", s, "FILE", "network", "proto"},
         0, "", replaced(good, "proto = dhcp\n", "")},
        {"a required key of a pattern's section that stays", good,
         {"unset", "--schema", s, "FILE", "vlan10", "id"}, 3,
         "unset: section \"vlan10\": required key \"id\" is missing " + at + "8)\n"},
        // The section that the command was given, and its required key.
        {"a named section removed", good, {"remove-section", "--schema", s, "FILE", "network"}, 3,
         "remove-section: section \"network\" is missing: required key \"lan_mtu\" " + at + "4)\n"},
        {"a pattern's section removed whole", good,
         {"unset", "--schema", s, "FILE", "vlan10", "id", "vlan10", "ports"}, 0, "",
         replaced(good, "id = 10\nports = 1 2\n", "")},
        {"an absent key removed", good, {"unset", "--schema", s, "FILE", "network", "dns"}, 1, ""},
        {"merge: one wrong entry among good ones", good, {"merge", "--schema", s, "FILE", "-"}, 3,
         "(standard input):5: key \"id\" in section \"vlan10\": \"0\" is not an integer in 1..4094 " + at +
             "8)\n",
         std::nullopt, "[network]\nlan_mtu = 1400\ndns = x\n[vlan10]\nid = 0\n"},
        {"merge: a key that the schema does not name", good, {"merge", "--schema", s, "FILE", "-"}, 3,
         "(standard input):2: key \"lan_mtu6\" in section \"network\" is not in the schema (" + s + ")\n",
         std::nullopt, "[network]\nlan_mtu6 = 1400\n"},
        {"merge of good entries", good, {"merge", "--schema", s, "FILE", "-"}, 0, "",
         replaced(good, "proto = dhcp\n", "proto = dhcp\ndns = x\n"), "[network]\ndns = x\n"},
        // A new section comes with its required keys, in one set or one
        // merge: one that lacks them would be refused where it is read.
        {"a new section", good, {"set", "--schema", s, "FILE", "vlan20", "id", "20"}, 3,
         "set: section \"vlan20\": required key \"ports\" is missing " + at + "9)\n"},
        {"merge: a new section", good, {"merge", "--schema", s, "FILE", "-"}, 3,
         "(standard input):2: section \"vlan20\": required key \"ports\" is missing " + at + "9)\n",
         std::nullopt, "[vlan20]\nid = 20\n"},
        {"a new section with its required keys", good,
         {"set", "--schema", s, "FILE", "vlan20", "id", "20", "vlan20", "ports", "3"}, 0, "",
         good + "\n[vlan20]\nid = 20\nports = 3\n"},
        // A section that lacked a required key before is an old mistake.
        {"an old section", good + "[vlan30]\nid = 30\n", {"set", "--schema", s, "FILE", "vlan30", "id", "31"},
         0, "", good + "[vlan30]\nid = 31\n"},
        {"an old section under --strict", good + "[vlan30]\nid = 30\n",
         {"set", "--strict", "--schema", s, "FILE", "vlan30", "id", "31"}, 3,
         "FILE:8: section \"vlan30\": required key \"ports\" is missing " + at + "9)\n"},
        {"a whole new section under --strict", good,
         {"set", "--strict", "--schema", s, "FILE", "vlan20", "id", "20", "vlan20", "ports", "3"}, 0, "",
         good + "\n[vlan20]\nid = 20\nports = 3\n"},
        // Old mistakes do not stop a change that does not touch them.
        {"an old file", old, {"set", "--schema", s, "FILE", "network", "proto", "static"}, 0, "",
         replaced(old, "mtu6 = 1280\n", "mtu6 = 1280\nproto = static\n")},
        {"an old mistake made again", old, {"set", "--schema", s, "FILE", "network", "lan_mtu", "15OO"}, 3,
         "set: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 " + at + "4)\n"},
        {"an old file under --strict", old,
         {"set", "--schema", s, "--strict", "FILE", "network", "proto", "static"}, 3,
         "FILE:2: key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000 " + at +
             "4)\n"
             "FILE:3: key \"mtu6\" in section \"network\" is not in the schema (" + s + ")\n"
             "FILE:4: section \"vpn\" is not in the schema (" + s + ")\n"
             "FILE: section \"\" is missing: required key \"model\" " + at + "2)\n"},
        {"an old file mended under --strict", "[network]\nlan_mtu = 15OO\n",
         {"merge", "--strict", "--schema", s, "FILE", "-"}, 0, "",
         "model = br\n[network]\nlan_mtu = 1500\n", "model = br\n[network]\nlan_mtu = 1500\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(file, c.before);
        std::vector<std::string> args = c.args;
        std::replace(args.begin(), args.end(), std::string("FILE"), file);
        const outcome got = run(args, c.input);
        std::string err = c.err;
        for (std::size_t at_file; (at_file = err.find("FILE")) != std::string::npos;) {
            err.replace(at_file, 4, file);
        }
        EXPECT_EQ(got.err, parser == parser_kind::minimal ? without_lines(err) : err);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(read_text(file), c.after.value_or(c.before));
        EXPECT_EQ(entries(dir), (names{"device.conf", "device.schema"}));
    }
}

// strace's count of each system call that one run of the tool makes.
std::map<std::string, int> count_calls(const std::vector<std::string> &args)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return strace_counts(strace, words, testing::TempDir() + scratch_name + "/calls.txt");
}

std::vector<std::string> traced(const std::string &options, const std::vector<std::string> &args)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return strace_run(strace, options, words);
}

class ToolCommitSweep : public testing::Test {
protected:
    void SetUp() override
    {
        if (strace.empty()) {
            GTEST_SKIP() << "run with --strace=PATH";
        }
        dir_ = folder(testing::UnitTest::GetInstance()->current_test_info()->name());
        file_ = dir_ + "/device.conf";
    }

    const std::string old_ = "# device\n[network]\nlan_mtu = 1500   # bytes\nwan = dhcp\n";
    const std::string new_ = "# device\n[network]\nlan_mtu = 1400   # bytes\nwan = dhcp\n";
    std::vector<std::string> set_ = {"set", "", "network", "lan_mtu", "1400"};
    std::string dir_;
    std::string file_;
};

// The order that durability needs: the new file synced before the rename,
// the folder after it, and nothing else synced.
TEST_F(ToolCommitSweep, SyncsTheNewFileBeforeTheRenameAndTheFolderAfter)
{
    if (parser == parser_kind::minimal) {
        GTEST_SKIP();
    }
    put(file_, old_);
    set_[1] = file_;
    const std::string trace = dir_ + ".trace";
    std::vector<std::string> words{strace, "-y", "-o", trace, "-e",
                                   "trace=fsync,fdatasync,sync,syncfs,rename,renameat,renameat2"};
    words.insert(words.end(), tool_command.begin(), tool_command.end());
    words.insert(words.end(), set_.begin(), set_.end());
    const outcome got = spawn(words);
    ASSERT_EQ(got.status, 0) << got.err;
    std::vector<std::string> calls;
    std::istringstream lines(read_text(trace));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("+++")) {
            calls.push_back(line.substr(0, line.find(" = ")) + line.substr(line.rfind(" = ")));
        }
    }
    const std::string real = fs::canonical(dir_).string();
    const std::string temp = real + "/.device.conf.brelconfig-new";
    ASSERT_EQ(calls.size(), 3u) << read_text(trace);
    EXPECT_TRUE(calls[0].starts_with("fsync(") && calls[0].ends_with("<" + temp + ">) = 0")) << calls[0];
    EXPECT_EQ(calls[1], "rename(\"" + temp + "\", \"" + real + "/device.conf\") = 0");
    EXPECT_TRUE(calls[2].starts_with("fsync(") && calls[2].ends_with("<" + real + ">) = 0")) << calls[2];
    EXPECT_EQ(read_text(file_), new_);
    ::unlink(trace.c_str());
}

// Killed on entering any system call, at any count: the file is the old or
// the new one byte for byte, and the next set succeeds and leaves nothing
// else in the folder (a new file left by the killed writer is removed).
TEST_F(ToolCommitSweep, AKillAtAnySystemCallLeavesTheOldFileOrTheNew)
{
    put(file_, old_);
    set_[1] = file_;
    const std::map<std::string, int> calls = count_calls(set_);
    ASSERT_EQ(read_text(file_), new_);
    ASSERT_GT(calls.count("rename"), 0u);
    int runs = 0;
    int old_seen = 0;
    int new_seen = 0;
    for (const auto &[call, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            put(file_, old_);
            const outcome killed =
                spawn(traced("inject=" + call + ":signal=KILL:when=" + std::to_string(n), set_));
            EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
            const std::string now = read_text(file_);
            ++runs;
            old_seen += now == old_ ? 1 : 0;
            new_seen += now == new_ ? 1 : 0;
            EXPECT_TRUE(now == old_ || now == new_) << now;
            const outcome next = run({"set", file_, "network", "wan", "pppoe"});
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(read_text(file_), replaced(now, "dhcp", "pppoe"));
            EXPECT_EQ(entries(dir_), names{"device.conf"});
        }
    }
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
    std::printf("kill sweep: %zu system calls, %d runs: old file %d, new file %d\n", calls.size(), runs,
                old_seen, new_seen);
}

// A failed write, sync, rename, mode change or close, at each of its calls:
// exit 74 saying which step and why, the old file byte for byte and nothing
// left in the folder; a call whose failure does not matter (a close of a
// file only read) lets the set land. Only the folder's sync comes after the
// rename: then the new file stays, and the message says so.
// The status says which: 74 (the file as it was; 77 where the system says
// the right is missing, 75 for the lock, which another try may take), or 5
// once the rename has landed.
TEST_F(ToolCommitSweep, EveryFailureLeavesTheOldFileAndExitsForItsStep)
{
    put(file_, old_);
    set_[1] = file_;
    const std::map<std::string, int> calls = count_calls(set_);
    const std::string shown = "brelconfig: " + file_ + ": ";
    const auto cannot = [&shown](const char *step, int error) {
        return shown + "cannot " + step + ": " + std::strerror(error) + "\n";
    };
    // Each injection at each count of its call; the message it must give
    // exactly once (its call once reaching the step), with its status.
    const struct {
        const char *call;
        const char *injection;
        std::string message;
        int status;
    } failures[] = {
        {"write", "error=ENOSPC", cannot("write the new file", ENOSPC), 74},
        {"write", "error=EDQUOT", cannot("write the new file", EDQUOT), 74},
        // A write that claims more than it wrote is caught on reading back.
        {"write", "retval=1", shown + "cannot write the new file: it reads back otherwise\n", 74},
        {"fsync", "error=EIO", cannot("sync the new file", EIO), 74},
        // The folder's sync, the one step after the rename.
        {"fsync", "error=EIO", shown + "changed, but cannot sync its folder: Input/output error\n", 5},
        {"rename", "error=EROFS", cannot("rename the new file over it", EROFS), 74},
        {"rename", "error=EACCES", cannot("rename the new file over it", EACCES), 77},
        {"close", "error=EIO", cannot("close the new file", EIO), 74},
        {"fchmod", "error=EPERM", cannot("set the new file's mode", EPERM), 77},
        {"flock", "error=ENOLCK", cannot("lock it", ENOLCK), 75},
    };
    int runs = 0;
    for (const auto &f : failures) {
        const auto found = calls.find(f.call);
        ASSERT_NE(found, calls.end()) << f.call;
        int given = 0;
        for (int n = 1; n <= found->second; ++n) {
            SCOPED_TRACE(std::string(f.call) + " " + f.injection + " #" + std::to_string(n));
            put(file_, old_);
            const outcome got = spawn(traced("inject=" + std::string(f.call) + ":" + f.injection +
                                                 ":when=" + std::to_string(n),
                                             set_));
            ++runs;
            const bool landed = got.status == 0 || got.err.starts_with(shown + "changed, but cannot sync its folder");
            // The dynamic loader gives up on a failed close of a library
            // before the tool runs.
            const bool not_run = got.status == 127 && got.err.find("error while loading shared libraries") != std::string::npos;
            const int status = got.status;
            EXPECT_TRUE(status == 0 || status == 74 || status == 75 || status == 77 ||
                        (status == 5 && landed) || not_run)
                << status << got.err;
            EXPECT_EQ(read_text(file_), landed ? new_ : old_) << got.err;
            EXPECT_EQ(entries(dir_), names{"device.conf"});
            if (got.err == f.message) {
                EXPECT_EQ(status, f.status);
                ++given;
            }
        }
        EXPECT_EQ(given, 1) << f.message;
    }
    std::printf("failure sweep: %d runs\n", runs);
}

// Eight writers, each setting 100 keys of its own in one file, one process
// per key, while readers load the file in a loop: every key lands and no
// read fails. The outcome does not depend on the interleaving.
TEST(ToolWriters, EightWritersOfAHundredKeysAndReadersLoseNothing)
{
    const std::string dir = folder("writers");
    const std::string file = put(dir + "/shared.conf", "# shared\n[reader]\nalive = yes\n");
    constexpr int writers = 8;
    constexpr int keys = 100;
    std::atomic<bool> writing{true};
    std::atomic<int> failed_sets{0};
    std::atomic<int> reads{0};
    std::atomic<int> failed_reads{0};
    std::vector<std::string> first_errors(writers + 2);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int k = 0; k < keys; ++k) {
                const std::string value = std::to_string(w) + "_" + std::to_string(k);
                const outcome got = run({"set", file, "w" + std::to_string(w), "k" + std::to_string(k), value});
                if (got.status != 0 && failed_sets++ == 0) {
                    first_errors[w] = got.err;
                }
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&, r] {
            do {
                const outcome got = run({"get", file, "reader", "alive"});
                ++reads;
                if ((got.status != 0 || got.out != "yes\n") && failed_reads++ == 0) {
                    first_errors[writers + r] = got.err;
                }
            } while (writing);
        });
    }
    for (int w = 0; w < writers; ++w) {
        threads[w].join();
    }
    writing = false;
    for (std::size_t t = writers; t < threads.size(); ++t) {
        threads[t].join();
    }
    EXPECT_EQ(failed_sets, 0);
    EXPECT_EQ(failed_reads, 0);
    for (const std::string &e : first_errors) {
        EXPECT_EQ(e, "");
    }
    for (int w = 0; w < writers; ++w) {
        std::string section = "[w" + std::to_string(w) + "]\n";
        for (int k = 0; k < keys; ++k) {
            section += "k" + std::to_string(k) + " = " + std::to_string(w) + "_" + std::to_string(k) + "\n";
        }
        EXPECT_EQ(run({"show", file, "w" + std::to_string(w)}).out, section);
    }
    EXPECT_EQ(entries(dir), names{"shared.conf"});
    std::printf("writers: %d sets, %d reads\n", writers * keys, reads.load());
}


// Four writers of 100 keys each, one process per set, while readers of
// every kind loop: no reader ever fails, and each shows, exports or lists
// one version of the file whole (each writer's section a run k0, k1, ...).
TEST(ToolWriters, ReadersOfEveryKindReadOneVersionWhileWritersReplaceTheFile)
{
    const std::string dir = folder("readers");
    const std::string file = put(dir + "/shared.conf", "# shared\n[reader]\nalive = yes\n");
    // 400 sets: without one version per command, about one read in twenty
    // fails here ("changed while it was read"), from the first hundred on.
    constexpr int writers = 4;
    constexpr int keys = 100;
    // A writer's section in any one version: its first n keys.
    const auto section_of = [](int w, int n, bool show) {
        std::string text = show ? "[w" + std::to_string(w) + "]\n" : "";
        for (int k = 0; k < n; ++k) {
            const std::string value = std::to_string(w) + "_" + std::to_string(k);
            text += show ? "k" + std::to_string(k) + " = " + value + "\n"
                         : "p_k" + std::to_string(k) + "='" + value + "'\n";
        }
        return text;
    };
    // A show of one version: the reader's section, then each writer's that
    // has keys yet, in the order they came, each its first keys. The
    // number of writers whose sections are whole goes to whole.
    const auto one_version = [&](const std::string &shown, int *whole = nullptr) {
        const std::string head = "[reader]\nalive = yes\n";
        if (shown.rfind(head, 0) != 0) {
            return false;
        }
        std::set<int> seen;
        for (std::size_t at = head.size(); at < shown.size();) {
            const std::size_t end = std::min(shown.find("\n\n", at + 1), shown.size());
            const std::string part = shown.substr(at, end + 1 - at);
            const int w = part.size() > 3 && part.rfind("\n[w", 0) == 0 ? part[3] - '0' : -1;
            const int n = static_cast<int>(std::count(part.begin(), part.end(), '\n')) - 2;
            if (w < 0 || w >= writers || !seen.insert(w).second || part != "\n" + section_of(w, n, true)) {
                return false;
            }
            if (whole != nullptr && n == keys) {
                ++*whole;
            }
            at = end + 1;
        }
        return true;
    };
    std::atomic<bool> writing{true};
    std::atomic<int> failed_sets{0};
    std::atomic<int> reads{0};
    std::atomic<int> failed_reads{0};
    std::mutex first_lock;
    std::string first_error;
    std::set<std::string> shown;
    const auto failed = [&](const std::string &what, const outcome &got) {
        ++failed_reads;
        const std::lock_guard<std::mutex> hold(first_lock);
        if (first_error.empty()) {
            first_error = what + ": " + std::to_string(got.status) + " " + got.err + got.out.substr(0, 200);
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int k = 0; k < keys; ++k) {
                const std::string value = std::to_string(w) + "_" + std::to_string(k);
                failed_sets += run({"set", file, "w" + std::to_string(w), "k" + std::to_string(k), value}).status != 0;
            }
        });
    }
    // Each reader as a script runs it, judged on what it printed.
    const std::vector<std::pair<std::vector<std::string>, std::function<bool(const std::string &)>>> readers{
        {{"show", file}, one_version},
        {{"export", "--prefix", "p_", file, "w1"},
         [&](const std::string &out) {
             const int n = static_cast<int>(std::count(out.begin(), out.end(), '\n'));
             return out == section_of(1, n, false);
         }},
        {{"check", "--strict", file}, [](const std::string &out) { return out.empty(); }},
        {{"get", file, "reader", "alive"}, [](const std::string &out) { return out == "yes\n"; }},
        {{"sections", file, "w*"},
         [](const std::string &out) {
             std::set<std::string> lines;
             for (std::size_t at = 0; at < out.size(); at += 3) {
                 const std::string line = out.substr(at, 3);
                 if (line.size() != 3 || line[0] != 'w' || line[1] < '0' || line[1] >= '0' + writers ||
                     line[2] != '\n' || !lines.insert(line).second) {
                     return false;
                 }
             }
             return true;
         }},
        {{"keys", file, "w2"},
         [](const std::string &out) {
             std::string want;
             for (int k = 0; want.size() < out.size(); ++k) {
                 want += "k" + std::to_string(k) + "\n";
             }
             return out == want;
         }},
    };
    for (const auto &[args, good] : readers) {
        threads.emplace_back([&, args = args, good = good] {
            do {
                const outcome got = run(args);
                ++reads;
                // export, sections and keys exit 1 until the first key they
                // look for lands.
                const bool absent = got.status == 1 && got.err.empty() && got.out.empty() &&
                                    args[0] != "show" && args[0] != "get" && args[0] != "check";
                if (!absent && (got.status != 0 || !got.err.empty() || !good(got.out))) {
                    failed(args[0], got);
                }
                if (args[0] == "show" && got.status == 0) {
                    const std::lock_guard<std::mutex> hold(first_lock);
                    shown.insert(got.out);
                }
            } while (writing);
        });
    }
    for (int w = 0; w < writers; ++w) {
        threads[w].join();
    }
    writing = false;
    for (std::size_t t = writers; t < threads.size(); ++t) {
        threads[t].join();
    }
    EXPECT_EQ(failed_sets, 0);
    EXPECT_EQ(failed_reads, 0) << first_error;
    // Every show loads, as the same text.
    if (BRELCONFIG_CHECK_COMMAND) {
        std::vector<std::string> check{"check", "--strict"};
        int n = 0;
        for (const std::string &text : shown) {
            check.push_back(put(dir + "/shown" + std::to_string(n++) + ".conf", text));
        }
        const outcome loads = run(check);
        EXPECT_EQ(loads.status, 0) << loads.err;
    }
    int whole = 0;
    EXPECT_TRUE(one_version(run({"show", file}).out, &whole));
    EXPECT_EQ(whole, writers);
    std::printf("readers: %d sets, %d reads, %zu versions shown\n", writers * keys, reads.load(), shown.size());
}

// The tool under ptrace, natively, held on entering the first system call
// that hold_at takes while at_hold runs.
traced_outcome run_held(const std::vector<std::string> &args,
                        const std::function<bool(const system_call &)> &hold_at,
                        const std::function<void()> &at_hold)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return run_traced(words, hold_at, at_hold);
}

// The new file's sync: after its write, before the check and the rename.
bool syncs(const system_call &call)
{
    return call.number == SYS_fsync;
}

timespec changed_at(const std::string &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ctim;
}

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Each reader reads one version: held on entering its second open of the
// file (by its name or through the descriptor it holds), while a writer
// renames a new file over it, it prints what the first version holds.
TEST(ToolHeld, EachReaderReadsTheVersionItOpenedFirst)
{
    const std::string dir = folder("held_readers");
    const std::string file = dir + "/f.conf";
    const std::string first = "[s]\nk = 1\n[t]\nj = 2\n";
    const struct {
        std::vector<std::string> args; // after the command, FILE first
        std::string out;
    } cases[] = {
        {{"show", ""}, "[s]\nk = 1\n\n[t]\nj = 2\n"},
        {{"export", "", "s"}, "k='1'\n"},
        {{"check", "--strict", ""}, ""},
        {{"sections", ""}, "s\nt\n"},
        {{"keys", "", "t"}, "j\n"},
    };
    for (const auto &c : cases) {
        if (!BRELCONFIG_CHECK_COMMAND && c.args[0] == "check") {
            continue;
        }
        std::vector<std::string> args = c.args;
        *std::find(args.begin(), args.end(), "") = file;
        SCOPED_TRACE(args[0]);
        put(file, first);
        int opens = 0;
        const auto second_open = [&](const system_call &call) {
            if (call.number != SYS_openat) {
                return false;
            }
            const std::string path = call.text_at(call.args[1]);
            return (path == file || path.starts_with("/proc/self/fd/")) && ++opens == 2;
        };
        const traced_outcome got = run_held(args, second_open, [&] {
            ::rename(put(dir + "/next.conf", "[s]\nk = 2\n").c_str(), file.c_str());
        });
        EXPECT_TRUE(got.held);
        EXPECT_EQ(got.result.err, "");
        EXPECT_EQ(got.result.status, 0);
        EXPECT_EQ(got.result.out, c.out);
    }
}

// A writer that takes no lock (sed -i, cat >) changes the file while a set
// is held between its write and its rename: the set renames nothing, says
// so, and the other writer's file stays.
TEST(ToolHeld, AFileChangedBeforeTheRenameIsLeftToItsWriter)
{
    const std::string dir = folder("foreign");
    const std::string file = dir + "/f.conf";
    const std::string before = "[s]\nk = 1\n";
    const struct {
        const char *name;
        std::string theirs; // empty: the file is removed
        bool in_place;      // written over the same inode, as cat > does
        bool made = false;  // the file did not exist when the set began
    } cases[] = {
        {"replaced, as by mv or sed -i", "[s]\nk = theirs\n", false},
        {"rewritten in place with as many bytes", "[s]\nk = 9\n", true},
        {"rewritten in place, longer", "[s]\nk = 1\nj = 2\n", true},
        {"removed", "", false},
        {"made while the set made it", "[s]\nk = theirs\n", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.made) {
            ::unlink(file.c_str());
        } else {
            put(file, before);
        }
        const timespec was = changed_at(file);
        const traced_outcome got = run_held({"set", file, "s", "k", "2"}, syncs, [&] {
            if (c.theirs.empty()) {
                ::unlink(file.c_str());
            } else if (!c.in_place) {
                ::rename(put(dir + "/theirs.conf", c.theirs).c_str(), file.c_str());
            } else {
                // The change time counts in clock ticks: write until it moves.
                do {
                    put(file, c.theirs);
                } while (same_time(changed_at(file), was));
            }
        });
        EXPECT_TRUE(got.held);
        EXPECT_EQ(got.result.status, 75);
        EXPECT_EQ(got.result.err,
                  "brelconfig: " + file + ": changed by another writer meanwhile; nothing written\n");
        EXPECT_EQ(read_text(file), c.theirs);
        EXPECT_EQ(entries(dir), c.theirs.empty() ? names{} : names{"f.conf"});
    }
}

// The writer reads the file that it locked, even when another writer
// renames a new one over it before the reading: the change is then
// refused for what it is, and the other writer's file stays.
TEST(ToolHeld, AWriterReadsTheFileItLocked)
{
    const std::string dir = folder("held_writer");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    int opens = 0;
    const auto first_reading = [&](const system_call &call) {
        if (call.number != SYS_openat) {
            return false;
        }
        const std::string path = call.text_at(call.args[1]);
        return (path == file || path.starts_with("/proc/self/fd/")) && ++opens == 2;
    };
    const traced_outcome got = run_held({"set", file, "s", "k", "2"}, first_reading, [&] {
        ::rename(put(dir + "/theirs.conf", "[s]\nk = 9\nj = 1\n").c_str(), file.c_str());
    });
    EXPECT_TRUE(got.held);
    EXPECT_EQ(got.result.status, 75);
    EXPECT_EQ(got.result.err, "brelconfig: " + file + ": changed by another writer meanwhile; nothing written\n");
    EXPECT_EQ(read_text(file), "[s]\nk = 9\nj = 1\n");
    EXPECT_EQ(entries(dir), names{"f.conf"});
}

// crudini locks with lockf, which flock does not see: the tool takes a
// record lock too, so each waits for the other.
TEST(ToolHeld, LockfWritersAndTheToolExcludeEachOther)
{
    const std::string dir = folder("lockf");
    const std::string file = put(dir + "/f.conf", "[s]\nk = 1\n");
    // A lockf writer while the tool holds its lock: refused.
    const traced_outcome held = run_held({"set", file, "s", "k", "2"}, syncs, [&] {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        errno = 0;
        EXPECT_EQ(::lockf(fd, F_TLOCK, 0), -1);
        EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << std::strerror(errno);
        ::close(fd);
    });
    EXPECT_TRUE(held.held);
    EXPECT_EQ(held.result.status, 0) << held.result.err;
    EXPECT_EQ(read_text(file), "[s]\nk = 2\n");
    // The tool while a lockf writer holds its lock: it waits in its record
    // lock, the other writer replaces the file and lets go, and the tool's
    // change lands on the other's.
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::lockf(fd, F_LOCK, 0), 0);
    const auto record_lock = [](const system_call &call) {
        return call.number == SYS_fcntl && call.args[1] == F_OFD_SETLKW;
    };
    const traced_outcome waited = run_held({"set", file, "s", "k", "3"}, record_lock, [&] {
        ::rename(put(dir + "/theirs.conf", "[s]\nk = 2\nj = theirs\n").c_str(), file.c_str());
        ::close(fd);
    });
    EXPECT_TRUE(waited.held);
    EXPECT_EQ(waited.result.status, 0) << waited.result.err;
    EXPECT_EQ(read_text(file), "[s]\nk = 3\nj = theirs\n");
    EXPECT_EQ(entries(dir), names{"f.conf"});
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    int at = 1;
    const std::string kind = argc > at ? argv[at++] : "";
    if (kind == "--parser=tree" || kind == "--parser=minimal" || kind == "--parser=any") {
        parser = kind == "--parser=tree"      ? parser_kind::tree
                 : kind == "--parser=minimal" ? parser_kind::minimal
                                              : parser_kind::any;
        if (at < argc && std::string_view(argv[at]).starts_with("--strace=")) {
            strace = argv[at++] + std::strlen("--strace=");
        }
        tool_command.assign(argv + at, argv + argc);
        scratch_name = "tool_change_tests_" + kind.substr(kind.find('=') + 1) + "." +
                       std::to_string(::getpid());
        fs::create_directories(testing::TempDir() + scratch_name);
    }
    if (tool_command.empty()) {
        std::fprintf(stderr, "usage: tool_change_tests --parser=tree|minimal|any [--strace=PATH] [EMULATOR...] TOOL\n");
        return 2;
    }
    // A journal folder of this run's own, which its changes never need.
    ::setenv("BRELCONFIG_JOURNAL", (testing::TempDir() + scratch_name + "/journal").c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);
    const int status = RUN_ALL_TESTS();
    if (status == 0) {
        fs::remove_all(testing::TempDir() + scratch_name);
    }
    return status;
}
