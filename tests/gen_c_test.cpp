// SPDX-License-Identifier: MIT
// The loader that gen-c writes, as examples/devcfg.h has it for
// examples/device.schema: one table of files against it and against the
// tool's check --schema, which must accept and refuse the same files with
// the same messages; the pattern sections' arrays; one version of a file
// that a writer replaces or rewrites during the load; reloads, and why's
// bounds.
//
//   gen_c_tests [EMULATOR...] TOOL
//
// Run from examples/, so that check names the schema as the header's
// messages do ("device.schema"); the tool runs through the command prefix.
// Linked with --wrap=config_open,--wrap=brelparser_opencfg: the loader's
// two readings of a file, which the wraps below let a writer come between.
#include "devcfg.h"

#include "scratch_file.h"
#include "spawn_captured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" {
config_t *__real_config_open(const char *path);
int __real_brelparser_opencfg(const char *path);
}

namespace {

// Run just before the loader's next config_open, or its next parse; once.
std::function<void()> before_library;
std::function<void()> before_parser;

void run_once(std::function<void()> &step)
{
    if (step) {
        const std::function<void()> now = std::move(step);
        step = nullptr;
        now();
    }
}

} // namespace

extern "C" config_t *__wrap_config_open(const char *path)
{
    run_once(before_library);
    return __real_config_open(path);
}

extern "C" int __wrap_brelparser_opencfg(const char *path)
{
    run_once(before_parser);
    return __real_brelparser_opencfg(path);
}

namespace {

std::vector<std::string> tool_command;
const std::string schema = "device.schema";

outcome tool(const std::vector<std::string> &args)
{
    std::vector<std::string> words = tool_command;
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words);
}

// With --warn, so that a file's warnings show, which fail neither check
// nor the loader.
outcome check(const std::string &path)
{
    return tool({"check", "--warn", "--schema", schema, path});
}

// The keys that a file must have.
const std::string required = "model = BR-210\n"              // 1
                             "[network]\n"                   // 2
                             "hostname = router\n"           // 3
                             "lan_address = 192.168.1.1\n"   // 4
                             "lan_netmask = 255.255.255.0\n" // 5
                             "[wireless]\n"                  // 6
                             "enabled = yes\n";              // 7

struct finding {
    unsigned long line; // in the file, as check tells it; 0: none
    std::string what;   // after "FILE: "
};

struct file_case {
    std::string name;
    std::string text;
    std::vector<finding> findings;      // check's, in its order; none: the file passes
    std::vector<std::string> vlans = {}; // the [vlan*] sections loaded, when it passes
};

// The lines of err but those of warnings.
std::string without_warnings(const std::string &err)
{
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string line = err.substr(at, end - at);
        if (line.find(": warning: ") == std::string::npos) {
            kept += line;
        }
        at = end;
    }
    return kept;
}

std::string at_schema(int line)
{
    return " (" + schema + ":" + std::to_string(line) + ")";
}

std::vector<std::string> vlan_names(const struct devcfg &cfg)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < cfg.vlan_count; ++i) {
        names.emplace_back(cfg.vlan[i].section_);
    }
    return names;
}

