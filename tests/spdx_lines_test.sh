#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# spdx_lines.sh on a small tree that holds each kind of file with and
# without its line, then on this tree:
#   spdx_lines_test.sh SOURCE WORK
set -uo pipefail
source=$1 work=$2
check=$source/tests/spdx_lines.sh
rm -rf "$work" && mkdir -p "$work" || exit 1
spdx='SPDX-License-Identifier: MIT'

# The fixture: a path, then its lines (\n between them).
while IFS=$'\t' read -r path text; do
    mkdir -p "$work/$(dirname "$path")"
    printf "$text\n" >"$work/$path"
done <<EOF2
ok.cpp	// $spdx\nint x;
bad.cpp	int x;
late.h	// first\n// $spdx
script	#!/bin/sh\n# $spdx\ntrue
script_late	#!/bin/sh\n# comment\n# $spdx
debian/rules	#!/usr/bin/make -f\nall:
tool.bash	complete -F f tool
sub/CMakeLists.txt	project(x)
cmake/x.cmake.in	set(x 1)
cmake/y.cmake	# $spdx
notes.md	no line needed
examples/devcfg.h	/* written by gen-c */
build/native/gen.cpp	int generated;
out/CMakeCache.txt	cache
out/gen.cpp	int generated;
obj-x86_64-linux-gnu/gen.cpp	int generated;
debian/tmp/usr/lib/cmake/t.cmake	set(staged 1)
debian/source/format	3.0 (native)
.git/hooks/pre-commit	#!/bin/sh\ntrue
EOF2
want='bad.cpp
cmake/x.cmake.in
debian/rules
late.h
script_late
sub/CMakeLists.txt
tool.bash'
failures=0
got=$(bash "$check" "$work")
status=$?
got=$(sort <<<"$got")
if [[ $status != 1 || $got != "$want" ]]; then
    echo "FAIL: on the fixture, status $status (want 1), listed:"
    echo "$got"
    echo "want:"
    echo "$want"
    failures=1
fi

if ! got=$(bash "$check" "$source"); then
    echo "FAIL: these files of the tree lack an '$spdx' line at the top:"
    echo "$got"
    failures=1
fi
((failures)) && exit 1
echo "spdx_lines: every source, header, script and CMake file has its line"
