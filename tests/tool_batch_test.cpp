// SPDX-License-Identifier: MIT
// batch, the journal and the changes that await confirmation, through the
// built tool: one commit of every file that a batch names or none, lines
// judged before anything is written and named when refused, records that
// are damaged or that others may write refused, the rollback by the
// deadline, by rollback and by recover after a restart, the waiter
// detached, and (natively, with strace) the commit, a recovery and a
// rollback killed and failed at each of their system calls.
//
//   tool_batch_tests --parser=tree|minimal|any [--strace=PATH] [EMULATOR...] TOOL
//
// Every test has a journal folder of its own (BRELCONFIG_JOURNAL) and a
// system log of its own (BRELCONFIG_SYSLOG), a socket that it reads.
#include "scratch_file.h"
#include "spawn_captured.h"
#include "strace_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <climits>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using names = std::vector<std::string>;

std::vector<std::string> tool_command;
std::string strace;
std::string scratch; // this run's folder

outcome run(const std::vector<std::string> &args, const std::string &input = {})
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, input);
}

std::string put(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// The names in a folder, sorted; none for one that does not exist.
names entries(const std::string &dir)
{
    names found;
    std::error_code ignored;
    for (const fs::directory_entry &e : fs::directory_iterator(dir, ignored)) {
        found.push_back(e.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A test's place: two folders of files, a journal folder (not made) and a
// system log, all its own.
struct place {
    explicit place(const std::string &name)
        : root(scratch + "/" + name), a(root + "/a"), b(root + "/b"), journal(root + "/journal")
    {
        fs::remove_all(root);
        fs::create_directories(a);
        fs::create_directories(b);
        a = fs::canonical(a).string();
        b = fs::canonical(b).string();
        journal = fs::canonical(root).string() + "/journal";
        ::setenv("BRELCONFIG_JOURNAL", journal.c_str(), 1);
    }

    std::string root, a, b, journal;
};

// The system log's socket: each line sent to it, "PRIORITY TEXT", with the
// program's name and process checked and dropped.
class system_log {
public:
    explicit system_log(const std::string &path) : path_(path)
    {
        ::unlink(path.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0) << path;
        ::setenv("BRELCONFIG_SYSLOG", path.c_str(), 1);
    }
    ~system_log()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
        ::setenv("BRELCONFIG_SYSLOG", (scratch + "/no-log").c_str(), 1);
    }

    names lines()
    {
        names got;
        char datagram[2048];
        for (ssize_t n; (n = ::recv(fd_, datagram, sizeof datagram, MSG_DONTWAIT)) > 0;) {
            const std::string line(datagram, static_cast<std::size_t>(n));
            const std::size_t name = line.find(">brelconfig[");
            const std::size_t text = line.find("]: ");
            EXPECT_TRUE(line.starts_with("<") && name != std::string::npos && text != std::string::npos) << line;
            got.push_back(line.substr(1, name - 1) + " " + line.substr(text + 3));
        }
        return got;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// The record of change id in the journal, in whatever state, or "".
std::string record_of(const std::string &journal, const std::string &id)
{
    for (const std::string &name : entries(journal)) {
        if (name.starts_with(id + ".")) {
            return journal + "/" + name;
        }
    }
    return "";
}

// Waits until the waiter of change id has ended: it holds its record's lock
// while it lives, and its end lets it go.
void wait_for_waiter(const std::string &journal, const std::string &id)
{
    const int fd = ::open(record_of(journal, id).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        ::close(fd);
    }
}

// The processes that hold the record of change id open: its waiter.
std::vector<pid_t> holders_of(const std::string &journal, const std::string &id)
{
    struct stat record{};
    std::vector<pid_t> found;
    if (::stat(record_of(journal, id).c_str(), &record) != 0) {
        return found;
    }
    for (const fs::directory_entry &process : fs::directory_iterator("/proc")) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == ::getpid()) {
            continue;
        }
        std::error_code ignored;
        for (const fs::directory_entry &fd : fs::directory_iterator(process.path() / "fd", ignored)) {
            struct stat held{};
            if (::stat(fd.path().c_str(), &held) == 0 && held.st_ino == record.st_ino &&
                held.st_dev == record.st_dev) {
                found.push_back(std::stoi(pid));
                break;
            }
        }
    }
    return found;
}

// Kills the waiter of change id, as a restart does, and waits for its end.
void kill_waiter(const std::string &journal, const std::string &id)
{
    for (const pid_t pid : holders_of(journal, id)) {
        ::kill(pid, SIGKILL);
    }
    wait_for_waiter(journal, id);
}

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The first line of a usage error, without the usage after it.
std::string first_line(const std::string &text)
{
    return text.substr(0, text.find('\n') + 1);
}

const std::string net_old = "# lan\n[net]\naddr = 192.168.1.1   # the router\nmask = 255.255.255.0\n";
const std::string fw_old = "[fw]\nrule = allow lan\n\n[dhcp]\nrange = 100-200\n";
const std::string dns_old = "[dns]\nserver = 9.9.9.9\n";

// The files of a test: network and dns in folder a, firewall in b.
struct device_files {
    explicit device_files(const place &p)
        : net(put(p.a + "/net.conf", net_old)), dns(put(p.a + "/dns.conf", dns_old)),
          fw(put(p.b + "/fw.conf", fw_old))
    {
    }
    bool old() const { return read_text(net) == net_old && read_text(dns) == dns_old && read_text(fw) == fw_old; }

    std::string net, dns, fw;
};

// What a batch over the three files makes of them.
const std::string lan_lines = "set NET net addr 10.0.0.1\n"
                              "set FW fw rule 'allow 10.0.0.0/8'\n"
                              "set DNS dns server 10.0.0.53\n";
const std::string net_new = "# lan\n[net]\naddr = 10.0.0.1   # the router\nmask = 255.255.255.0\n";
const std::string fw_new = "[fw]\nrule = allow 10.0.0.0/8\n\n[dhcp]\nrange = 100-200\n";
const std::string dns_new = "[dns]\nserver = 10.0.0.53\n";

std::string with_files(std::string text, const device_files &f)
{
    for (const auto &[from, to] : {std::pair{"NET", f.net}, {"FW", f.fw}, {"DNS", f.dns}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
            text.replace(at, std::strlen(from), to);
        }
    }
    return text;
}

bool all_new(const device_files &f)
{
    return read_text(f.net) == net_new && read_text(f.dns) == dns_new && read_text(f.fw) == fw_new;
}

// A batch's lines over several files in two folders make one commit: the
// lines on one file in their order, quoted as a shell quotes, blank lines
// and comments skipped; --report and --changed-sections name each file as
// its first line did; nothing is left beside the files or in the journal,
// which is private.
TEST(ToolBatch, AllLinesMakeOneCommitOfEveryFileTheyName)
{
    const place p("all_lines");
    const device_files f(p);
    const std::string changes = put(p.root + "/changes.conf", "[dhcp]\nrange = 50-60\nlease = 3600\n");
    const std::string made = p.b + "/vlan.conf";
    const std::string lines = "# the LAN page\n"
                              "\n"
                              "set " + f.net + " net addr 10.0.0.1\n"
                              "   \t\n"
                              "set " + f.fw + " fw rule \"allow \\\"lan\\\" #2\"\n"
                              "merge " + f.fw + " " + changes + "\n"
                              "rename-section " + f.net + " net lan\n"
                              "unset " + f.net + " lan mask\n"
                              "set " + made + " 'vlan 30' ports 'eth0 eth1'\n"
                              "remove-section " + f.dns + " dns\n";
    const outcome got = run({"batch", "--report", "--changed-sections"}, lines);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, "changed " + f.net + "\n"
                       "changed " + f.fw + "\n"
                       "changed " + made + "\n"
                       "changed " + f.dns + "\n" +
                       f.net + " net\n" + f.net + " lan\n" +
                       f.fw + " fw\n" + f.fw + " dhcp\n" +
                       made + " vlan 30\n" +
                       f.dns + " dns\n");
    EXPECT_EQ(read_text(f.net), "# lan\n[lan]\naddr = 10.0.0.1   # the router\n");
    EXPECT_EQ(read_text(f.fw), "[fw]\nrule = \"allow \\\"lan\\\" #2\"\n\n[dhcp]\nrange = 50-60\nlease = 3600\n");
    EXPECT_EQ(read_text(made), "[vlan 30]\nports = eth0 eth1\n");
    EXPECT_EQ(read_text(f.dns), "");
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    EXPECT_EQ(entries(p.b), (names{"fw.conf", "vlan.conf"}));
    EXPECT_EQ(entries(p.journal), names{});
    struct stat journal{};
    ASSERT_EQ(::stat(p.journal.c_str(), &journal), 0);
    EXPECT_EQ(journal.st_mode & 07777, 0700u);
    // Changes that change nothing write nothing, and say so per file.
    const outcome again = run({"batch", "--report"}, "set " + f.net + " lan addr 10.0.0.1\n");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "unchanged " + f.net + "\n");
    // A batch of no lines is no change.
    EXPECT_EQ(run({"batch", "--report"}, "# nothing\n\n").out, "");
}

// Files on different file systems, and the journal on a third: each new
// version is written and renamed on its file's own (a tmpfs here, which
// needs root to mount).
TEST(ToolBatch, FilesOnDifferentFileSystemsCommitAsOne)
{
    const place p("file_systems");
    const device_files f(p);
    const std::string mounted = p.root + "/tmpfs";
    fs::create_directories(mounted);
    const outcome mount = spawn({"mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mounted});
    if (mount.status != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.err;
    }
    const std::string other = put(mounted + "/dhcp.conf", "[dhcp]\nrange = 100-200\n");
    fs::create_directories(mounted + "/journal");
    const outcome got = run({"batch", "--journal", mounted + "/journal", "--confirm-within", "3600"},
                            "set " + f.net + " net addr 10.0.0.1\nset " + other + " dhcp range 50-60\n");
    EXPECT_EQ(got.status, 0) << got.err;
    const std::string id = got.out.substr(0, 16);
    EXPECT_EQ(read_text(other), "[dhcp]\nrange = 50-60\n");
    EXPECT_EQ(read_text(f.net), net_new);
    EXPECT_EQ(run({"rollback", "--journal", mounted + "/journal", id}).status, 0);
    wait_for_waiter(mounted + "/journal", id);
    EXPECT_EQ(read_text(other), "[dhcp]\nrange = 100-200\n");
    EXPECT_EQ(read_text(f.net), net_old);
    EXPECT_EQ(entries(mounted), (names{"dhcp.conf", "journal"}));
    // Lazily: the waiter's last descriptors close after its lock.
    spawn({"umount", "-l", mounted});
}

// Two spellings of one file are one file: one commit of it, both changes
// in their order, and a schema given for a third spelling judges both.
TEST(ToolBatch, TwoSpellingsOfOneFileAreOneFile)
{
    const place p("spellings");
    const device_files f(p);
    const std::string schema = put(p.root + "/net.schema", "[net]\naddr = ipv4\nmask = ipv4\n");
    const std::string other = p.b + "/../a/net.conf";
    const std::string lines = "set " + other + " net addr 10.0.0.1\nset " + f.net + " net mask 255.0.0.0\n";
    const outcome got = run({"batch", "--report", "--schema-for", p.a + "/./net.conf=" + schema}, lines);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "changed " + other + "\n");
    EXPECT_EQ(read_text(f.net), "# lan\n[net]\naddr = 10.0.0.1   # the router\nmask = 255.0.0.0\n");
    const outcome refused =
        run({"batch", "--schema-for", p.a + "/./net.conf=" + schema}, "set " + f.dns + " dns server x\nset " + other + " net mask 255.0.0.x\n");
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "-:2: " + other + ": key \"mask\" in section \"net\": \"255.0.0.x\" is not an IPv4 address (" + schema + ":3)\n");
    EXPECT_EQ(read_text(f.dns), dns_old);
}

// A hard link is another file's second name, which no spelling tells: a
// batch that names both is refused, rather than wait for its own lock.
TEST(ToolBatch, TwoNamesOfOneFileByAHardLinkAreRefused)
{
    const place p("hard_links");
    const device_files f(p);
    const std::string link = p.b + "/net-link.conf";
    ASSERT_EQ(::link(f.net.c_str(), link.c_str()), 0);
    const outcome got = run({"batch"}, "set " + f.net + " net addr 10.0.0.1\nset " + link + " net mask 255.0.0.0\n");
    EXPECT_EQ(got.status, 64);
    EXPECT_EQ(got.err, "brelconfig: -:2: " + link + ": is a second name of " + f.net + " (a hard link): name it once\n");
    EXPECT_EQ(read_text(f.net), net_old);
}

// A file not made yet locks its folder until it exists: two new files in
// one folder, and one in the journal folder that the change holds already,
// share that lock, where a second lock of the folder would wait for the
// change itself for ever (the harness kills it then, and says so).
TEST(ToolBatch, NewFilesInAFolderLockedAlreadyAreMade)
{
    const place p("new_files");
    fs::create_directory(p.journal);
    fs::permissions(p.journal, fs::perms::owner_all, fs::perm_options::replace);
    const std::string one = p.a + "/one.conf";
    const std::string two = p.a + "/two.conf";
    const std::string three = p.journal + "/three.conf";
    const outcome batch = run({"batch"}, "set " + one + " s k 1\nset " + two + " s k 2\nset " + three + " s k 3\n");
    EXPECT_EQ(batch.status, 0) << batch.err;
    const outcome set = run({"set", p.journal + "/four.conf", "s", "k", "4"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(read_text(one), "[s]\nk = 1\n");
    EXPECT_EQ(read_text(two), "[s]\nk = 2\n");
    EXPECT_EQ(read_text(three), "[s]\nk = 3\n");
    EXPECT_EQ(read_text(p.journal + "/four.conf"), "[s]\nk = 4\n");
    EXPECT_EQ(entries(p.journal), (names{"four.conf", "three.conf"}));
}

// Every line is read and judged before anything is written: a line that
// does not parse, a command that is no change, a usage error, a refused
// value, a missing file, each named by its line; no file changes, and
// nothing is left beside the files or in the journal.
TEST(ToolBatch, AnyLineThatFailsWritesNothing)
{
    const place p("refused");
    const device_files f(p);
    const std::string schema = put(p.root + "/fw.schema", "[fw]\nrule = text\nport = port\n[dhcp]\nrange = text\n"
                                                          "[vlan*]\nid = int required\nports = text required\n");
    const std::string good = "set NET net addr 10.0.0.1\nset DNS dns server 10.0.0.53\n";
    const struct {
        std::vector<std::string> options;
        std::string lines;
        int status;
        std::string err; // its first line
    } cases[] = {
        {{}, good + "set FW fw rule 'open\n", 64, "brelconfig: -:3: a quote that the line does not close\n"},
        {{}, good + "set FW fw rule open\\\n", 64, "brelconfig: -:3: \\ at the end of the line\n"},
        {{}, good + std::string("set FW fw rule o\0pen\n", 21), 64, "brelconfig: -:3: a NUL byte\n"},
        {{}, "\n# two\nset NET net addr\n" + good, 64, "brelconfig: -:3: set needs FILE SECTION KEY VALUE\n"},
        {{}, good + "set NET net addr 1 mask\n", 64, "brelconfig: -:3: set takes SECTION KEY VALUE in threes\n"},
        {{}, good + "frobnicate NET\n", 64,
         "brelconfig: -:3: 'frobnicate' is not a change: a line is set, unset, merge, remove-section or rename-section\n"},
        {{}, good + "get NET net addr\n", 64,
         "brelconfig: -:3: 'get' is not a change: a line is set, unset, merge, remove-section or rename-section\n"},
        {{}, good + "set --report NET net addr 2\n", 64, "brelconfig: -:3: '--report' is an option of batch, not of a line\n"},
        {{}, good + "set --confirm-within 9 NET net addr 2\n", 64,
         "brelconfig: -:3: '--confirm-within' is an option of batch, not of a line\n"},
        {{}, good + "merge NET -\n", 64,
         "brelconfig: -:3: merge cannot read CHANGES from standard input: the lines are there\n"},
        {{}, good + "set - net addr 2\n", 64, "brelconfig: -:3: set cannot change standard input\n"},
        {{"extra"}, good, 64, "brelconfig: unexpected operand 'extra'\n"},
        {{"--schema-for", "FW"}, good, 64, "brelconfig: --schema-for \"FW\" is not FILE=SCHEMA\n"},
        {{"--strict"}, good, 64, "brelconfig: --strict needs --schema or --schema-for\n"},
        {{"--confirm-within", "ninety"}, good, 64, "brelconfig: --confirm-within \"ninety\" is not a number of seconds\n"},
        // After the lines are read: the changes themselves.
        {{}, good + "unset FW fw nosuch\n", 1, ""},
        {{}, good + "unset " + p.b + "/missing.conf s k\n", 66, "brelconfig: -:3: " + p.b + "/missing.conf: No such file or directory\n"},
        {{}, good + "set FW 'f]w' rule x\n", 3,
         "brelconfig: -:3: FW: section \"f]w\" cannot be written in the file syntax: it holds ']'\n"},
        {{"--schema-for", "FW=" + schema}, good + "set FW fw port 99999\n", 3,
         "-:3: FW: key \"port\" in section \"fw\": \"99999\" is not a port (1..65535) (" + schema + ":3)\n"},
        {{}, good + "set --schema " + schema + " FW fw port 0\n", 3,
         "-:3: FW: key \"port\" in section \"fw\": \"0\" is not a port (1..65535) (" + schema + ":3)\n"},
        {{"--schema", schema}, "set FW fw rule x\nset FW fw gateway x\n", 3,
         "-:2: FW: key \"gateway\" in section \"fw\" is not in the schema (" + schema + ")\n"},
        // A line that makes a section without a required key: each line is
        // judged as its command would be.
        {{"--schema-for", "FW=" + schema}, good + "set FW vlan30 id 30\nset FW vlan30 ports eth0\n", 3,
         "-:3: FW: section \"vlan30\": required key \"ports\" is missing (" + schema + ":8)\n"},
        {{"--schema-for", "FW=" + schema}, good + "merge FW " + put(p.root + "/bad.conf", "[fw]\nport = 0\n") + "\n", 3,
         "-:3: " + p.root + "/bad.conf:2: key \"port\" in section \"fw\": \"0\" is not a port (1..65535) (" + schema + ":3)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<std::string> args{"batch"};
        for (const std::string &o : c.options) {
            args.push_back(with_files(o, f));
        }
        const outcome got = run(args, with_files(c.lines, f));
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(first_line(got.err), with_files(c.err, f));
        EXPECT_EQ(got.out, "");
        EXPECT_TRUE(f.old());
        EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
        EXPECT_EQ(entries(p.b), (names{"fw.conf"}));
        EXPECT_EQ(entries(p.journal), names{});
    }
    // A line's usage error shows the usage of the line's command.
    EXPECT_EQ(run({"batch"}, "set x\n").err,
              "brelconfig: -:1: set needs FILE SECTION KEY VALUE\n"
              "usage: brelconfig set [CHANGE-OPTION]... FILE SECTION KEY VALUE [SECTION KEY VALUE]...\n");
}

// A line with --if-exists removes what is there and finds no fault in what
// is not: a key, a section, a file, its folder; a file that it leaves as it
// was is reported so. The same lines without it refuse the batch.
TEST(ToolBatch, IfExistsInALineRemovesWhatIsThere)
{
    const place p("if_exists");
    const device_files f(p);
    const std::string missing = p.b + "/missing.conf";
    const std::string no_folder = p.root + "/none/f.conf";
    const std::string lines = "unset --if-exists NET net nosuch net mask\n"
                              "remove-section --if-exists FW nosuch\n"
                              "unset --if-exists " + missing + " s k\n"
                              "remove-section --if-exists " + no_folder + " s\n";
    const outcome got = run({"batch", "--report"}, with_files(lines, f));
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "changed " + f.net + "\nunchanged " + f.fw + "\nunchanged " + missing + "\nunchanged " +
                           no_folder + "\n");
    EXPECT_EQ(read_text(f.net), "# lan\n[net]\naddr = 192.168.1.1   # the router\n");
    EXPECT_EQ(read_text(f.fw), fw_old);
    EXPECT_EQ(entries(p.b), names{"fw.conf"});
    EXPECT_EQ(entries(p.journal), names{});
    for (const std::string &line : {std::string("remove-section FW nosuch\n"), "unset " + missing + " s k\n",
                                    "remove-section " + no_folder + " s\n"}) {
        SCOPED_TRACE(line);
        const outcome refused = run({"batch"}, with_files("set NET net addr 10.0.0.1\n" + line, f));
        EXPECT_EQ(refused.status, line.starts_with("remove-section FW") ? 1 : 66) << refused.err;
        EXPECT_EQ(read_text(f.net), "# lan\n[net]\naddr = 192.168.1.1   # the router\n");
    }
}

// Every value that the file syntax can hold, written in a line as a shell
// would quote it, reads back byte for byte.
TEST(ToolBatch, QuotedValuesReadBackByteForByte)
{
    const place p("quoted");
    const device_files f(p);
    const std::string values[] = {
        "two  blanks", " lead", "trail ", "\"quoted\"", "back\\slash", "#hash", "a ;semi", "=equals",
        "'single'", "tab\there", "caf\xc3\xa9", "$HOME `id` *", "",
    };
    std::string lines;
    int n = 0;
    for (const std::string &v : values) {
        std::string quoted;
        for (const char c : v) {
            quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        }
        lines += "set " + f.net + " net key" + std::to_string(n++) + " \"" + quoted + "\"\n";
    }
    const outcome got = run({"batch"}, lines);
    ASSERT_EQ(got.status, 0) << got.err;
    n = 0;
    for (const std::string &v : values) {
        EXPECT_EQ(run({"get", f.net, "net", "key" + std::to_string(n++)}).out, v + "\n");
    }
}

// FNV-1a, as a record's end sums what is before it.
std::string checksum(const std::string &text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return hex;
}

// A record's text, its strings each ended by a NUL, and its end.
std::string record_text(const std::vector<std::string> &fields)
{
    std::string text = std::string("brelconfig-journal 1") + '\0';
    for (const std::string &f : fields) {
        text += f + '\0';
    }
    return text + "E" + checksum(text) + '\0';
}

std::string beside(const std::string &file, const std::string &suffix)
{
    const std::size_t slash = file.rfind('/');
    return file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".brelconfig-" + suffix;
}

const std::string an_id = "0123456789abcdef";

// A record left by a killed change is taken on to its end by the next
// change or by recover: a committed one forward, one in prepare away. One
// that is damaged changes nothing, and says how to put it right; once it
// is, changes go on.
TEST(ToolJournal, RecoveryEndsWhatAKilledChangeLeft)
{
    const place p("left");
    const device_files f(p);
    fs::create_directories(p.journal);
    fs::permissions(p.journal, fs::perms::owner_all, fs::perm_options::replace);
    const std::string committed =
        record_text({"F" + f.net, "F" + f.fw, "C0", "Snet", "C1", "Sfw"});
    const std::string commit = p.journal + "/" + an_id + ".commit";
    // Committed, the first file renamed already: the second follows.
    put(f.net, net_new);
    put(beside(f.fw, an_id), fw_new);
    put(commit, committed);
    outcome got = run({"recover"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read_text(f.net), net_new);
    EXPECT_EQ(read_text(f.fw), fw_new);
    EXPECT_EQ(entries(p.b), names{"fw.conf"});
    EXPECT_EQ(entries(p.journal), names{});
    // In prepare, cut short as it was written: its new files go, and a
    // set recovers it first.
    put(beside(f.net, an_id), "half");
    put(p.journal + "/" + an_id + ".prepare", std::string("brelconfig-journal 1\0F", 22) + f.net + '\0' + "F" + f.fw.substr(0, 5));
    got = run({"set", f.dns, "dns", "server", "1.1.1.1"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(read_text(f.net), net_new);
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    EXPECT_EQ(entries(p.journal), names{});
    // Damaged, however it is: refused, with what to do; nothing changed.
    const std::string damaged[] = {
        committed.substr(0, committed.size() - 3),            // cut short
        committed.substr(0, 30) + "x" + committed.substr(31), // a byte changed
        record_text({"F" + f.net, "F" + f.fw}),               // committed, but names no change
    };
    for (const std::string &text : damaged) {
        put(f.fw, fw_old);
        put(beside(f.fw, an_id), fw_new);
        put(commit, text);
        const std::string says = "brelconfig: " + commit + ": damaged: it does not end as a record does; nothing changed: "
                                 "put its files right by hand, then remove it (brelconfig(1), RECOVERY)\n";
        got = run({"recover"});
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.err, says);
        got = run({"set", f.dns, "dns", "server", "2.2.2.2"});
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.err, says);
        EXPECT_EQ(read_text(f.fw), fw_old);
        EXPECT_EQ(read_text(f.dns), "[dns]\nserver = 1.1.1.1\n");
        EXPECT_EQ(entries(p.b), (names{".fw.conf.brelconfig-" + an_id, "fw.conf"}));
    }
    // A rollback's record damaged alike: refused, its command never run.
    ::unlink(commit.c_str());
    ::unlink(beside(f.fw, an_id).c_str());
    const std::string pending = p.journal + "/" + an_id + ".pending";
    const std::string ran = p.root + "/ran";
    const std::string to_confirm = record_text({"F" + f.fw, "C0", "Sfw", "W90 0", "Rtouch " + ran});
    put(pending, to_confirm.substr(0, to_confirm.size() - 1));
    got = run({"recover"});
    EXPECT_EQ(got.status, 2);
    EXPECT_TRUE(got.err.starts_with("brelconfig: " + pending + ": damaged: ")) << got.err;
    EXPECT_EQ(run({"confirm", an_id}).status, 2);
    EXPECT_FALSE(fs::exists(ran));
    // Put right by hand, as the manual says.
    ::unlink(pending.c_str());
    got = run({"set", f.dns, "dns", "server", "2.2.2.2"});
    EXPECT_EQ(got.status, 0) << got.err;
}

// The journal holds commands that root runs later: a folder or a record
// that others may write is refused, and nothing in it is run; the folder
// is made private.
TEST(ToolJournal, AFolderOrRecordThatOthersMayWriteIsRefusedAndNeverRun)
{
    const place p("unsafe");
    const device_files f(p);
    const std::string ran = p.root + "/ran";
    const std::string pending = p.journal + "/" + an_id + ".pending";
    fs::create_directories(p.journal);
    ::chmod(p.journal.c_str(), 0755);
    // Not pending, so that a recovery rolls it back and runs its command.
    put(f.net, net_new);
    put(beside(f.net, an_id + "-old"), net_old);
    put(pending, record_text({"F" + f.net, "C0", "Snet", "W90 0", "Rtouch " + ran}));
    ::chmod(pending.c_str(), 0600);
    ::chmod(p.journal.c_str(), 0777);
    const std::string folder_refused = "brelconfig: " + p.journal + ": others than its owner may write it: refused, and nothing in it run\n";
    for (const std::vector<std::string> &args : {std::vector<std::string>{"recover"},
                                                 {"set", f.dns, "dns", "server", "1.1.1.1"},
                                                 {"rollback"}, {"pending"}}) {
        SCOPED_TRACE(args[0]);
        const outcome got = run(args);
        EXPECT_EQ(got.status, 77);
        EXPECT_EQ(got.err, folder_refused);
    }
    ::chmod(p.journal.c_str(), 0700);
    ::chmod(pending.c_str(), 0622);
    const outcome got = run({"recover"});
    EXPECT_EQ(got.status, 77);
    EXPECT_EQ(got.err, "brelconfig: " + pending + ": others than its owner may write it: refused, and nothing in it run\n");
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(read_text(f.net), net_new);
    EXPECT_EQ(read_text(f.dns), dns_old);
    // Made its owner's alone, it is what it says: a change whose waiter is
    // gone, rolled back, its command run.
    ::chmod(pending.c_str(), 0600);
    ::chmod(p.journal.c_str(), 0750);
    EXPECT_EQ(run({"recover"}).status, 0);
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_EQ(read_text(f.net), net_old);
    struct stat journal{};
    ::stat(p.journal.c_str(), &journal);
    EXPECT_EQ(journal.st_mode & 07777, 0700u);
    if (::geteuid() == 0) {
        // Another user's folder: refused by what needs it; a change to one
        // file goes on without it.
        ASSERT_EQ(::chown(p.journal.c_str(), 65534, 65534), 0);
        const outcome foreign = run({"recover"});
        EXPECT_EQ(foreign.status, 77);
        EXPECT_EQ(foreign.err, "brelconfig: " + p.journal + ": not its caller's own: refused, and nothing in it run\n");
        EXPECT_EQ(run({"batch"}, "set " + f.dns + " dns server 1.1.1.1\nset " + f.fw + " fw rule x\n").status, 77);
        EXPECT_EQ(run({"set", f.dns, "dns", "server", "1.1.1.1"}).status, 0);
        ASSERT_EQ(::chown(p.journal.c_str(), 0, 0), 0);
        // Another user's record, in root's folder: refused all the same.
        ::unlink(ran.c_str());
        put(pending, record_text({"F" + f.net, "C0", "Snet", "W90 0", "Rtouch " + ran}));
        ::chmod(pending.c_str(), 0600);
        ASSERT_EQ(::chown(pending.c_str(), 65534, 65534), 0);
        const outcome theirs = run({"recover"});
        EXPECT_EQ(theirs.status, 77);
        EXPECT_EQ(theirs.err, "brelconfig: " + pending + ": not its caller's own: refused, and nothing in it run\n");
        EXPECT_FALSE(fs::exists(ran));
    }
}

// A change made with --confirm-within: its ID first, every file new, the
// old versions kept beside them; pending lists it; a change to one of its
// files is refused with a status of its own and what to run; only its own
// ID confirms it, and then the old versions go.
TEST(ToolConfirm, OnlyItsOwnIdConfirmsAChange)
{
    const place p("confirm");
    const device_files f(p);
    system_log log(p.root + "/log");
    const outcome made = run({"batch", "--confirm-within", "3600", "--report"}, with_files(lan_lines, f));
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string id = made.out.substr(0, made.out.find('\n'));
    ASSERT_EQ(id.size(), 16u) << made.out;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(made.out, id + "\nchanged " + f.net + "\nchanged " + f.fw + "\nchanged " + f.dns + "\n");
    EXPECT_TRUE(all_new(f));
    EXPECT_EQ(entries(p.a), (names{".dns.conf.brelconfig-" + id + "-old", ".net.conf.brelconfig-" + id + "-old", "dns.conf", "net.conf"}));
    EXPECT_EQ(read_text(beside(f.fw, id + "-old")), fw_old);
    EXPECT_EQ(entries(p.journal), names{id + ".pending"});

    const outcome pending = run({"pending"});
    EXPECT_EQ(pending.status, 0) << pending.err;
    std::istringstream lines(pending.out);
    std::set<std::string> files;
    for (std::string got_id, file; lines >> got_id;) {
        long long left = 0;
        lines >> left;
        std::getline(lines >> std::ws, file);
        EXPECT_EQ(got_id, id);
        EXPECT_TRUE(left > 0 && left <= 3600) << left;
        files.insert(file);
    }
    EXPECT_EQ(files, (std::set<std::string>{f.net, f.fw, f.dns}));

    const std::string waits = "a change to it awaits confirmation: brelconfig confirm " + id +
                              ", or brelconfig rollback " + id + "\n";
    outcome got = run({"set", f.fw, "fw", "rule", "deny"});
    EXPECT_EQ(got.status, 4);
    EXPECT_EQ(got.err, "brelconfig: " + f.fw + ": " + waits);
    got = run({"batch", "--confirm-within", "60"}, "set " + p.b + "/other.conf s k v\nunset " + f.dns + " dns server\n");
    EXPECT_EQ(got.status, 4);
    EXPECT_EQ(got.err, "brelconfig: -:2: " + f.dns + ": " + waits);
    EXPECT_TRUE(all_new(f));
    // A file of no pending change can change meanwhile.
    EXPECT_EQ(run({"set", p.b + "/other.conf", "s", "k", "v"}).status, 0);

    const std::string other_id = id == an_id ? "fedcba9876543210" : an_id;
    got = run({"confirm", other_id});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "brelconfig: no change " + other_id + " awaits confirmation\n");
    got = run({"confirm", "0123"});
    EXPECT_EQ(got.status, 64);
    EXPECT_EQ(first_line(got.err), "brelconfig: '0123' is not a change's ID\n");
    EXPECT_EQ(first_line(run({"confirm"}).err), "brelconfig: confirm needs ID\n");
    EXPECT_EQ(first_line(run({"rollback", id, "x"}).err), "brelconfig: unexpected operand 'x'\n");
    EXPECT_EQ(entries(p.journal), names{id + ".pending"});

    got = run({"confirm", id});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out + got.err, "");
    wait_for_waiter(p.journal, id);
    EXPECT_TRUE(all_new(f));
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    EXPECT_EQ(entries(p.b), (names{"fw.conf", "other.conf"}));
    EXPECT_EQ(run({"pending"}).status, 1);
    EXPECT_EQ(run({"confirm", id}).status, 0); // twice, as a page that retries
    EXPECT_EQ(run({"rollback", id}).status, 1);
    EXPECT_EQ(run({"set", f.fw, "fw", "rule", "deny"}).status, 0);
    const names logged = log.lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "13 change " + id + " confirmed: " + f.dns + " " + f.net + " " + f.fw),
              logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "13 change " + id + " confirmed in time"), logged.end());
}