TEST(GenC, TheLoaderAndCheckAcceptAndRefuseTheSameFilesInTheSameWords)
{
    const std::string long_value(300, 'p');
    const file_case cases[] = {
        {"required", required, {}},
        {"example", read_text("device.conf"), {}},
        // Keys and sections that the schema does not name are warnings only
        // (unknown-key, unknown-section).
        {"extra", required + "extra = 1\n[vpn]\nx = 1\n[vlan10]\nid = 10\nports = 1\nx = 2\n",
         {}, {"vlan10"}},
        {"mtu",
         required + "[network]\nlan_mtu = 15OO\n",
         {{9, "key \"lan_mtu\" in section \"network\": \"15OO\" is not an integer in 576..9000" +
                  at_schema(12)}}},
        {"port",
         required + "[logging]\nremote_port = 0\n",
         {{9, "key \"remote_port\" in section \"logging\": \"0\" is not a port (1..65535)" +
                  at_schema(42)}}},
        {"float",
         required + "tx_power_dbm = 1e39\n",
         {{8, "key \"tx_power_dbm\" in section \"wireless\": \"1e39\" is not a float" +
                  at_schema(27)}}},
        {"bool",
         required + "hidden = Yes\n",
         {{8,
           "key \"hidden\" in section \"wireless\": \"Yes\" is not a boolean (0, 1, no, yes, off, "
           "on, false, true)" +
               at_schema(28)}}},
        {"word",
         required + "channel = 13\n",
         {{8,
           "key \"channel\" in section \"wireless\": \"13\" is not one of auto, 1, 6, 11, 36, 40, "
           "44, 48" +
               at_schema(25)}}},
        {"or",
         required + "[logging]\nremote_host = -x\n",
         {{9,
           "key \"remote_host\" in section \"logging\": \"-x\" is not an IP address or a hostname" +
               at_schema(41)}}},
        // A value is shown as check shows it: escaped, and cut after 256 bytes.
        {"escaped",
         required + "country = \x1b[2J\xff\xc2\x85\n",
         {{8,
           "key \"country\" in section \"wireless\": \"\\x1b[2J\\xff\\xc2\\x85\" is not a text of "
           "2..2 bytes" +
               at_schema(22)}}},
        {"cut",
         required + "passphrase = " + long_value + "\n",
         {{8, "key \"passphrase\" in section \"wireless\": \"" + long_value.substr(0, 256) +
                  "[44 more bytes]\" is not a text of 8..63 bytes" + at_schema(24)}}},
        // A required key missing: at its section's header; a fixed section
        // that the file lacks, with a required key, is missing itself, and
        // one without is no fault.
        {"no hostname",
         "model = x\n[network]\nlan_address = 1.2.3.4\nlan_netmask = 1.2.3.4\n"
         "[wireless]\nenabled = no\n",
         {{2, "section \"network\": required key \"hostname\" is missing" + at_schema(9)}}},
        {"no network", "model = x\n[wireless]\nenabled = no\n",
         {{0, "section \"network\" is missing: required key \"hostname\"" + at_schema(9)}}},
        {"no wireless",
         "model = x\n[network]\nhostname = h\nlan_address = 1.2.3.4\nlan_netmask = 1.2.3.4\n",
         {{0, "section \"wireless\" is missing: required key \"enabled\"" + at_schema(21)}}},
        // Within a section, check says the values in the file's order, then
        // what is missing; the loader says the first.
        {"file order",
         "model = x\n[network]\ndhcp_lease_seconds = 1\nlan_mtu = 1\nlan_address = 1.2.3.4\n"
         "lan_netmask = 1.2.3.4\n[wireless]\nenabled = no\n",
         {{3, "key \"dhcp_lease_seconds\" in section \"network\": \"1\" is not an integer in "
              "120..31536000" +
                  at_schema(16)},
          {4, "key \"lan_mtu\" in section \"network\": \"1\" is not an integer in 576..9000" +
                  at_schema(12)},
          {2, "section \"network\": required key \"hostname\" is missing" + at_schema(9)}}},
        // A pattern's sections, in the file's order.
        {"vlans", required + "[vlan20]\nid = 20\nports = 1 2\n[vlan10]\nid = 10\nports = 3\n", {},
         {"vlan20", "vlan10"}},
        {"vlan id",
         required + "[vlan10]\nid = 5000\nports = 1 2\n",
         {{9, "key \"id\" in section \"vlan10\": \"5000\" is not an integer in 1..4094" +
                  at_schema(49)}}},
        {"vlan ports",
         required + "[vlan20]\nid = 20\n",
         {{8, "section \"vlan20\": required key \"ports\" is missing" + at_schema(50)}}},
        {"vlans in order",
         required + "[vlan20]\nid = 20\n[vlan10]\nid = 0\nports = 1\n",
         {{8, "section \"vlan20\": required key \"ports\" is missing" + at_schema(50)},
          {11, "key \"id\" in section \"vlan10\": \"0\" is not an integer in 1..4094" +
                   at_schema(49)}}},
        // A section whose header repeats is one section, where it first
        // came; so is its place among the findings.
        {"repeated", required + "[vlan10]\nid = 10\n[time]\n[vlan10]\nports = 1\n", {}, {"vlan10"}},
        {"repeated, said where first",
         required + "[vlan10]\nid = 5000\nports = 1\n[network]\nlan_mtu = 1\n",
         {{12, "key \"lan_mtu\" in section \"network\": \"1\" is not an integer in 576..9000" +
                   at_schema(12)},
          {9, "key \"id\" in section \"vlan10\": \"5000\" is not an integer in 1..4094" +
                  at_schema(49)}}},
    };
    int n = 0;
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_file("gen_c_case" + std::to_string(n++) + ".conf", c.text);
        struct devcfg cfg = {};
        char why[2048] = "";
        const bool passed = devcfg_load(&cfg, path.c_str(), why, sizeof why) == 1;
        const std::vector<std::string> vlans = vlan_names(cfg);
        devcfg_free(&cfg);
        if (BRELCONFIG_CHECK_COMMAND) { // the device's tool has no check
            const outcome checked = check(path);
            std::string said;
            for (const finding &f : c.findings) {
                said += path + (f.line != 0 ? ":" + std::to_string(f.line) : "") + ": " + f.what + "\n";
            }
            EXPECT_EQ(without_warnings(checked.err), said);
            EXPECT_EQ(checked.status, c.findings.empty() ? 0 : 3);
        }
        EXPECT_EQ(passed, c.findings.empty());
        EXPECT_EQ(why, c.findings.empty() ? "" : path + ": " + c.findings[0].what);
        EXPECT_EQ(vlans, c.vlans);
    }
}

