// The schema's datatypes in process: each type's accepted and refused
// values at its edges, the phrase a violation prints, the schema texts that
// are refused and why, and section patterns.
#include "datatype.h"
#include "pattern.h"
#include "schema.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct parsed_type {
    std::string text; // the nodes' views point into it
    datatype_pool pool;
    std::size_t root = no_node;
    bool required = false;
    datatype_error error;
    bool ok = false;
};

void parse(const std::string &text, parsed_type &out)
{
    out.text = text;
    out.ok = parse_datatype(out.text, out.pool, out.root, out.required, out.error);
}

std::string described(const parsed_type &type)
{
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    describe_datatype(out, type.pool, type.root);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

const std::string label63(63, 'a');

TEST(Datatype, AcceptsAndRefusesAtEachEdge)
{
    const struct {
        const char *type;
        std::vector<std::string> accepted;
        std::vector<std::string> refused;
    } cases[] = {
        {"text", {"", "any thing"}, {}},
        {"text(1,32)", {"a", std::string(32, 'x')}, {"", std::string(33, 'x')}},
        {"text(0,0)", {""}, {"x"}},
        {"int", {"0", "+7", "007", "-2147483648", "2147483647"},
         {"2147483648", "-2147483649", "", "1.0", " 1", "15OO", "0x10"}},
        {"uint", {"0", "+1", "2147483647"}, {"-1", "-0", "2147483648", ""}},
        {"range(576,9000)", {"576", "9000", "+576", "1500"}, {"575", "9001", "", "1,500", "1500 "}},
        {"range(-12,14)", {"-12", "0", "14"}, {"-13", "15"}},
        {"range(-2147483648,2147483647)", {"-2147483648", "2147483647"}, {"2147483648"}},
        {"float", {"1.5", "-0", "inf", "1e-45", "17.5"}, {"1,5", "0x10", "1e39", "", "one"}},
        {"bool", {"0", "1", "no", "yes", "off", "on", "false", "true"},
         {"Yes", "TRUE", "y", "2", "", "yes "}},
        {"one-of(auto, 1,6 ,11)", {"auto", "1", "6", "11"}, {"Auto", "", "1 ", "6,11", "auto,1"}},
        {"ipv4", {"0.0.0.0", "255.255.255.255", "192.168.1.1"},
         {"256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", "1..2.3", "1.2.3.4 ", "", "a.b.c.d",
          "1.2.3.-4", "1.2.3.4/8", "1111.2.3.4"}},
        {"ipv6",
         {"::", "::1", "1::", "fe80::1", "2001:db8::8a2e:370:7334",
          "2001:0db8:0000:0000:0000:ff00:0042:8329", "ABCD:ef01::1", "::ffff:192.0.2.1",
          "64:ff9b::192.0.2.33", "1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8",
          "1:2:3:4:5:6::8"},
         {"", ":", ":::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8::", "1:::2",
          "1::2::3", ":1::2", "1::2:", "12345::1", "g::1", "fe80::1%eth0", "[::1]",
          "::ffff:256.1.1.1", "1.2.3.4", "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3", "1.2.3.4::"}},
        {"ip", {"10.0.0.1", "::1"}, {"router", "", "10.0.0.1/8"}},
        {"cidr", {"10.0.0.0/8", "0.0.0.0/0", "192.168.1.1/32", "2001:db8::/32", "::/0", "::1/128"},
         {"10.0.0.0/33", "10.0.0.0", "10.0.0.0/", "10.0.0.0/08", "::/129", "10.0.0.0/8/8", "/8",
          "10.0.0.0/-1"}},
        {"mac", {"00:1a:2B:3c:4D:5e", "00-1A-2B-3C-4D-5E", "ff:ff:ff:ff:ff:ff"},
         {"00:1a:2b-3c:4d:5e", "001a.2b3c.4d5e", "001a2b3c4d5e", "0:1a:2b:3c:4d:5e",
          "00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5e:6f", "00:1a:2b:3c:4d:5g", "00 1a 2b 3c 4d 5e",
          "00.1a.2b.3c.4d.5e", ""}},
        {"port", {"1", "80", "080", "65535"},
         {"0", "65536", "-1", "+80", "", "80a", "99999999999999999999"}},
        {"port-range", {"80", "1-65535", "8000-8000"},
         {"90-80", "0-10", "1-65536", "-", "80-", "-80", "1-2-3", "80 - 90"}},
        {"hostname",
         {"router", "br210-living-room", "a.b.c", label63, "1.2.3.4", "xn--bcher-kva.example",
          label63 + "." + label63 + "." + label63 + "." + std::string(61, 'a')},
         {"", "-a", "a-", "a_b", "a..b", ".a", "a.", label63 + "a", "a b",
          label63 + "." + label63 + "." + label63 + "." + std::string(62, 'a')}},
        {"path", {"/", "/etc/device.conf"}, {"", "etc/device.conf", "./x", " /x"}},
        {"or(port,one-of(auto))", {"auto", "80"}, {"0", "Auto", ""}},
        {"or(ipv4, or(ipv6, hostname))", {"10.0.0.1", "::1", "router"}, {"a_b", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        parsed_type type;
        parse(c.type, type);
        ASSERT_TRUE(type.ok) << (type.error.what != nullptr ? type.error.what : "out of memory");
        for (const std::string &value : c.accepted) {
            EXPECT_TRUE(datatype_accepts(type.pool, type.root, value.c_str())) << '"' << value << '"';
        }
        for (const std::string &value : c.refused) {
            EXPECT_FALSE(datatype_accepts(type.pool, type.root, value.c_str())) << '"' << value << '"';
        }
    }
}

TEST(Datatype, SaysWhatItAccepts)
{
    const struct {
        const char *type;
        const char *phrase;
        bool required;
    } cases[] = {
        {"range(576,9000) required", "an integer in 576..9000", true},
        {"range(576, 9000)", "an integer in 576..9000", false},
        {"  text(1,32)   required", "a text of 1..32 bytes", true},
        {"int", "a 32-bit integer", false},
        {"one-of(auto, 1,6)", "one of auto, 1, 6", false},
        {"or(port,one-of(auto),ipv6)", "a port (1..65535) or one of auto or an IPv6 address", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        parsed_type type;
        parse(c.type, type);
        ASSERT_TRUE(type.ok);
        EXPECT_EQ(described(type), c.phrase);
        EXPECT_EQ(type.required, c.required);
    }
}

TEST(Datatype, RefusesAWrongTypeAndSaysWhere)
{
    std::string deep;
    for (int i = 0; i < 20; ++i) {
        deep += "or(int,";
    }
    deep += "int" + std::string(20, ')');
    // Sixteen or() deep is the most: the types inside the 17th are refused.
    const std::string too_deep = deep.substr(16 * 7 + 3);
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
        {deep, "types nested too deeply at %s", too_deep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        parsed_type type;
        parse(c.type, type);
        EXPECT_FALSE(type.ok);
        ASSERT_NE(type.error.what, nullptr);
        EXPECT_STREQ(type.error.what, c.what);
        EXPECT_EQ(type.error.near, c.near);
    }
}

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