// The reload command runs after the change and again after its rollback,
// in the foreground for the command's caller, with the changed files and
// sections as its input; rollback restores every file, one that the change
// made too, and a confirm after it says so.
TEST(ToolConfirm, RollbackRestoresEveryFileAndReloads)
{
    const place p("rollback");
    const device_files f(p);
    const std::string made = p.b + "/vlan.conf";
    const std::string input = p.root + "/input";
    const std::string reload = "cat >> " + input + "; echo reloaded; echo said >&2";
    const outcome got = run({"batch", "--confirm-within", "3600", "--reload", reload},
                            with_files(lan_lines, f) + "set " + made + " vlan ports eth0\n");
    ASSERT_EQ(got.status, 0) << got.err;
    const std::string id = got.out.substr(0, 16);
    EXPECT_EQ(got.out, id + "\nreloaded\n");
    EXPECT_EQ(got.err, "said\n");
    const std::string sections = f.dns + " dns\n" + f.net + " net\n" + f.fw + " fw\n" + made + " vlan\n";
    EXPECT_EQ(read_text(input), sections);
    EXPECT_TRUE(all_new(f));

    const outcome back = run({"rollback", id});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "reloaded\n");
    EXPECT_EQ(back.err, "said\n");
    EXPECT_EQ(read_text(input), sections + sections);
    wait_for_waiter(p.journal, id);
    EXPECT_TRUE(f.old());
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    EXPECT_EQ(entries(p.b), (names{"fw.conf"}));
    EXPECT_EQ(entries(p.journal), names{id + ".rolled-back"});
    const outcome late = run({"confirm", id});
    EXPECT_EQ(late.status, 1);
    EXPECT_TRUE(late.err.starts_with("brelconfig: change " + id + " was rolled back at 2")) << late.err;
    EXPECT_TRUE(late.err.ends_with(", not confirmed: " + f.dns + " " + f.net + " " + f.fw + " " + made + "\n"))
        << late.err;
    EXPECT_EQ(run({"rollback"}).status, 1);
    EXPECT_EQ(run({"rollback"}).err, "brelconfig: no change awaits confirmation\n");
    // One command alone awaits confirmation as a batch does.
    const outcome one = run({"set", "--confirm-within", "3600", f.dns, "dns", "server", "9.9.9.10"});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string one_id = trimmed(one.out);
    const std::string listed = run({"pending"}).out;
    EXPECT_TRUE(listed.starts_with(one_id + " ") && listed.ends_with(" " + f.dns + "\n")) << listed;
    EXPECT_EQ(run({"set", f.dns, "dns", "server", "1.1.1.1"}).status, 4);
    EXPECT_EQ(run({"rollback", one_id}).status, 0);
    wait_for_waiter(p.journal, one_id);
    EXPECT_EQ(read_text(f.dns), dns_old);
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    // A reload command that fails: the change is made all the same, and the
    // status says so.
    const outcome failed = run({"set", "--reload", "exit 3", f.net, "net", "addr", "1.2.3.4"});
    EXPECT_EQ(failed.status, 5);
    EXPECT_EQ(failed.err, "brelconfig: changed, but the reload command exited with 3\n");
    EXPECT_EQ(run({"get", f.net, "net", "addr"}).out, "1.2.3.4\n");
}

