// SPDX-License-Identifier: MIT
// The schema's datatypes in process: the parser of a type's text gives the
// nodes that C code writes for the same type (datatype_cases.h, whose
// values the header's own test judges), and the words a violation prints;
// the texts that are refused and why; defaults; and section patterns.
#include "datatype.h"
#include "datatype_cases.h"
#include "pattern.h"
#include "schema.h"
#include "syntax.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pool's nodes and the error's near can view the text beside them, so one of these is filled
// in place and never copied or moved: a copy's nodes would still view the first one's text.
struct parsed_type {
    std::string text; // the nodes' views point into it
    datatype_pool pool;
    datatype_line line;
    datatype_error error;
    bool ok = false;
};

// Fills out in place instead of returning it, which keeps the views valid. On failure, ok is false
// and error says why; a null what then stands for a lack of memory.
void parse(const std::string &text, parsed_type &out)
{
    // The copy comes first and the parser reads the copy: the argument is often a temporary made
    // from a literal, gone when this call returns, while the nodes go on viewing what was parsed.
    out.text = text;
    out.ok = parse_datatype(out.text, out.pool, out.line, out.error);
}

std::string described(const parsed_type &type)
{
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    describe_datatype(out, type.pool, type.line.root);
    // open_memstream brings text and size up to date only at a flush or a close, so the stream is
    // closed before either is read. The buffer is then the caller's to free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// Words are compared by their bytes, since the parsed node and the table's node view different
// storage. Null words count as empty, which is what nodes other than one-of have in the table.
std::string words_of(const config_type &node)
{
    return node.words == nullptr ? "" : std::string(node.words, node.words_size);
}

// The nodes of a parsed type from its root on, as C code would write them.
TEST(Datatype, ParsesEachTypeIntoTheNodesThatCWrites)
{
    for (const datatype_case &c : datatype_cases) {
        SCOPED_TRACE(c.type);
        parsed_type type;
        parse(c.type, type);
        ASSERT_TRUE(type.ok) << (type.error.what != nullptr ? type.error.what : "out of memory");
        // Places in the pool are absolute, those in the table are relative to its root, so root is
        // the offset between the two.
        const std::size_t root = type.line.root;
        std::size_t count = 1;
        // Counting starts at 1 because the root itself may be a text. For or(port,one-of(auto))
        // nodes 1 and 2 have other kinds and node 3 is zero, so count is 3. A text below the root
        // would end the count early, so a case in the table can have a text only as its root.
        while (count < 6 && c.nodes[count].kind != CONFIG_TYPE_TEXT) {
            ++count; // the cases' nodes beyond the last are zero: a text
        }
        // An assertion, not an expectation: the loop below indexes the pool up to root + count -
        // 1.
        ASSERT_EQ(type.pool.count - root, count);
        for (std::size_t i = 0; i < count; ++i) {
            const config_type &got = type.pool.nodes[root + i];
            const config_type &want = c.nodes[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.bounded, want.bounded);
            EXPECT_EQ(got.low, want.low);
            EXPECT_EQ(got.high, want.high);
            EXPECT_EQ(words_of(got), words_of(want));
            // A link of 0 means none and stays 0; any other moves by root. The or in
            // or(port,one-of(auto)) has first 1 in the table, so root + 1 in the pool.
            EXPECT_EQ(got.first, want.first == 0 ? 0 : root + want.first);
            EXPECT_EQ(got.next, want.next == 0 ? 0 : root + want.next);
        }
        EXPECT_EQ(described(type), c.phrase);
        // The array's unused places are null and are skipped. An empty string is a value of its
        // own and is judged.
        for (const char *value : c.accepted) {
            if (value != nullptr) {
                EXPECT_TRUE(datatype_accepts(type.pool, root, value)) << '"' << value << '"';
            }
        }
        for (const char *value : c.refused) {
            if (value != nullptr) {
                EXPECT_FALSE(datatype_accepts(type.pool, root, value)) << '"' << value << '"';
            }
        }
    }
}

// The header counts as blanks, between one-of's words, what the grammar
// trims from names and values.
TEST(Datatype, BlanksAreTheGrammars)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. All 256 bytes are tried, including those that are negative where char is signed.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(config_type_impl_blank(static_cast<char>(c)) != 0,
                  brelparser::is_blank(static_cast<char>(c)))
            << c;
    }
}

// A type's words are escaped as any text of a message.
TEST(Datatype, SaysWhatItAcceptsEscaped)
{
    parsed_type type;
    parse("one-of(a\x1b[2J, b\tc)", type);
    // The blank after the comma goes, being around a word, while the tab between b and c is inside
    // one and stays, to be printed as a backslash and a t.
    ASSERT_TRUE(type.ok);
    EXPECT_EQ(described(type), "one of a\\x1b[2J, b\\tc");
}

