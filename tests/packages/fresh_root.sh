#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as a newcomer's machine meets them. Run as root in a
# clone on a fresh Debian 12, from the clone's root; the shared
# try-on-fresh-debian tool makes one:
#   .../try-on-fresh-debian tests/packages/fresh_root.sh
# It installs what builds the packages (scripts/install-deps --package),
# builds them natively with their checks, as a distribution does (so that
# list must hold every Build-Depends), and for mipsel (nocheck: the suite
# cannot run on the build machine there), then:
# - installs the native ones with apt-get install ./*.deb, and requires that
#   the tool reads the shipped example, that a C program builds through
#   pkg-config and a CMake project through find_package and both run, that
#   the manual pages are there, and that the bash completion completes;
# - purges them and requires that every file and folder they brought is gone;
# - unpacks the mipsel ones with dpkg -x, requires MIPS32 o32 objects, and
#   runs the tool under qemu-mipsel.
set -euo pipefail
fail() { echo "fresh_root: $*" >&2; exit 1; }
step() { echo "== $*"; }

source=$PWD
work=$(mktemp -d /tmp/fresh_root.XXXX)
trap 'rm -rf "$work"' EXIT
example=/usr/share/doc/brelconfig/examples/device.conf
packages=(libbrelconfig0 libbrelparser libbrelconfig-dev brelconfig)

step "install-deps --package"
scripts/install-deps --package

# Each build in a copy of its own: dpkg-buildpackage writes beside the tree.
build() {
  local into=$work/$1
  shift
  mkdir -p "$into/src"
  git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -C "$into/src" -xf -
  (cd "$into/src" && dpkg-buildpackage -us -uc -b "$@" >"$into/build.log" 2>&1) ||
    { tail -40 "$into/build.log"; fail "dpkg-buildpackage $* failed"; }
}
step "dpkg-buildpackage -us -uc -b"
build native
step "dpkg-buildpackage -us -uc -b -amipsel -Pcross,nocheck"
build mipsel -amipsel -Pcross,nocheck

# Every path outside the volatile folders, to compare before and after.
snapshot() {
  find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /tmp \
    -o -path /root -o -path /var/log -o -path /var/cache -o -path /var/lib/dpkg \
    -o -path /var/lib/apt \) -prune -o -print | sort
}
snapshot >"$work/before"

step "apt-get install ./*.deb"
debs=()
for p in "${packages[@]}"; do
  debs+=("$work/native/${p}_"*"_$(dpkg --print-architecture).deb")
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >/dev/null
# The comparison after the purge means something only if the snapshot sees
# what the packages brought.
snapshot >"$work/installed"
grep -qx /usr/bin/brelconfig "$work/installed" || fail "the snapshot misses /usr/bin/brelconfig"

expect() {
  local what=$1 want=$2
  shift 2
  local got
  got=$("$@" 2>&1) || fail "$what: '$*' failed: $got"
  [[ $got == "$want" ]] || fail "$what: got '$got', want '$want'"
  echo "$what: $got"
}
expect "the tool on the shipped example" "Living Room" brelconfig get $example wireless ssid

cp -r tests/consumers/c tests/consumers/cxx "$work/"
# shellcheck disable=SC2046 # pkg-config's flags are words
cc -std=c99 -Wall -Werror "$work/c/main.c" $(pkg-config --cflags --libs brelconfig) -o "$work/c/consumer"
expect "a C program through pkg-config" "Living Room 1500" "$work/c/consumer" $example
cmake -S "$work/cxx" -B "$work/cxx/build" -G Ninja >/dev/null
cmake --build "$work/cxx/build" >/dev/null
expect "a C++ program through find_package" "Living Room 1500" "$work/cxx/build/consumer" $example
# The pages, each call's a link that leads to the page of them all.
for page in man1/brelconfig.1 man3/brelconfig.3 man3/config_open.3 man3/config_getflt.3; do
  [[ -s /usr/share/man/$page.gz ]] || fail "no manual page /usr/share/man/$page.gz"
done
echo "manual pages: brelconfig(1), brelconfig(3) and the calls' links"
completion=/usr/share/bash-completion/completions/brelconfig
# shellcheck disable=SC2016 # the script's own expansions
expect "the bash completion" "wireless" bash -c 'source "$1" &&
  COMP_LINE="brelconfig get $2 w" && COMP_POINT=${#COMP_LINE} && _brelconfig &&
  echo "${COMPREPLY[*]}"' _ $completion $example

step "apt-get purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null
snapshot >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/left"; then
  cat "$work/left"
  fail "the purged packages changed the file system (above)"
fi
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ -z $status || $status == "un " || $status == "pn " ]] || fail "$p is still known to dpkg: $status"
done
echo "purged: the file system is as before the install"

step "the mipsel packages under qemu-mipsel"
root=$work/mipsel-root
for p in libbrelconfig0 libbrelparser brelconfig; do
  dpkg -x "$work/mipsel/${p}_"*_mipsel.deb "$root"
done
for object in "$root/usr/bin/brelconfig" "$root/usr/lib/mipsel-linux-gnu/libbrelconfig.so.0" \
              "$root/usr/lib/mipsel-linux-gnu/libbrelparser.so"; do
  description=$(file -bL "$object")
  [[ $description == "ELF 32-bit LSB "*", MIPS, MIPS32 rel2 "* ]] || fail "$object: $description"
  flags=$(readelf -h "$object" | sed -n 's/^ *Flags: *//p')
  [[ $flags == *", o32"* ]] || fail "$object: flags $flags, not o32"
  echo "${object#"$root"}: ${description%%, BuildID*}; $flags"
done
expect "the mipsel tool on its example" "Living Room" \
  env LD_LIBRARY_PATH="$root/usr/lib/mipsel-linux-gnu" qemu-mipsel -L /usr/mipsel-linux-gnu \
  "$root/usr/bin/brelconfig" get "$root$example" wireless ssid
echo "fresh_root: all passed"