// A change that no confirm reaches is rolled back at its deadline by its
// waiter, which logs that, the reload command's lines and how it ended; a
// confirm after that exits 1 and says when and which files. A deadline of
// 0 seconds has come as the change lands.
TEST(ToolConfirm, TheDeadlineRollsBackAndTheLogSaysSo)
{
    const place p("deadline");
    const device_files f(p);
    system_log log(p.root + "/log");
    const outcome got = run({"batch", "--confirm-within", "0", "--reload", "echo restarting; cat; exit 3"},
                            with_files(lan_lines, f));
    ASSERT_EQ(got.status, 5) << got.err;
    const std::string id = got.out.substr(0, 16);
    wait_for_waiter(p.journal, id);
    EXPECT_TRUE(f.old());
    EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
    EXPECT_EQ(entries(p.journal), names{id + ".rolled-back"});
    const names logged = log.lines();
    const names expected{
        "13 change " + id + " was not confirmed within 0 s: rolled back " + f.dns + " " + f.net + " " + f.fw,
        "13 change " + id + ": reload: restarting",
        "13 change " + id + ": reload: " + f.dns + " dns",
        "13 change " + id + ": reload: " + f.net + " net",
        "13 change " + id + ": reload: " + f.fw + " fw",
        "11 change " + id + ": reload command exited with 3",
    };
    EXPECT_EQ(logged, expected);
    const outcome late = run({"confirm", id});
    EXPECT_EQ(late.status, 1);
    EXPECT_TRUE(late.err.starts_with("brelconfig: change " + id + " was rolled back at ")) << late.err;
}

