// SPDX-License-Identifier: MIT
// Loading, refresh and release, driven through the scripted parser.
#include "library_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using fake_parser::calls;
using fake_parser::entry;
using fake_parser::script;
using testing::ElementsAre;

namespace {

// The leading true lets the parser begin. The three entries then stream in this order, two of them
// sharing a section, so a load of it is full_load with n = 3.
const script network{true, {{"network", "hostname", "router"},
                            {"network", "mtu", "1500"},
                            {"wireless", "ssid", "home"}}};

TEST(Load, CopiesEveryEntryAndCallsTheParserInOrder)
{
    const handle_ptr handle = open_script(network);
    ASSERT_NE(handle, nullptr);
    // Three entries take four "get" calls, since the last one is what tells the loader the stream
    // has ended; "close" follows exactly once.
    EXPECT_EQ(calls(), full_load("device.conf", 3));
    // The fake has overwritten and poisoned its texts since: these are copies.
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), "router");
    EXPECT_EQ(lookup(handle.get(), "network", "mtu"), "1500");
    EXPECT_EQ(lookup(handle.get(), "wireless", "ssid"), "home");
}

// A parse that never began has nothing to close, so the whole log must be the single open.
// full_load cannot express this, as it appends a "get" and a "close" even for n = 0.
TEST(Load, ParserThatCannotBeginFailsWithoutClose)
{
    EXPECT_EQ(open_script({false, {}}), nullptr);
    EXPECT_THAT(calls(), ElementsAre("open device.conf"));
}

TEST(Load, EmptyStreamGivesAnEmptyStore)
{
    const handle_ptr handle = open_script({true, {}});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(calls(), full_load("device.conf", 0));
    // Empty names are legal and address the root section, so an empty store must report them as
    // absent too.
    EXPECT_EQ(lookup(handle.get(), "", ""), std::nullopt);
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), std::nullopt);
}

TEST(Load, RepeatedKeyFailsTheOpenAndClosesTheParseOnce)
{
    struct repeat_case {
        const char *name;
        std::vector<entry> entries;
        std::size_t entries_read; // up to and including the repeat
    };
    // A repeat is judged by section and key alone: equal values do not excuse it, nor does another
    // section in between, and a key stored without a value still counts as present.
    const repeat_case cases[] = {
        {"same value", {{"a", "k", "1"}, {"a", "k", "1"}}, 2},
        {"other value", {{"a", "k", "1"}, {"a", "x", "2"}, {"a", "k", "3"}}, 3},
        {"later stretch", {{"a", "k", "1"}, {"b", "k", "2"}, {"a", "k", "3"}}, 3},
        {"null then empty", {{"a", "k", std::nullopt}, {"a", "k", ""}}, 2},
        {"root section", {{"", "", "1"}, {"", "", "2"}}, 2},
    };
    for (const repeat_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open_script({true, c.entries}), nullptr);
        std::vector<std::string> expected = full_load("device.conf", c.entries_read);
        // For two entries full_load gives open, get, get, get, close. Erasing the element two from
        // the end drops the third get, leaving open, get, get, close.
        expected.erase(expected.end() - 2); // no "get" after the repeat
        EXPECT_EQ(calls(), expected);
    }
}

TEST(Load, MergesSectionsAndKeepsNamesExact)
{
    const handle_ptr handle = open_script({true,
                                           {{"a", "x", "1"},
                                            {"b", "x", "2"},
                                            {"a", "y", "3"},
                                            {"A", "x", "4"},
                                            {"a", "X", "5"},
                                            {"", "", "root"},
                                            {" a", "x", "6"},
                                            {"a", "nothing", std::nullopt}}});
    ASSERT_NE(handle, nullptr);
    struct expectation {
        const char *section;
        const char *key;
        // nullopt means the lookup finds nothing, while a key streamed without a value is found
        // and reads as an empty string, as a/nothing shows.
        std::optional<std::string> value;
    };
    const expectation table[] = {
        {"a", "x", "1"},  {"a", "y", "3"},   {"b", "x", "2"},   {"A", "x", "4"},
        {"a", "X", "5"},  {"", "", "root"},  {" a", "x", "6"},  {"a", "nothing", ""},
        {"b", "y", {}},   {"a", "", {}},     {"a ", "x", {}},   {"c", "x", {}},
    };
    for (const expectation &e : table) {
        SCOPED_TRACE(std::string(e.section) + "/" + e.key);
        EXPECT_EQ(lookup(handle.get(), e.section, e.key), e.value);
    }
}

