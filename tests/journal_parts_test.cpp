// SPDX-License-Identifier: MIT
// The journal's parts in process, where no run of the tool can reach them
// at will: the deadline's arithmetic at the ends of the clock, a batch
// line's quoting word by word, and a record read back as written, and
// refused as damaged wherever it is cut or a byte is wrong.
#include "deadline.h"
#include "record.h"
#include "shell_words.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

timespec at(long long seconds, long nanoseconds)
{
    timespec t {};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = nanoseconds;
    return t;
}

// A deadline is a whole second, never before now plus the seconds asked
// for; what is left counts whole seconds; a wait never passes the
// deadline, and the clock's end is no overflow.
TEST(Deadline, NeverEarlyRoundedUpAndWithinTheClock)
{
    const struct {
        timespec now;
        unsigned long seconds;
        long long deadline;
    } deadlines[] = {
        {at(100, 0), 90, 190},
        {at(100, 1), 90, 191},           // 100.000000001 + 90 is after 190
        {at(100, 999999999), 90, 191},
        {at(100, 500000000), 0, 100},    // 0: the deadline has come
        {at(0, 0), 4294967295UL, 4294967295LL},
        {at(2147483647, 1), 4294967295UL, 2147483647LL + 4294967296LL},
    };
    for (const auto &d : deadlines) {
        SCOPED_TRACE(std::to_string(d.now.tv_sec) + "." + std::to_string(d.now.tv_nsec) + " + " +
                     std::to_string(d.seconds));
        EXPECT_EQ(deadline_after(d.now, d.seconds), d.deadline);
    }
    // Where the clock counts in 64 bits, its end.
    if constexpr (sizeof(time_t) == 8) {
        EXPECT_EQ(deadline_after(at(LLONG_MAX - 10, 1), 20), LLONG_MAX);
        EXPECT_EQ(deadline_after(at(LLONG_MAX - 10, 0), 10), LLONG_MAX);
        EXPECT_EQ(deadline_after(at(LLONG_MAX - 10, 0), 9), LLONG_MAX - 1);
    }
    const struct {
        long long deadline;
        timespec now;
        long long left;
        int wait; // milliseconds
    } waits[] = {
        {190, at(100, 0), 90, 90000},
        {190, at(100, 250000000), 89, 89750},
        {190, at(189, 0), 1, 1000},
        {190, at(189, 999999999), 0, 1},   // the last moment before it
        {190, at(190, 0), 0, 0},
        {190, at(190, 1), 0, 0},
        {190, at(500, 0), 0, 0},
        {190 + 86400, at(190, 0), 86400, 86400000},
        {LLONG_MAX, at(0, 0), LLONG_MAX, 86400000}, // a day at most, then again
        {LLONG_MAX, at(2147483647, 0), LLONG_MAX - 2147483647, 86400000},
        {190 + 86401, at(190, 0), 86401, 86400000},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(std::to_string(w.deadline) + " at " + std::to_string(w.now.tv_sec) + "." +
                     std::to_string(w.now.tv_nsec));
        EXPECT_EQ(seconds_left(w.deadline, w.now), w.left);
        EXPECT_EQ(wait_for(w.deadline, w.now), w.wait);
    }
    // The clock itself only goes forward.
    const timespec first = clock_now();
    const timespec second = clock_now();
    EXPECT_TRUE(second.tv_sec > first.tv_sec ||
                (second.tv_sec == first.tv_sec && second.tv_nsec >= first.tv_nsec));
}

struct split {
    std::vector<std::string> words;
    std::string error;
};

split split_line(const std::string &line)
{
    std::string text = line + '\n'; // the byte that the last word may end on
    std::vector<char *> words(line.size() / 2 + 1);
    const char *why = nullptr;
    const long count = split_words(text.data(), text.data() + line.size(), words.data(), why);
    split out;
    if (count < 0) {
        out.error = why;
    }
    for (long i = 0; i < count; ++i) {
        out.words.emplace_back(words[static_cast<std::size_t>(i)]);
    }
    return out;
}

TEST(ShellWords, QuoteAsAShellDoesAndExpandNothing)
{
    const struct {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"set f s k v", {"set", "f", "s", "k", "v"}},
        {"  \tset\t f  ", {"set", "f"}},
        {"", {}},
        {"set f s k 'Living Room'", {"set", "f", "s", "k", "Living Room"}},
        {"'a\"b\\c'", {"a\"b\\c"}},                     // '...' takes every byte
        {R"("a \"quoted\" \\ word")", {R"(a "quoted" \ word)"}},
        {R"("\n\$x")", {R"(\n\$x)"}},                   // other backslashes stay
        {R"(a\ b \'c \\)", {"a b", "'c", "\\"}},
        {"a'b'\"c\"d", {"abcd"}},                     // parts of one word join
        {"'' \"\" x", {"", "", "x"}},
        {"$HOME `id` * ~ ; | &&", {"$HOME", "`id`", "*", "~", ";", "|", "&&"}},
        {"# not a comment here", {"#", "not", "a", "comment", "here"}},
        {"v=\"a#b ;c\"", {"v=a#b ;c"}},
        {"caf\xc3\xa9 \xff", {"caf\xc3\xa9", "\xff"}},
        {"x\r", {"x\r"}},                             // a CR is a byte like any other
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const split got = split_line(c.line);
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.words, c.words);
    }
    const struct {
        std::string line;
        std::string error;
    } errors[] = {
        {"set f s k 'open", "a quote that the line does not close"},
        {"set f s k \"open", "a quote that the line does not close"},
        {"set f s k \"a\\\"", "a quote that the line does not close"},
        {"set f s k v\\", "\\ at the end of the line"},
        {std::string("set f s k v\0w", 13), "a NUL byte"},
        {std::string("'\0'", 3), "a NUL byte"},
    };
    for (const auto &e : errors) {
        SCOPED_TRACE(e.line);
        EXPECT_EQ(split_line(e.line).error, e.error);
    }
}