// The library tells only that a file did not load (check, through the
// parser, says why): the loader says so, with the system's reason when
// there is one, and check refuses the same files.
TEST(GenC, AFileThatDoesNotLoadSaysSo)
{
    const std::string missing = testing::TempDir() + "gen_c_missing.conf";
    const std::string syntax = write_file("gen_c_syntax.conf", required + "ssid = \"x\n");
    const std::string repeat = write_file("gen_c_repeat.conf", required + "enabled = no\n");
    const struct {
        std::string path;
        std::string why;
        int checked; // check's exit status
    } cases[] = {
        {missing, missing + ": does not load: No such file or directory", 66},
        {syntax, syntax + ": does not load", 2},
        {repeat, repeat + ": does not load", 2},
        {testing::TempDir(), testing::TempDir() + ": does not load", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        struct devcfg cfg = {};
        char why[512];
        EXPECT_EQ(devcfg_load(&cfg, c.path.c_str(), why, sizeof why), 0);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(cfg.file_.memory, nullptr);
        if (BRELCONFIG_CHECK_COMMAND) {
            EXPECT_EQ(check(c.path).status, c.checked);
        }
    }
}

TEST(GenC, MembersTakeTheFilesValueOrTheDefaultTyped)
{
    const std::string path = write_file(
        "gen_c_typed.conf", required + "channel = 36\nssid = Office\nguest_network\n"
                                       "[time]\nutc_offset_hours = -3\n"
                                       "[vlan7]\nid = 07\nports = 1 2 3\n"
                                       "[logging]\nremote_port = 080\nlevel = error\n"
                                       "[vlan 30]\nports = 4\nid = 30\n"
                                       "[network]\ndhcp_server = off\n");
    struct devcfg cfg = {};
    char why[512];
    ASSERT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    EXPECT_STREQ(cfg.model, "BR-210");
    EXPECT_EQ(cfg.serial, nullptr);
    EXPECT_STREQ(cfg.network.hostname, "router");
    EXPECT_EQ(cfg.network.lan_mtu, 1500);
    EXPECT_FALSE(cfg.network.dhcp_server);
    EXPECT_FALSE(cfg.network.ipv6);
    EXPECT_TRUE(cfg.wireless.enabled);
    EXPECT_STREQ(cfg.wireless.ssid, "Office");
    EXPECT_EQ(cfg.wireless.channel, devcfg_wireless_channel_36);
    EXPECT_EQ(cfg.wireless.channel_width_mhz, devcfg_wireless_channel_width_mhz_80);
    EXPECT_EQ(cfg.wireless.tx_power_dbm, 20.0f);
    EXPECT_STREQ(cfg.wireless.guest_network, "");
    EXPECT_EQ(cfg.wireless.passphrase, nullptr);
    EXPECT_STREQ(cfg.time.timezone, "UTC");
    EXPECT_TRUE(cfg.time.has_utc_offset_hours);
    EXPECT_EQ(cfg.time.utc_offset_hours, -3);
    EXPECT_FALSE(cfg.time.has_drift_ppm);
    EXPECT_EQ(cfg.logging.remote_port, 80);
    EXPECT_EQ(cfg.logging.level, devcfg_logging_level_error);
    EXPECT_FALSE(cfg.logging.has_max_size_kib);
    ASSERT_EQ(cfg.vlan_count, 2u);
    EXPECT_STREQ(cfg.vlan[0].section_, "vlan7");
    EXPECT_EQ(cfg.vlan[0].id, 7);
    EXPECT_STREQ(cfg.vlan[0].ports, "1 2 3");
    EXPECT_STREQ(cfg.vlan[1].section_, "vlan 30");
    EXPECT_EQ(cfg.vlan[1].id, 30);
    EXPECT_STREQ(cfg.vlan[1].ports, "4");
    EXPECT_EQ(why, std::string());
    devcfg_free(&cfg);
    EXPECT_EQ(cfg.model, nullptr);
    EXPECT_EQ(cfg.vlan, nullptr);
    EXPECT_EQ(cfg.vlan_count, 0u);
    EXPECT_EQ(cfg.file_.memory, nullptr);

    // No section of a pattern: no array.
    const std::string none = write_file("gen_c_no_vlans.conf", required);
    ASSERT_EQ(devcfg_load(&cfg, none.c_str(), why, sizeof why), 1) << why;
    EXPECT_EQ(cfg.vlan, nullptr);
    EXPECT_EQ(cfg.vlan_count, 0u);
    devcfg_free(&cfg);
}

// One reading of a typed value for get --schema, export --schema and the
// loader: "0022" under port is 22 for all three (not 18, as dash's
// $((...)) reads 0022), "on" under bool is 1. Each row: the value stored
// (none: the default), what get prints and export exports, and whether the
// loader's member holds the same.
TEST(GenC, GetExportAndTheLoaderReadEachTypedValueAlike)
{
    using agrees = bool (*)(const devcfg &, const std::string &);
    const struct {
        const char *section;
        const char *key;
        const char *stored; // null: absent
        std::string printed;
        agrees loaded;
    } rows[] = {
        {"network", "lan_mtu", "01400", "1400",
         [](const devcfg &c, const std::string &p) { return std::to_string(c.network.lan_mtu) == p; }},
        {"network", "dhcp_server", "on", "1",
         [](const devcfg &c, const std::string &p) { return (c.network.dhcp_server ? "1" : "0") == p; }},
        {"network", "ipv6", nullptr, "0",
         [](const devcfg &c, const std::string &p) { return (c.network.ipv6 ? "1" : "0") == p; }},
        {"network", "dhcp_lease_seconds", nullptr, "43200",
         [](const devcfg &c, const std::string &p) { return std::to_string(c.network.dhcp_lease_seconds) == p; }},
        {"wireless", "enabled", "true", "1",
         [](const devcfg &c, const std::string &p) { return (c.wireless.enabled ? "1" : "0") == p; }},
        {"wireless", "tx_power_dbm", "2e1", "20",
         [](const devcfg &c, const std::string &p) { return c.wireless.tx_power_dbm == std::stof(p); }},
        {"wireless", "ssid", "Office", "Office",
         [](const devcfg &c, const std::string &p) { return c.wireless.ssid == p; }},
        {"logging", "remote_port", "0022", "22",
         [](const devcfg &c, const std::string &p) { return std::to_string(c.logging.remote_port) == p; }},
        {"logging", "rotate", "+7", "7",
         [](const devcfg &c, const std::string &p) { return std::to_string(c.logging.rotate) == p; }},
        {"time", "utc_offset_hours", "-03", "-3",
         [](const devcfg &c, const std::string &p) { return std::to_string(c.time.utc_offset_hours) == p; }},
        {"time", "drift_ppm", "-12.3750", "-12.375",
         [](const devcfg &c, const std::string &p) { return c.time.drift_ppm == std::stof(p); }},
    };
    std::string text = "model = BR-210\n"
                       "[network]\nhostname = router\nlan_address = 192.168.1.1\nlan_netmask = 255.255.255.0\n";
    std::string section = "network";
    for (const auto &r : rows) {
        if (r.stored != nullptr) {
            text += (section != r.section ? "[" + std::string(r.section) + "]\n" : "") + r.key + " = " +
                    r.stored + "\n";
            section = r.section;
        }
    }
    const std::string path = write_file("gen_c_typed_values.conf", text);
    struct devcfg cfg = {};
    char why[512];
    ASSERT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.section) + " " + r.key);
        const outcome got = tool({"get", "--schema", schema, path, r.section, r.key});
        EXPECT_EQ(got.out, r.printed + "\n");
        EXPECT_EQ(got.status, 0) << got.err;
        const outcome exported = tool({"export", "--schema", schema, path, r.section});
        EXPECT_NE(("\n" + exported.out).find("\n" + std::string(r.key) + "='" + r.printed + "'\n"), std::string::npos)
            << exported.out;
        EXPECT_TRUE(r.loaded(cfg, r.printed));
    }
    devcfg_free(&cfg);
}

