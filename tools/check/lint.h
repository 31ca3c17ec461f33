// SPDX-License-Identifier: MIT
// Warnings on a file that likely means something else in this syntax: each
// line is read by the parser's own grammar (source_lines), and judged
// against what the file's author probably meant.
//
//   key-with-blank   a key with no '=' and a blank in it: "lan_mtu 1500",
//                    "lan_mtu : 1500" (a key without blanks is a flag)
//   continuation     a line indented deeper than the entry before it, with
//                    no '=', an empty key, or after a value ("failregex =
//                    a" then "    b=c"): a continuation line, which this
//                    syntax does not join
//   broken-header    a key with no '=' that ends in ']': "network]"
//   inline-comment   a ' #' or ' ;' that cuts a value or a key short where
//                    the rest reads as part of it: a mark with no blank
//                    after it ("color = #f00", "k = a ;b;c"), a value left
//                    with a quote open ("cmd = sh -c 'a ; b'"), or a key
//                    whose comment holds an '=' ("k2 ;c = v2")
//   key-case         keys of one section that differ in letter case only
//   include          a line starting with '!', ".include" or "%include",
//                    which reads as a key
//   stray-quote      an unquoted value that starts with a ' that no ' ends,
//                    or ends with a " that no " starts: "'Home Net",
//                    "Home Net\"" (the quote stays in the value)
#ifndef BRELCONFIG_TOOL_LINT_H
#define BRELCONFIG_TOOL_LINT_H

#include "findings.h"
#include "source_lines.h"

// Reports each finding in file to report, but none on line said (0: none),
// whose mistake a message has named already; false when memory ran out.
bool lint(const source_file &file, unsigned long said, check_report &report) noexcept;

#endif