// A confirm that races the deadline: the first to take the journal folder's
// lock wins, whole, and each says which.
TEST(ToolConfirm, AConfirmRacingTheDeadlineWinsOrLosesWhole)
{
    const place p("race");
    const device_files f(p);
    system_log log(p.root + "/log");
    std::map<int, int> outcomes;
    for (int round = 0; round < 6; ++round) {
        put(f.net, net_old);
        put(f.fw, fw_old);
        put(f.dns, dns_old);
        // 0 seconds: the deadline has come as the change lands; 1: the
        // confirm is likely first.
        const std::string within = std::to_string(round % 2);
        const outcome got = run({"batch", "--confirm-within", within}, with_files(lan_lines, f));
        ASSERT_EQ(got.status, 0) << got.err;
        const std::string id = got.out.substr(0, 16);
        const outcome confirm = run({"confirm", id});
        wait_for_waiter(p.journal, id);
        ++outcomes[confirm.status];
        const names logged = log.lines();
        const auto said = [&logged, &id](const std::string &what) {
            return std::count_if(logged.begin(), logged.end(), [&](const std::string &line) {
                return line.starts_with("13 change " + id + " " + what);
            });
        };
        if (confirm.status == 0) {
            EXPECT_TRUE(all_new(f));
            EXPECT_EQ(said("confirmed in time"), 1);
            EXPECT_EQ(said("was not confirmed"), 0);
        } else {
            EXPECT_EQ(confirm.status, 1);
            EXPECT_TRUE(confirm.err.find(" was rolled back at ") != std::string::npos) << confirm.err;
            EXPECT_TRUE(f.old());
            EXPECT_EQ(said("was not confirmed within " + within + " s"), 1);
            EXPECT_EQ(said("confirmed"), 0);
        }
    }
    std::printf("confirm against the deadline: %d won, %d lost\n", outcomes[0], outcomes[1]);
}