// Every text and array that a struct holds, as the daemon would use them:
// under valgrind (memcheck) or ASan one freed with a reload is an error,
// not only a wrong value.
std::string everything(const struct devcfg &cfg)
{
    std::string seen = std::string(cfg.model) + " " + cfg.network.hostname + " " + cfg.wireless.ssid;
    for (std::size_t i = 0; i < cfg.vlan_count; ++i) {
        seen += " [" + std::string(cfg.vlan[i].section_) + "] " + std::to_string(cfg.vlan[i].id) +
                " " + cfg.vlan[i].ports;
    }
    return seen;
}

// A failed reload keeps the last good struct whole, pattern sections and
// all; a good one frees what it replaced: good, bad, missing and changed
// files in turn (a leak shows under valgrind and LeakSanitizer).
TEST(GenC, AFailedReloadKeepsTheLastGoodConfigurationWhole)
{
    const std::string good =
        required + "ssid = First\n[vlan10]\nid = 10\nports = 1 2\n[vlan20]\nid = 20\nports = 3\n";
    const std::string path = write_file("gen_c_reload.conf", good);
    const std::string first = "BR-210 router First [vlan10] 10 1 2 [vlan20] 20 3";
    struct devcfg cfg = {};
    char why[512];
    ASSERT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    EXPECT_EQ(everything(cfg), first);
    struct devcfg loaded;
    std::memcpy(&loaded, &cfg, sizeof cfg);
    const struct {
        std::string file; // empty: none
        std::string why;  // after "PATH: "
    } failures[] = {
        {required + "ssid = \"open\n", "does not load"},
        {good + "[vlan30]\nid = 5000\nports = 4\n",
         "key \"id\" in section \"vlan30\": \"5000\" is not an integer in 1..4094" + at_schema(49)},
        {"", "does not load: No such file or directory"},
        {"model = x\n", "section \"network\" is missing: required key \"hostname\"" +
                             at_schema(9)},
        {good + "[vlan30]\nid = 30\n", "section \"vlan30\": required key \"ports\" is missing" + at_schema(50)},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.why);
        if (f.file.empty()) {
            std::remove(path.c_str());
        } else {
            write_file("gen_c_reload.conf", f.file);
        }
        EXPECT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 0);
        EXPECT_EQ(why, path + ": " + f.why);
        EXPECT_EQ(std::memcmp(&cfg, &loaded, sizeof cfg), 0);
        EXPECT_EQ(everything(cfg), first);
    }
    write_file("gen_c_reload.conf",
               required + "[vlan30]\nid = 30\nports = 5\n[network]\nlan_mtu = 1400\n");
    ASSERT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 1) << why;
    EXPECT_EQ(everything(cfg), "BR-210 router Living Room [vlan30] 30 5");
    EXPECT_EQ(cfg.network.lan_mtu, 1400);
    write_file("gen_c_reload.conf", required + "ssid = \"open\n");
    EXPECT_EQ(devcfg_load(&cfg, path.c_str(), why, sizeof why), 0);
    EXPECT_EQ(everything(cfg), "BR-210 router Living Room [vlan30] 30 5");
    devcfg_free(&cfg);
    devcfg_free(&cfg); // zeroed: nothing to release twice
}

