#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every `$ ... brelconfig ...` example of the README and of each guide
# in docs/ (an indented line, the lines indented below it being what it
# prints) from the source folder, with the built tool first on PATH, and
# fails unless each prints exactly that. The README must hold examples: a
# front door whose examples stopped matching the form would pass unseen.
#   readme_examples.sh SOURCE_DIR TOOL_DIR SCRATCH_DIR
set -eu
source=$1 tools=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
# The examples' changes need no journal: one of this run's own all the same.
BRELCONFIG_JOURNAL=$work/journal
export BRELCONFIG_JOURNAL
failed=0
total=0
for page in "$source"/README.md "$source"/docs/*.md; do
    [ -e "$page" ] || continue
    name=${page#"$source"/}
    dir=$work/$(printf '%s' "$name" | tr / _)
    mkdir -p "$dir"
    awk -v dir="$dir" '
        /^    \$ / && /brelconfig/ { n++; sub(/^    \$ /, ""); file = sprintf("%s/%03d", dir, n);
                                     print > (file ".cmd"); printf "" > (file ".want");
                                     inblock = 1; next }
        inblock && /^    / && !/^    \$ / { sub(/^    /, ""); print > (file ".want"); next }
        { inblock = 0 }
    ' "$page"
    # A `$ brelconfig` line at another indentation would never run.
    if grep -n '^ *\$ .*brelconfig' "$page" | grep -v '^[0-9]*:    \$ '; then
        echo "$name: an example above is not indented by four blanks, so it does not run"
        failed=1
    fi
    count=0
    for cmd in "$dir"/*.cmd; do
        [ -e "$cmd" ] || break
        count=$((count + 1))
        want=${cmd%.cmd}.want
        got=${cmd%.cmd}.got
        (cd "$source" && PATH="$tools:$PATH" sh -c "exec 2>&1; $(cat "$cmd")") > "$got" || true
        if ! cmp -s "$want" "$got"; then
            failed=1
            echo "$name example: \$ $(cat "$cmd")"
            echo "--- $name says"; cat "$want"
            echo "--- the tool printed"; cat "$got"
        fi
    done
    if [ "$name" = README.md ] && [ "$count" = 0 ]; then
        echo "no \$ brelconfig examples found in $page"
        failed=1
    fi
    [ "$count" = 0 ] || echo "$name: $count examples"
    total=$((total + count))
done
[ "$failed" = 0 ] && echo "$total examples print what their pages say"
exit "$failed"