// After a restart (its waiter killed) a change awaiting confirmation has
// no deadline any more: pending shows 0 seconds left, and recover rolls it
// back and logs its reload command, as the next change would.
TEST(ToolConfirm, ARestartRollsBackWhatNoWaiterWaitsFor)
{
    const place p("restart");
    const device_files f(p);
    system_log log(p.root + "/log");
    for (const bool by_recover : {true, false}) {
        SCOPED_TRACE(by_recover ? "recover" : "the next change");
        const outcome got = run({"batch", "--confirm-within", "3600", "--reload", "cat"}, with_files(lan_lines, f));
        ASSERT_EQ(got.status, 0) << got.err;
        const std::string id = got.out.substr(0, 16);
        ASSERT_EQ(holders_of(p.journal, id).size(), 1u);
        kill_waiter(p.journal, id);
        EXPECT_TRUE(all_new(f));
        EXPECT_EQ(run({"pending"}).out, id + " 0 " + f.dns + "\n" + id + " 0 " + f.net + "\n" + id + " 0 " + f.fw + "\n");
        const outcome recovered =
            by_recover ? run({"recover"}) : run({"set", p.root + "/other.conf", "s", "k", "v"});
        EXPECT_EQ(recovered.status, 0) << recovered.err;
        EXPECT_TRUE(f.old());
        EXPECT_EQ(entries(p.a), (names{"dns.conf", "net.conf"}));
        EXPECT_EQ(run({"pending"}).status, 1);
        const names logged = log.lines();
        const names expected{
            "13 change " + id + " was not confirmed, and its waiter is gone: rolled back " + f.dns + " " + f.net + " " + f.fw,
            "13 change " + id + ": reload: " + f.dns + " dns",
            "13 change " + id + ": reload: " + f.net + " net",
            "13 change " + id + ": reload: " + f.fw + " fw",
            "13 change " + id + ": reload command exited with 0",
        };
        EXPECT_EQ(logged, expected);
    }
}