// The names and the values come from one version of the file, whichever
// of its two readings a writer's rename comes before: the held file is
// read both times. A writer that rewrites the file in place between them
// is told as check tells it.
TEST(GenC, TheSectionsAndTheValuesComeFromOneVersion)
{
    const std::string first = required + "[vlan10]\nid = 10\nports = 1\n";
    const std::string second =
        "model = BR-220\n[network]\nhostname = other\nlan_address = 10.0.0.1\n"
        "lan_netmask = 255.0.0.0\n[wireless]\nenabled = no\n[vlan20]\nid = 20\nports = 2\n";
    const std::string path = testing::TempDir() + "gen_c_version.conf";
    const std::string next = write_file("gen_c_version.next", second);
    const auto renamed = [&] { ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0); };
    const auto rewritten = [&](const std::string &text) {
        return [&path, text] {
            // In place: the same file, cut and written again, as no writer should.
            std::FILE *file = std::fopen(path.c_str(), "w");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
            ASSERT_EQ(std::fclose(file), 0);
        };
    };
    const struct {
        std::string name;
        std::function<void()> *when;
        std::function<void()> step;
        std::string loaded; // empty: it fails with why
        std::string why;
    } cases[] = {
        {"renamed before the library's read", &before_library, renamed,
         "BR-210 router Living Room [vlan10] 10 1", ""},
        {"renamed before the parser's read", &before_parser, renamed,
         "BR-210 router Living Room [vlan10] 10 1", ""},
        {"a key twice, written in place", &before_parser,
         rewritten(required + "[vlan10]\nid = 10\nid = 1\n"), "", "changed while it was read"},
        {"a syntax error, written in place", &before_parser,
         rewritten(required + "[vlan10]\nid = 10\nid = \"\n"), "", "changed while it was read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("gen_c_version.conf", first);
        write_file("gen_c_version.next", second);
        *c.when = c.step;
        struct devcfg cfg = {};
        char why[512];
        const int loaded = devcfg_load(&cfg, path.c_str(), why, sizeof why);
        EXPECT_FALSE(before_library || before_parser); // the writer came
        if (c.loaded.empty()) {
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(why, path + ": " + c.why);
        } else {
            ASSERT_EQ(loaded, 1) << why;
            EXPECT_EQ(everything(cfg), c.loaded);
            EXPECT_TRUE(cfg.wireless.enabled);
        }
        devcfg_free(&cfg);
        before_library = nullptr;
        before_parser = nullptr;
    }
}

