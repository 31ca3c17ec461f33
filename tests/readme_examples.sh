#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every `$ brelconfig ...` example of a README (an indented line, the
# lines indented below it being what it prints) from the source folder, with
# the built tool first on PATH, and fails unless each prints exactly that.
#   readme_examples.sh README.md SOURCE_DIR TOOL_DIR SCRATCH_DIR
set -eu
readme=$1 source=$2 tools=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
# The examples' changes need no journal: one of this run's own all the same.
BRELCONFIG_JOURNAL=$work/journal
export BRELCONFIG_JOURNAL
awk -v work="$work" '
    /^    \$ brelconfig/ { n++; sub(/^    \$ /, ""); print > (work "/" n ".cmd");
                           printf "" > (work "/" n ".want"); inblock = 1; next }
    inblock && /^    / && !/^    \$ / { sub(/^    /, ""); print > (work "/" n ".want"); next }
    { inblock = 0 }
' "$readme"
count=0
failed=0
for cmd in "$work"/*.cmd; do
    [ -e "$cmd" ] || break
    count=$((count + 1))
    want=${cmd%.cmd}.want
    got=${cmd%.cmd}.got
    (cd "$source" && PATH="$tools:$PATH" sh -c "exec 2>&1; $(cat "$cmd")") > "$got" || true
    if ! cmp -s "$want" "$got"; then
        failed=1
        echo "README example: \$ $(cat "$cmd")"
        echo "--- the README says"; cat "$want"
        echo "--- the tool printed"; cat "$got"
    fi
done
if [ "$count" = 0 ]; then
    echo "no \$ brelconfig examples found in $readme"
    exit 1
fi
[ "$failed" = 0 ] && echo "$count README examples print what the README says"
exit "$failed"