// A file changed by hand while its change awaits confirmation: the
// rollback wins, and restores the version that worked before the change;
// what was written by hand is lost.
TEST(ToolConfirm, ARollbackRestoresAFileChangedByHandMeanwhile)
{
    const place p("by_hand");
    const device_files f(p);
    const outcome got = run({"batch", "--confirm-within", "3600"}, with_files(lan_lines, f));
    ASSERT_EQ(got.status, 0) << got.err;
    const std::string id = got.out.substr(0, 16);
    put(f.net, "[net]\naddr = by hand\n");                                 // in place, as cat > does
    ::rename(put(p.b + "/theirs", "[fw]\nrule = by hand\n").c_str(), f.fw.c_str()); // replaced, as sed -i does
    const outcome back = run({"rollback"});
    EXPECT_EQ(back.status, 0) << back.err;
    wait_for_waiter(p.journal, id);
    EXPECT_TRUE(f.old());
    EXPECT_EQ(entries(p.b), names{"fw.conf"});
}

// The waiter outlives its caller, as a CGI's answer needs: a session of its
// own without a terminal, and nothing of its caller's that would keep a web
// server's connection open (standard output here a FIFO, and a pipe handed
// down as descriptor 5, both at their end once the tool has exited).
TEST(ToolConfirm, TheWaiterIsDetachedFromItsCaller)
{
    const place p("detached");
    const device_files f(p);
    const std::string fifo = p.root + "/answer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int answer = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int handed[2];
    ASSERT_EQ(::pipe2(handed, O_CLOEXEC), 0);
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), {"batch", "--confirm-within", "3600"});
    running tool = start(words, {{0, input[0]}, {5, handed[1]}}, fifo);
    ::close(input[0]);
    ::close(handed[1]);
    const std::string lines = with_files(lan_lines, f);
    ASSERT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(input[1]);
    const outcome got = finish(tool);
    ASSERT_EQ(got.status, 0) << got.err;
    // Each read end sees the end of its input: no writer is left.
    std::string id;
    for (const int end : {answer, handed[0]}) {
        pollfd ready{end, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 60000), 1);
        char text[64];
        const ssize_t n = ::read(end, text, sizeof text);
        if (end == answer && n > 0) {
            id.assign(text, 16);
            ASSERT_EQ(::read(end, text, sizeof text), 0);
        } else {
            EXPECT_EQ(n, 0);
        }
        ::close(end);
    }
    const std::vector<pid_t> waiter = holders_of(p.journal, id);
    ASSERT_EQ(waiter.size(), 1u);
    // "PID (NAME) STATE PPID PGRP SESSION TTY_NR ..."
    const std::string stat = read_text("/proc/" + std::to_string(waiter[0]) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long parent = 0, group = 0, session = 0, terminal = -1;
    fields >> state >> parent >> group >> session >> terminal;
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(session, waiter[0]); // no session's leader: it can never gain a terminal
    EXPECT_EQ(terminal, 0);
    for (const int fd : {0, 1, 2}) {
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(waiter[0]) + "/fd/" + std::to_string(fd)), "/dev/null");
    }
    EXPECT_EQ(run({"rollback", id}).status, 0);
    wait_for_waiter(p.journal, id);
    EXPECT_TRUE(f.old());
}

