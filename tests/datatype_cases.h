/* SPDX-License-Identifier: MIT */
/*
 * The schema's datatypes, one table of cases, run against every judge of
 * them: brelconfig_types.h from C (header_types.c), the tool's parser of a
 * type's text in process (datatype_test.cpp), and the built tool's set
 * --schema and check --schema (tool_test.cpp). Each case is a type as a
 * schema writes it, the same type as C code writes it for the header, the
 * words that a refusal prints, and values it accepts and refuses at its
 * edges. C99 and C++20 alike.
 */
#ifndef BRELCONFIG_TESTS_DATATYPE_CASES_H
#define BRELCONFIG_TESTS_DATATYPE_CASES_H

#include "brelconfig_types.h"

/* Texts at the edges of lengths, too long to write out in each case: the
   most bytes of a label, and the most of a hostname with three of them. */
#define LABEL63 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
#define LABEL61 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
#define HOSTNAME253 LABEL63 "." LABEL63 "." LABEL63 "." LABEL61
#define TEXT32 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"

struct datatype_case {
    const char *type;          /* as a schema writes it */
    config_type nodes[6];      /* the same, the root first */
    const char *phrase;        /* what the type accepts, after "is not" */
    const char *accepted[16];  /* up to the first NULL */
    const char *refused[24];
};

/* g++ warns of the members that a designated initializer leaves out, as gcc
   and the C++ standard do not. */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

