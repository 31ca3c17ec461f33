// The datatypes of a schema: a type's text as a schema writes it
// ("range(576,9000)", "or(port,one-of(auto))"), parsed into a small tree,
// and the test of a value against it.
//
//   text, text(MIN,MAX)  any value; with a range, of MIN to MAX bytes
//   int                  as get --int --strict reads: sign and digits, int32
//   uint                 int without a '-': 0..2147483647
//   range(MIN,MAX)       int from MIN to MAX, both included
//   float                as get --float --strict reads
//   bool                 0 1 no yes off on false true, in lower case
//   one-of(A,B,...)      one of the words, byte for byte
//   ipv4                 four decimal parts 0..255, no leading zeros
//   ipv6                 eight groups of 1-4 hex digits, one "::" for a run
//                        of zero groups, an IPv4 address as the last two;
//                        no zone ("%eth0") and no brackets
//   ip                   ipv4 or ipv6
//   cidr                 ipv4/0..32 or ipv6/0..128
//   mac                  six pairs of hex digits, all joined by ':' or all
//                        by '-'
//   port                 1..65535
//   port-range           port, or port-port with the first not above the
//                        second
//   hostname             dot-separated labels of 1-63 letters, digits and
//                        '-', not starting or ending with '-', 253 bytes at
//                        most, no final dot
//   path                 starts with '/'
//   or(T,T,...)          any of two or more types
//
// Blanks around the arguments are ignored, so "range(576, 9000)" is
// range(576,9000). A word of one-of can hold neither ',' nor ')'.
#ifndef BRELCONFIG_TOOL_DATATYPE_H
#define BRELCONFIG_TOOL_DATATYPE_H

#include "heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

enum class datatype_kind : unsigned char {
    text, integer, uinteger, range, floating, boolean, one_of, ipv4, ipv6, ip, cidr, mac, port,
    port_range, hostname, path, any_of,
};

// One node of a parsed type. Nodes refer to each other by index, since the
// pool moves as it grows.
struct datatype_node {
    datatype_kind kind;
    bool bounded;            // text: a length range was given
    int64_t low;             // range and text(MIN,MAX): the bounds
    int64_t high;
    std::string_view words;  // one_of: the text between the parentheses
    std::size_t first_child; // any_of: its first type; no_node when none
    std::size_t next;        // the next type of the any_of that holds it
};

constexpr std::size_t no_node = SIZE_MAX;

struct datatype_pool {
    malloc_ptr<datatype_node[]> nodes;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// What is wrong with a type's text: a static message, in which "%s" stands
// for the part of the text that it is about, quoted. what is null when
// memory ran out.
struct datatype_error {
    const char *what = nullptr;
    std::string_view near;
};

// Parses a schema's value, "TYPE" or "TYPE required", into pool: true with
// root and required set, else false with error set. The nodes keep views
// into text, which must outlive them.
bool parse_datatype(std::string_view text, datatype_pool &pool, std::size_t &root, bool &required,
                    datatype_error &error) noexcept;

// Whether the type at node accepts value.
bool datatype_accepts(const datatype_pool &pool, std::size_t node, const char *value) noexcept;

// Writes what the type at node accepts, for "... is not ...": "an integer
// in 576..9000", "a port or one of auto".
void describe_datatype(std::FILE *out, const datatype_pool &pool, std::size_t node) noexcept;

#endif