// A type's text with "required" or a default after it: the rest of the
// line, or what lies between the double quotes that begin and end it.
TEST(Datatype, ReadsRequiredAndDefaults)
{
    const struct {
        const char *text;
        const char *phrase;
        bool required;
        // Null and "" differ: the type text default "" has a default, which is empty, so
        // has_default must be true there.
        const char *default_text; // null: none
    } cases[] = {
        {"range(576,9000) required", "an integer in 576..9000", true, nullptr},
        {"range(576, 9000)", "an integer in 576..9000", false, nullptr},
        {"  text(1,32)   required", "a text of 1..32 bytes", true, nullptr},
        {"range(576,9000) default 1500", "an integer in 576..9000", false, "1500"},
        {"text default  Living Room ", "a text", false, "Living Room"},
        {"text(1,32)\tdefault \"Living Room\"", "a text of 1..32 bytes", false, "Living Room"},
        {"text default \" say \"hi\" \"", "a text", false, " say \"hi\" "},
        {"text default \"\"", "a text", false, ""},
        {"text default \"#f00\"", "a text", false, "#f00"},
        {"text default a\\b", "a text", false, "a\\b"},
        {"or(port,one-of(auto)) default auto", "a port (1..65535) or one of auto", false, "auto"},
        {"text default required", "a text", false, "required"},
        {"text default default", "a text", false, "default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        parsed_type type;
        parse(c.text, type);
        ASSERT_TRUE(type.ok) << (type.error.what != nullptr ? type.error.what : "out of memory");
        EXPECT_EQ(described(type), c.phrase);
        EXPECT_EQ(type.line.required, c.required);
        // has_default is checked by itself, since an empty default_text alone could not tell an
        // empty default from none.
        EXPECT_EQ(type.line.has_default, c.default_text != nullptr);
        if (c.default_text != nullptr) {
            EXPECT_EQ(type.line.default_text, c.default_text);
        }
    }
}

TEST(Datatype, RefusesAWrongTypeAndSaysWhere)
{
    std::string deep;
    // Each pass adds the seven bytes of "or(int,". Skipping 16 of them and the three bytes of the
    // next "or(" is 16 * 7 + 3 = 115, which lands on the first type inside the 17th or().
    for (int i = 0; i < 20; ++i) {
        deep += "or(int,";
    }
    deep += "int" + std::string(20, ')');
    // Sixteen or() deep is the most: the types inside the 17th are refused.
    const std::string too_deep = deep.substr(16 * 7 + 3);
    // what is the message's format and near is the text put in for its %s. An empty near is a real
    // result: one-of() has nothing between its parentheses, and or(int,port ends where the ')' was
    // due.
    const struct {
        std::string type;
        const char *what;
        std::string near;
    } cases[] = {
        {"", "no type given", ""},
        {"   ", "no type given", ""},
        {"rnage(1,2)", "unknown type %s", "rnage"},
        {"Int", "unknown type %s", "Int"},
        {"integer", "unknown type %s", "integer"},
        {"required", "unknown type %s", "required"},
        {"(1,2)", "expected a type at %s", "(1,2)"},
        {"range", "%s needs its arguments in parentheses", "range"},
        {"range (1,2)", "%s needs its arguments in parentheses", "range"},
        {"range(1)", "%s is not (MIN,MAX)", "1"},
        {"range(9000,576)", "MIN is above MAX in %s", "9000,576"},
        {"range(1,x)", "%s is not a 32-bit integer", "x"},
        {"range(,5)", "%s is not a 32-bit integer", ""},
        {"range(1,2147483648)", "%s is not a 32-bit integer", "2147483648"},
        {"range(1,2", "missing ')' in %s", "(1,2"},
        {"text(-1,5)", "%s is not a length in bytes", "-1"},
        {"text(5,1)", "MIN is above MAX in %s", "5,1"},
        {"int(3)", "%s takes no arguments", "int"},
        {"one-of", "%s needs its arguments in parentheses", "one-of"},
        {"one-of()", "empty word in %s", ""},
        {"one-of(a,,b)", "empty word in %s", "a,,b"},
        {"one-of(a,b,)", "empty word in %s", "a,b,"},
        {"or(int)", "%s needs two types or more", "or"},
        {"or(int,)", "expected a type at %s", ")"},
        {"or(int,bogus)", "unknown type %s", "bogus"},
        {"or(int,port", "missing ')' in %s", ""},
        {"int requird", "unexpected %s after the type", "requird"},
        {"int required yes", "unexpected %s after the type", "required yes"},
        {"int,port", "unexpected %s after the type", ",port"},
        {"int defaults 5", "unexpected %s after the type", "defaults 5"},
        {"int default", "%s needs a value", "default"},
        {"int default   ", "%s needs a value", "default"},
        {"int required default 5", "%s: a required key takes no default", "required default 5"},
        {"int required  default", "%s: a required key takes no default", "required  default"},
        {"text default \"a", "no closing quote in the default %s", "\"a"},
        {"text default \"", "no closing quote in the default %s", "\""},
        {"text default \"a\" b", "no closing quote in the default %s", "\"a\" b"},
        {deep, "types nested too deeply at %s", too_deep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        parsed_type type;
        parse(c.type, type);
        EXPECT_FALSE(type.ok);
        // Stops the case here if what is null, which would mean that memory ran out and not that
        // the type was refused.
        ASSERT_NE(type.error.what, nullptr);
        EXPECT_STREQ(type.error.what, c.what);
        EXPECT_EQ(type.error.near, c.near);
        // What the message quotes is part of the schema's text (check_fuzz).
        const std::string_view near = type.error.near;
        // The bounds are those of type.text, the copy that was parsed, not of c.type. An empty
        // near is let through, as it quotes nothing and its pointer does not matter.
        EXPECT_TRUE(near.empty() || (near.data() >= type.text.data() &&
                                     near.data() + near.size() <= type.text.data() + type.text.size()));
    }
}

// The whole name must match, case included: *.lan refuses wifi.lan2. A run may be empty, so vlan*
// takes vlan, but no byte serves twice, so a*a refuses a single a.
TEST(SchemaPattern, StarStandsForAnyRunOfBytes)
{
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"vlan*", "vlan10", true},  {"vlan*", "vlan", true},      {"vlan*", "VLAN10", false},
        {"vlan*", "xvlan1", false}, {"*", "", true},              {"*", "any", true},
        {"*.lan", "wifi.lan", true}, {"*.lan", "wifi.lan2", false}, {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},   {"a*a", "a", false},          {"a*a", "aa", true},
        {"a*a", "abab", false},     {"**x", "x", true},           {"port*_in", "port1_in", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches);
    }
}

} // namespace