// A line that a worker process sends to the test through a pipe (one write
// of less than PIPE_BUF, so lines from several never mix).
void send_line(int fd, const std::string &line)
{
    static_cast<void>(::write(fd, line.data(), std::min(line.size(), std::size_t{PIPE_BUF - 1})));
}

// Runs job in a process of its own, which leads a process group of its own
// and ends when job returns. The test forks its workers before it starts
// any thread: under qemu-user a program's spawn is a fork of the whole
// emulator, and in a program with threads the copy may inherit a lock that
// another thread held then (qemu's own, around its lookups of absolute
// paths) and wait for it for ever, before its exec, holding a copy of every
// descriptor of the test (a journal folder locked shared, say).
pid_t fork_worker(const std::function<void()> &job)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // not left behind by a test that is killed
        job();
        ::_exit(0);
    }
    return pid;
}

// Batches over the three files, their lines in one order or the other,
// and sets of one file each, from several processes at once: none waits
// for ever (the files are locked in one order), every change lands, and a
// reader that holds the journal folder's lock shared while it reads the
// files, as brelconfig(1) tells a daemon that needs them as one, never
// sees a batch in part. The reader reads once at the start and once after
// each change that a worker ends, so it cannot keep the writers out
// however the machine schedules it (flock favours no waiter).
TEST(ToolBatchRace, BatchesAndSetsOnOverlappingFilesLoseNothing)
{
    const place p("writers");
    const device_files f(p);
    constexpr int workers = 3;
    constexpr int rounds = 8;
    const std::string files[] = {f.net, f.fw, f.dns};
    const std::string sections[] = {"net", "fw", "dns"};
    int results[2];  // each worker's line: what it saw
    int progress[2]; // a byte from a writer for each change it ended
    ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
    // Runs the changes, then sends "failed N FIRST-ERROR".
    const auto writer = [&](const std::function<outcome(int)> &change) {
        ::close(progress[0]);
        int failed = 0;
        std::string first;
        for (int r = 0; r < rounds; ++r) {
            const outcome got = change(r);
            if (got.status != 0 && failed++ == 0) {
                first = std::to_string(got.status) + " " + got.err;
            }
            send_line(progress[1], "+");
        }
        send_line(results[1], "failed " + std::to_string(failed) + " " + first + "\n");
    };
    std::vector<pid_t> pids;
    // Sends "read SNAPSHOTS PARTS": how often it read the files as one, and
    // how often it saw a batch in some of them but not all.
    pids.push_back(fork_worker([&] {
        ::close(progress[1]);
        int snapshots = 0;
        int parts = 0;
        char byte = 0;
        do {
            const int folder = ::open(p.journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) {
                continue; // before the first batch made it
            }
            ::flock(folder, LOCK_SH);
            const std::string texts[] = {read_text(f.net), read_text(f.fw), read_text(f.dns)};
            ::close(folder);
            ++snapshots;
            for (int w = 0; w < workers; ++w) {
                for (int r = 0; r < rounds; ++r) {
                    const std::string key = "b" + std::to_string(w) + "_" + std::to_string(r) + " = done";
                    const int seen = (texts[0].find(key) != std::string::npos) + (texts[1].find(key) != std::string::npos) +
                                     (texts[2].find(key) != std::string::npos);
                    parts += seen != 0 && seen != 3 ? 1 : 0;
                }
            }
        } while (::read(progress[0], &byte, 1) == 1);
        send_line(results[1], "read " + std::to_string(snapshots) + " " + std::to_string(parts) + "\n");
    }));
    for (int w = 0; w < workers; ++w) {
        pids.push_back(fork_worker([&, w] {
            writer([&](int r) {
                std::string lines;
                for (int k = 0; k < 3; ++k) {
                    const int at = w % 2 == 0 ? k : 2 - k;
                    lines += "set " + files[at] + " " + sections[at] + " b" + std::to_string(w) + "_" + std::to_string(r) + " done\n";
                }
                return run({"batch"}, lines);
            });
        }));
        pids.push_back(fork_worker([&, w] {
            writer([&](int r) {
                return run({"set", files[w], sections[w], "s" + std::to_string(w) + "_" + std::to_string(r), "done"});
            });
        }));
    }
    ::close(progress[0]);
    ::close(progress[1]);
    ::close(results[1]);
    for (const pid_t pid : pids) {
        EXPECT_EQ(wait_for_child(pid, "worker " + std::to_string(pid) + " of the race"), 0);
    }
    std::string lines;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) {
        lines.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(results[0]);
    std::istringstream each(lines);
    int reports = 0;
    int snapshots = -1;
    for (std::string line; std::getline(each, line); ++reports) {
        if (line.starts_with("read ")) {
            int parts = -1;
            std::istringstream(line.substr(5)) >> snapshots >> parts;
            EXPECT_EQ(parts, 0) << "a batch seen in part";
        } else {
            EXPECT_TRUE(line.starts_with("failed 0 ")) << line;
        }
    }
    EXPECT_EQ(reports, 1 + 2 * workers) << lines;
    for (int k = 0; k < 3; ++k) {
        const std::string text = read_text(files[k]);
        for (int w = 0; w < workers; ++w) {
            for (int r = 0; r < rounds; ++r) {
                EXPECT_NE(text.find("b" + std::to_string(w) + "_" + std::to_string(r) + " = done"), std::string::npos);
                if (w == k) {
                    EXPECT_NE(text.find("s" + std::to_string(w) + "_" + std::to_string(r) + " = done"), std::string::npos);
                }
            }
        }
        EXPECT_EQ(run({"show", files[k]}).status, 0);
    }
    EXPECT_EQ(entries(p.journal), names{});
    std::printf("writers: %d batches and %d sets, %d snapshots read as one\n", workers * rounds, workers * rounds, snapshots);
}

// strace's count of each system call that one run of the tool makes.
std::map<std::string, int> count_calls(const std::vector<std::string> &args, const std::string &input)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return strace_counts(strace, words, scratch + "/calls.txt", input);
}

std::vector<std::string> traced(const std::string &options, const std::vector<std::string> &args)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return strace_run(strace, options, words);
}

int total(const std::map<std::string, int> &calls)
{
    int n = 0;
    for (const auto &[call, count] : calls) {
        n += count;
    }
    return n;
}

class ToolBatchSweep : public testing::Test {
protected:
    void SetUp() override
    {
        if (strace.empty()) {
            GTEST_SKIP() << "run with --strace=PATH";
        }
    }

    // Where the three files were before the change, alone in their
    // folders, the journal empty.
    void restore()
    {
        for (const std::string &dir : {place_.a, place_.b}) {
            for (const std::string &name : entries(dir)) {
                fs::remove(dir + "/" + name);
            }
        }
        put(files_.net, net_old);
        put(files_.fw, fw_old);
        put(files_.dns, dns_old);
        fs::remove_all(place_.journal);
    }

