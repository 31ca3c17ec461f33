#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, header, script and CMake file of the tree opens with
# "SPDX-License-Identifier: MIT" on its first line, or on its second after a
# shebang. It walks the tree, not git's index, so that it runs in a
# package's build too, where there is no .git. Not the tree's files: .git,
# build trees (build/, obj-*/, any folder with a CMakeCache.txt) and what
# the Debian build stages below debian/.
#   spdx_lines.sh ROOT
# Prints each file without the line and exits 1 if there is one.
set -euo pipefail
root=${1%/}

# gen-c's output belongs to whoever generates it: the example carries none.
exempt=(examples/devcfg.h)

missing=0
while IFS= read -r -d '' path; do
    file=${path#"$root"/}
    name=${file##*/}
    first= second=
    { IFS= read -r first || true; IFS= read -r second || true; } <"$path"
    if [[ $first == '#!'* ]]; then
        line=$second
    else
        case $name in
            *.c | *.cc | *.cpp | *.h | *.hpp | *.h.in | *.cmake | *.cmake.in | CMakeLists.txt | \
                *.sh | *.bash | *.py | *.map) line=$first ;;
            *) continue ;;
        esac
    fi
    [[ " ${exempt[*]} " == *" $file "* ]] && continue
    if [[ $line != *"SPDX-License-Identifier: MIT"* ]]; then
        echo "$file"
        missing=1
    fi
done < <(find "$root" -type d \( -name .git -o -path "$root/build" -o -path "$root/obj-*" \
                                  -o -path "$root/debian/*" ! -path "$root/debian/source" \
                                  -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
              -o -type f -print0)
exit $missing