// A committed record's text, as the commit writes it.
std::string committed_text(bool confirm)
{
    byte_buffer out;
    begin_record(out);
    add_field(out, 'F', "/etc/a b.conf");
    add_field(out, 'F', "/etc/n\nl.conf"); // a line feed in a path is a byte like any other
    add_field(out, 'F', "/var/new.conf");
    add_field(out, 'C', "0");
    add_field(out, 'S', "network");
    add_field(out, 'S', "vlan 30");
    add_field(out, 'M', "2");
    add_field(out, 'S', "");
    if (confirm) {
        add_field(out, 'W', "90 12345");
        add_field(out, 'R', "/etc/init.d/network restart; echo 'done'");
    }
    add_end(out);
    return std::string(out.view());
}

void parse(const std::string &text, journal_record &r)
{
    r.text.clear();
    r.text.append(text);
    ASSERT_TRUE(parse_record(r));
}

TEST(Record, ReadsBackAsWrittenAndIsWholeOnlyUncut)
{
    journal_record r;
    parse(committed_text(true), r);
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.file_count, 3u);
    EXPECT_STREQ(r.files[0].path, "/etc/a b.conf");
    EXPECT_STREQ(r.files[1].path, "/etc/n\nl.conf");
    EXPECT_TRUE(r.files[0].changed);
    EXPECT_FALSE(r.files[0].made);
    EXPECT_FALSE(r.files[1].changed);
    EXPECT_TRUE(r.files[2].changed);
    EXPECT_TRUE(r.files[2].made);
    ASSERT_EQ(r.files[0].section_count, 2u);
    EXPECT_STREQ(r.sections[r.files[0].first_section], "network");
    EXPECT_STREQ(r.sections[r.files[0].first_section + 1], "vlan 30");
    ASSERT_EQ(r.files[2].section_count, 1u);
    EXPECT_STREQ(r.sections[r.files[2].first_section], "");
    EXPECT_TRUE(r.confirm);
    EXPECT_EQ(r.within, 90u);
    EXPECT_EQ(r.deadline, 12345);
    EXPECT_STREQ(r.reload, "/etc/init.d/network restart; echo 'done'");

    parse(committed_text(false), r);
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.confirm);
    EXPECT_EQ(r.reload, nullptr);

    // Cut anywhere, as a kill or a power cut leaves it, or with any byte
    // changed, it is not whole; the files that it names before the cut are
    // still read, for a recovery to remove their new versions.
    const std::string whole = committed_text(true);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        parse(whole.substr(0, size), r);
        EXPECT_FALSE(r.complete);
        const std::size_t second_file = whole.find("F/etc/n");
        EXPECT_EQ(r.file_count, size <= sizeof "brelconfig-journal 1" ? 0u : size <= second_file ? 1u : size <= whole.find("F/var") ? 2u : 3u);
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::string changed = whole;
        changed[i] ^= 0x01;
        parse(changed, r);
        EXPECT_FALSE(r.complete);
    }
    // Nothing more after the end, and a commit names a file that it changes.
    parse(whole + "x", r);
    EXPECT_FALSE(r.complete);
    byte_buffer nothing_changed;
    begin_record(nothing_changed);
    add_field(nothing_changed, 'F', "/etc/a.conf");
    add_end(nothing_changed);
    parse(std::string(nothing_changed.view()), r);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.file_count, 1u);
}

TEST(Record, NamesEachStateAndNothingElse)
{
    char id[id_size + 1];
    record_state state;
    const struct {
        const char *name;
        bool record;
        record_state state;
    } names[] = {
        {"0123456789abcdef.prepare", true, record_state::prepare},
        {"0123456789abcdef.commit", true, record_state::commit},
        {"0123456789abcdef.pending", true, record_state::pending},
        {"0123456789abcdef.rollback", true, record_state::rollback},
        {"0123456789abcdef.confirmed", true, record_state::confirmed},
        {"0123456789abcdef.rolled-back", true, record_state::rolled_back},
        {"0123456789ABCDEF.pending", false, {}},
        {"0123456789abcde.pending", false, {}},
        {"0123456789abcdef0.pending", false, {}},
        {"0123456789abcdef.pending~", false, {}},
        {"0123456789abcdef.", false, {}},
        {".0123456789abcdef.pending", false, {}},
        {"lock", false, {}},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        ASSERT_EQ(read_record_name(n.name, id, state), n.record);
        if (n.record) {
            EXPECT_STREQ(id, "0123456789abcdef");
            EXPECT_EQ(state, n.state);
            char again[32];
            record_name(id, state, again);
            EXPECT_STREQ(again, n.name);
        }
    }
    char path[PATH_MAX];
    ASSERT_TRUE(new_version_path("/etc/network.conf", "0123456789abcdef", path));
    EXPECT_STREQ(path, "/etc/.network.conf.brelconfig-0123456789abcdef");
    ASSERT_TRUE(old_version_path("/network.conf", "0123456789abcdef", path));
    EXPECT_STREQ(path, "/.network.conf.brelconfig-0123456789abcdef-old");
}

} // namespace