// why as snprintf writes it: never more than why_size bytes, the NUL among
// them; nothing at all for 0. Null arguments fail without a crash.
TEST(GenC, WhyIsWrittenWithinItsSize)
{
    const std::string path = write_file("gen_c_why.conf", required + "[network]\nlan_mtu = 15OO\n");
    const std::string whole = path +
                              ": key \"lan_mtu\" in section \"network\": \"15OO\" is not an "
                              "integer in 576..9000" +
                              at_schema(12);
    for (const std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(10), whole.size(), whole.size() + 1}) {
        SCOPED_TRACE(size);
        std::string why(whole.size() + 16, '#'); // room to see a write past size
        struct devcfg cfg = {};
        EXPECT_EQ(devcfg_load(&cfg, path.c_str(), why.data(), size), 0);
        const std::string want = size == 0 ? "" : whole.substr(0, size - 1) + '\0';
        EXPECT_EQ(why.substr(0, want.size()), want);
        EXPECT_EQ(why.substr(want.size()), std::string(why.size() - want.size(), '#'));
    }
    struct devcfg cfg = {};
    char why[64];
    EXPECT_EQ(devcfg_load(nullptr, path.c_str(), why, sizeof why), 0);
    EXPECT_STREQ(why, "no struct devcfg given");
    EXPECT_EQ(devcfg_load(&cfg, nullptr, why, sizeof why), 0);
    EXPECT_STREQ(why, "no file named");
    EXPECT_EQ(devcfg_load(&cfg, path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(cfg.file_.memory, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    tool_command.assign(argv + 1, argv + argc);
    if (tool_command.empty()) {
        std::fprintf(stderr, "usage: gen_c_tests [EMULATOR...] TOOL\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