static const struct datatype_case datatype_cases[] = {
    {"text", {{.kind = CONFIG_TYPE_TEXT}}, "a text", {"", "any thing", "\xc3\xa9"}, {NULL}},
    {"text(1,32)",
     {{.kind = CONFIG_TYPE_TEXT, .bounded = 1, .low = 1, .high = 32}},
     "a text of 1..32 bytes",
     {"a", TEXT32},
     {"", TEXT32 "x"}},
    {"text(0,0)", {{.kind = CONFIG_TYPE_TEXT, .bounded = 1}}, "a text of 0..0 bytes", {""}, {"x"}},
    {"int",
     {{.kind = CONFIG_TYPE_INT}},
     "a 32-bit integer",
     {"0", "+7", "007", "-2147483648", "2147483647"},
     {"2147483648", "-2147483649", "", "1.0", " 1", "15OO", "0x10"}},
    {"uint",
     {{.kind = CONFIG_TYPE_UINT}},
     "an integer in 0..2147483647",
     {"0", "+1", "2147483647"},
     {"-1", "-0", "2147483648", ""}},
    {"range(576,9000)",
     {{.kind = CONFIG_TYPE_RANGE, .low = 576, .high = 9000}},
     "an integer in 576..9000",
     {"576", "9000", "+576", "1500"},
     {"575", "9001", "", "1,500", "1500 ", "15OO"}},
    {"range(-12, 14)",
     {{.kind = CONFIG_TYPE_RANGE, .low = -12, .high = 14}},
     "an integer in -12..14",
     {"-12", "0", "14"},
     {"-13", "15"}},
    {"range(-2147483648,2147483647)",
     {{.kind = CONFIG_TYPE_RANGE, .low = -2147483647 - 1, .high = 2147483647}},
     "an integer in -2147483648..2147483647",
     {"-2147483648", "2147483647"},
     {"2147483648"}},
    {"float",
     {{.kind = CONFIG_TYPE_FLOAT}},
     "a float",
     {"1.5", "-0", "inf", "1e-45", "17.5"},
     {"1,5", "0x10", "1e39", "", "one"}},
    {"bool",
     {{.kind = CONFIG_TYPE_BOOL}},
     "a boolean (0, 1, no, yes, off, on, false, true)",
     {"0", "1", "no", "yes", "off", "on", "false", "true"},
     {"Yes", "TRUE", "y", "2", "", "yes "}},
    {"one-of(auto, 1,6 ,11)",
     {{.kind = CONFIG_TYPE_ONE_OF, .words = "auto, 1,6 ,11", .words_size = 13}},
     "one of auto, 1, 6, 11",
     {"auto", "1", "6", "11"},
     {"Auto", "", "1 ", "6,11", "auto,1", "au"}},
    {"ipv4",
     {{.kind = CONFIG_TYPE_IPV4}},
     "an IPv4 address",
     {"0.0.0.0", "255.255.255.255", "192.168.1.1"},
     {"256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", "1..2.3", "1.2.3.4 ", "", "a.b.c.d",
      "1.2.3.-4", "1.2.3.4/8", "1111.2.3.4"}},
    {"ipv6",
     {{.kind = CONFIG_TYPE_IPV6}},
     "an IPv6 address",
     {"::", "::1", "1::", "fe80::1", "2001:db8::8a2e:370:7334",
      "2001:0db8:0000:0000:0000:ff00:0042:8329", "ABCD:ef01::1", "::ffff:192.0.2.1",
      "64:ff9b::192.0.2.33", "1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8",
      "1:2:3:4:5:6::8"},
     {"", ":", ":::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8::", "1:::2",
      "1::2::3", ":1::2", "1::2:", "12345::1", "g::1", "fe80::1%eth0", "[::1]",
      "::ffff:256.1.1.1", "1.2.3.4", "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3", "1.2.3.4::"}},
    {"ip", {{.kind = CONFIG_TYPE_IP}}, "an IP address", {"10.0.0.1", "::1"},
     {"router", "", "10.0.0.1/8"}},
    {"cidr",
     {{.kind = CONFIG_TYPE_CIDR}},
     "an address/prefix-length",
     {"10.0.0.0/8", "0.0.0.0/0", "192.168.1.1/32", "2001:db8::/32", "::/0", "::1/128"},
     {"10.0.0.0/33", "10.0.0.0", "10.0.0.0/", "10.0.0.0/08", "::/129", "10.0.0.0/8/8", "/8",
      "10.0.0.0/-1", "::1/1280"}},
    {"mac",
     {{.kind = CONFIG_TYPE_MAC}},
     "a MAC address",
     {"00:1a:2B:3c:4D:5e", "00-1A-2B-3C-4D-5E", "ff:ff:ff:ff:ff:ff"},
     {"00:1a:2b-3c:4d:5e", "001a.2b3c.4d5e", "001a2b3c4d5e", "0:1a:2b:3c:4d:5e",
      "00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5e:6f", "00:1a:2b:3c:4d:5g", "00 1a 2b 3c 4d 5e",
      "00.1a.2b.3c.4d.5e", ""}},
    {"port",
     {{.kind = CONFIG_TYPE_PORT}},
     "a port (1..65535)",
     {"1", "80", "080", "65535"},
     {"0", "65536", "-1", "+80", "", "80a", "99999999999999999999"}},
    {"port-range",
     {{.kind = CONFIG_TYPE_PORT_RANGE}},
     "a port or a range of ports (1..65535)",
     {"80", "1-65535", "8000-8000"},
     {"90-80", "0-10", "1-65536", "-", "80-", "-80", "1-2-3", "80 - 90"}},
    {"hostname",
     {{.kind = CONFIG_TYPE_HOSTNAME}},
     "a hostname",
     {"router", "br210-living-room", "a.b.c", LABEL63, "1.2.3.4", "xn--bcher-kva.example",
      HOSTNAME253},
     {"", "-a", "a-", "a_b", "a..b", ".a", "a.", LABEL63 "a", "a b", "a\xc3\xa9",
      HOSTNAME253 "a"}},
    {"path", {{.kind = CONFIG_TYPE_PATH}}, "an absolute path", {"/", "/etc/device.conf"},
     {"", "etc/device.conf", "./x", " /x"}},
    {"or(port,one-of(auto))",
     {{.kind = CONFIG_TYPE_OR, .first = 1},
      {.kind = CONFIG_TYPE_PORT, .next = 2},
      {.kind = CONFIG_TYPE_ONE_OF, .words = "auto", .words_size = 4}},
     "a port (1..65535) or one of auto",
     {"auto", "80"},
     {"0", "Auto", ""}},
    {"or(ipv4, or(ipv6, hostname))",
     {{.kind = CONFIG_TYPE_OR, .first = 1},
      {.kind = CONFIG_TYPE_IPV4, .next = 2},
      {.kind = CONFIG_TYPE_OR, .first = 3},
      {.kind = CONFIG_TYPE_IPV6, .next = 4},
      {.kind = CONFIG_TYPE_HOSTNAME}},
     "an IPv4 address or an IPv6 address or a hostname",
     {"10.0.0.1", "::1", "router"},
     {"a_b", ""}},
};

#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

enum { datatype_case_count = sizeof datatype_cases / sizeof datatype_cases[0] };

#endif