    // After a recovery: every file old, or every file new (pending: with
    // its change still awaiting confirmation), nothing else beside them,
    // and a second recovery changes nothing. Counts which.
    void expect_settled(const char *pending_id = nullptr)
    {
        EXPECT_EQ(run({"recover"}).status, 0);
        const bool old = files_.old();
        const bool made = all_new(files_);
        EXPECT_TRUE(old || made) << read_text(files_.net) << read_text(files_.fw) << read_text(files_.dns);
        const std::string id = pending_id != nullptr ? pending_id : "";
        const names journal = entries(place_.journal);
        const bool still_pending = made && !id.empty() && journal == names{id + ".pending"};
        EXPECT_TRUE(journal.empty() || (!id.empty() && (journal == names{id + ".rolled-back"} || still_pending)))
            << (journal.empty() ? "" : journal[0]);
        EXPECT_EQ(entries(place_.a), still_pending ? (names{".dns.conf.brelconfig-" + id + "-old", ".net.conf.brelconfig-" + id + "-old", "dns.conf", "net.conf"})
                                                   : (names{"dns.conf", "net.conf"}));
        EXPECT_EQ(entries(place_.b), still_pending ? (names{".fw.conf.brelconfig-" + id + "-old", "fw.conf"}) : names{"fw.conf"});
        const std::string texts = read_text(files_.net) + read_text(files_.fw) + read_text(files_.dns);
        EXPECT_EQ(run({"recover"}).status, 0);
        EXPECT_EQ(read_text(files_.net) + read_text(files_.fw) + read_text(files_.dns), texts);
        EXPECT_EQ(entries(place_.journal), journal);
        ++(old ? old_seen_ : new_seen_);
    }

    place place_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    device_files files_{place_};
    const std::string lines_ = with_files(lan_lines, files_);
    int old_seen_ = 0;
    int new_seen_ = 0;
};

// Killed on entering any system call of the commit, at any count: after a
// recovery every file is old, or every file new.
TEST_F(ToolBatchSweep, AKillAnywhereInTheCommitLeavesEveryFileOldOrEveryFileNew)
{
    restore();
    const std::map<std::string, int> calls = count_calls({"batch"}, lines_);
    ASSERT_TRUE(all_new(files_));
    ASSERT_GT(calls.count("rename"), 0u);
    for (const auto &[call, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            restore();
            const outcome killed = spawn(traced("inject=" + call + ":signal=KILL:when=" + std::to_string(n), {"batch"}), lines_);
            EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
            expect_settled();
        }
    }
    EXPECT_GT(old_seen_, 0);
    EXPECT_GT(new_seen_, 0);
    std::printf("commit kill sweep: %d system calls: every file old %d times, new %d\n", total(calls), old_seen_, new_seen_);
}

// A commit killed after it was committed, with one file renamed; then its
// recovery killed at each of its system calls: the next recovery makes
// every file new.
TEST_F(ToolBatchSweep, AKillAnywhereInARecoveryLeavesItToTheNext)
{
    const auto committed = [this] {
        restore();
        spawn(traced("inject=rename:signal=KILL:when=2", {"batch"}), lines_);
        ASSERT_EQ(entries(place_.journal).size(), 1u);
        ASSERT_TRUE(entries(place_.journal)[0].ends_with(".commit"));
    };
    committed();
    const std::map<std::string, int> calls = count_calls({"recover"}, "");
    ASSERT_TRUE(all_new(files_));
    for (const auto &[call, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            committed();
            const outcome killed = spawn(traced("inject=" + call + ":signal=KILL:when=" + std::to_string(n), {"recover"}));
            EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
            expect_settled();
            EXPECT_TRUE(all_new(files_));
        }
    }
    std::printf("recovery kill sweep: %d system calls\n", total(calls));
}

// A rollback killed at each of its system calls: after a recovery every
// file is old, or, where it was cut off before it committed, every file
// new and the change still awaiting confirmation.
TEST_F(ToolBatchSweep, AKillAnywhereInARollbackLeavesEveryFileOldOrEveryFileNew)
{
    std::string id;
    const auto pending = [this, &id] {
        if (!id.empty()) {
            kill_waiter(place_.journal, id);
        }
        restore();
        const outcome made = run({"batch", "--confirm-within", "3600"}, lines_);
        ASSERT_EQ(made.status, 0) << made.err;
        id = made.out.substr(0, 16);
    };
    pending();
    const std::map<std::string, int> calls = count_calls({"rollback", id}, "");
    ASSERT_TRUE(files_.old());
    for (const auto &[call, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            pending();
            const outcome killed = spawn(traced("inject=" + call + ":signal=KILL:when=" + std::to_string(n), {"rollback", id}));
            EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
            expect_settled(id.c_str());
        }
    }
    kill_waiter(place_.journal, id);
    EXPECT_GT(old_seen_, 0);
    EXPECT_GT(new_seen_, 0);
    std::printf("rollback kill sweep: %d system calls: every file old %d times, new %d\n", total(calls), old_seen_, new_seen_);
}

// A write, sync, rename or close of the commit that fails, at each of its
// calls (and a link that keeps an old version, for a change to confirm):
// exit 74 with every file as it was, unless the commit was made, which the
// message then says, exit 5, and a recovery completes; nothing is left.
TEST_F(ToolBatchSweep, EveryFailureOfTheCommitLeavesEveryFileAsItWas)
{
    restore();
    const std::map<std::string, int> calls = count_calls({"batch"}, lines_);
    restore();
    const std::vector<std::string> confirming{"batch", "--confirm-within", "0"};
    const std::map<std::string, int> confirm_calls = count_calls(confirming, lines_);
    const struct {
        const char *call;
        const char *error;
        bool confirm;
    } failures[] = {
        {"write", "ENOSPC", false}, {"write", "EIO", false}, {"fsync", "EIO", false}, {"rename", "EIO", false},
        {"renameat", "EIO", false}, {"close", "EIO", false}, {"linkat", "ENOSPC", true},
    };
    int runs = 0;
    int committed = 0;
    for (const auto &f : failures) {
        const std::map<std::string, int> &counted = f.confirm ? confirm_calls : calls;
        ASSERT_GT(counted.count(f.call), 0u) << f.call;
        for (int n = 1; n <= counted.at(f.call); ++n) {
            SCOPED_TRACE(std::string(f.call) + " " + f.error + " #" + std::to_string(n));
            restore();
            const outcome got = spawn(traced("inject=" + std::string(f.call) + ":error=" + f.error + ":when=" + std::to_string(n),
                                             f.confirm ? confirming : std::vector<std::string>{"batch"}),
                                      lines_);
            ++runs;
            const bool not_run = got.status == 127 && got.err.find("error while loading shared libraries") != std::string::npos;
            // Committed, the change is made, whatever fails after it.
            const bool made = got.status == 0 || got.err.find(" is committed: ") != std::string::npos ||
                              got.err.find(".commit made, but ") != std::string::npos;
            EXPECT_TRUE(got.status == 0 || got.status == (made ? 5 : 74) || not_run) << got.status << got.err;
            committed += made && got.status != 0 ? 1 : 0;
            if (f.confirm && got.status == 0) {
                wait_for_waiter(place_.journal, got.out.substr(0, 16));
            }
            expect_settled(f.confirm && got.status == 0 ? got.out.substr(0, 16).c_str() : nullptr);
            EXPECT_EQ(all_new(files_), made && !f.confirm) << got.err;
        }
    }
    std::printf("commit failure sweep: %d runs, %d failed after the commit\n", runs, committed);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    int at = 1;
    const std::string kind = argc > at ? argv[at++] : "";
    if (kind.starts_with("--parser=")) {
        if (at < argc && std::string_view(argv[at]).starts_with("--strace=")) {
            strace = argv[at++] + std::strlen("--strace=");
        }
        tool_command.assign(argv + at, argv + argc);
    }
    if (tool_command.empty()) {
        std::fprintf(stderr, "usage: tool_batch_tests --parser=tree|minimal|any [--strace=PATH] [EMULATOR...] TOOL\n");
        return 2;
    }
    scratch = testing::TempDir() + "tool_batch_tests." + std::to_string(::getpid());
    fs::create_directories(scratch);
    ::setenv("BRELCONFIG_SYSLOG", (scratch + "/no-log").c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);
    const int status = RUN_ALL_TESTS();
    if (status == 0) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    return status;
}