TEST(Load, PathIsCopiedAtOpenAndHandedUnchangedToEveryLoad)
{
    char path[] = "/etc/device.conf";
    fake_parser::play(network);
    const handle_ptr handle(config_open(path));
    ASSERT_NE(handle, nullptr);
    // Overwrites the caller's 16 characters but keeps the terminating NUL, so a handle that had
    // kept the pointer would open a string of Z's and fail the comparison of calls below.
    std::memset(path, 'Z', sizeof path - 1);
    fake_parser::play(network);
    EXPECT_EQ(config_refresh(handle.get()), 1);
    EXPECT_EQ(calls(), full_load("/etc/device.conf", 3));
}

// A refresh must not merge: mtu disappears although its section is loaded again, and wireless
// disappears as a whole.
TEST(Refresh, ReplacesTheWholeStore)
{
    const handle_ptr handle = open_script(network);
    ASSERT_NE(handle, nullptr);
    const char *before = nullptr;
    ASSERT_EQ(config_getstr(handle.get(), "network", "hostname", &before), 1);

    fake_parser::play({true, {{"network", "hostname", "gateway"}, {"time", "zone", "UTC"}}});
    EXPECT_EQ(config_refresh(handle.get()), 1);
    EXPECT_EQ(calls(), full_load("device.conf", 2));
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), "gateway");
    EXPECT_EQ(lookup(handle.get(), "time", "zone"), "UTC");
    EXPECT_EQ(lookup(handle.get(), "network", "mtu"), std::nullopt);
    EXPECT_EQ(lookup(handle.get(), "wireless", "ssid"), std::nullopt);
}

// The old entries are gone after the failed refresh, yet the handle stays valid, and a later
// refresh fills it again.
TEST(Refresh, ParserThatCannotBeginLeavesAnEmptyOpenHandle)
{
    const handle_ptr handle = open_script(network);
    ASSERT_NE(handle, nullptr);

    fake_parser::play({false, {}});
    EXPECT_EQ(config_refresh(handle.get()), 0);
    EXPECT_THAT(calls(), ElementsAre("open device.conf"));
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), std::nullopt);

    fake_parser::play(network);
    EXPECT_EQ(config_refresh(handle.get()), 1);
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), "router");
}

// Unlike an open, which returns null on a repeat, a refresh leaves the handle with the entries
// read so far. The first value of a/k stays, and c/k is never reached.
TEST(Refresh, RepeatKeepsWhatCameBeforeIt)
{
    const handle_ptr handle = open_script(network);
    ASSERT_NE(handle, nullptr);

    fake_parser::play({true,
                       {{"a", "k", "1"}, {"b", "k", "2"}, {"a", "k", "3"}, {"c", "k", "4"}}});
    EXPECT_EQ(config_refresh(handle.get()), 0);
    EXPECT_EQ(calls().back(), "close");
    EXPECT_EQ(lookup(handle.get(), "a", "k"), "1");
    EXPECT_EQ(lookup(handle.get(), "b", "k"), "2");
    EXPECT_EQ(lookup(handle.get(), "c", "k"), std::nullopt);
    EXPECT_EQ(lookup(handle.get(), "network", "hostname"), std::nullopt);
}

TEST(NullHandle, IsRefusedWithoutTouchingTheParser)
{
    // Scripting a parser that would succeed starts an empty call log, so any call made for a null
    // argument would show up.
    fake_parser::play(network);
    EXPECT_EQ(config_open(nullptr), nullptr);
    EXPECT_EQ(config_refresh(nullptr), 0);
    config_close(nullptr);
    EXPECT_TRUE(calls().empty());
}

TEST(Close, DoesNotCallTheParser)
{
    handle_ptr handle = open_script(network);
    ASSERT_NE(handle, nullptr);
    // Playing a script again clears the calls made by the open, leaving only what the release
    // itself might add.
    fake_parser::play(network);
    handle.reset();
    EXPECT_TRUE(calls().empty());
}

} // namespace
