#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion, driven as bash drives it: the function that
# `complete -p brelconfig` names, called with COMP_LINE and COMP_POINT set
# as readline sets them, and COMPREPLY read back. On a file whose sections
# and keys hold blanks and a word-break character, against the built tool:
#   completion_test.sh COMPLETION TOOL WORKDIR
set -uo pipefail
completion=$1 tool=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# The commands that it runs find a journal of this run's own, never the
# machine's (rollback and recover run without operands).
export BRELCONFIG_JOURNAL=$work/journal
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >device.conf <<'EOF'
top = 1
[vlan 30]
ports = 1 2
vid = 30
[vlan 40]
[wan]
proto = dhcp
server string = x
[a:b]
x = 1
EOF
touch device.schema other.schema
mkdir sub

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: sourcing $completion"; exit 1; }
registered=$(complete -p brelconfig) || { echo "FAIL: no completion registered for brelconfig"; exit 1; }
[[ $registered =~ -F\ ([^ ]+)\ brelconfig$ ]] || { echo "FAIL: $registered"; exit 1; }
function=${BASH_REMATCH[1]}

# Outside readline compopt refuses: record what the function asks of it.
compopt() { options+=("$@"); }

# Completes the command line "$tool $1" with the cursor at its end into
# COMPREPLY (sorted), and options.
complete_line() {
    COMP_LINE="$tool $1"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    options=()
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "$function" brelconfig "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    mapfile -t COMPREPLY < <(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    [[ -n ${COMPREPLY[*]} ]] || COMPREPLY=()
}
joined() { local IFS='|'; echo "${COMPREPLY[*]}"; }

# Each line: the command line (after the tool), then the replies that must
# come back, sorted and joined with |; a reply is what readline puts in
# place of the text after the last word break or open quote.
while IFS=$'\t' read -r line want; do
    [[ -z $line || $line == '#'* ]] && continue
    complete_line "$line"
    got=$(joined)
    [[ $got == "$want" ]] || fail "'$line': got '$got', want '$want'"
done <<'EOF'
re	recover|remove-section|rename-section
-	--help|--version
# The sections that hold keys ("vlan 40" holds none), quoted as typed.
get device.conf 	''|a:b|vlan\ 30|wan
get device.conf vl	vlan\ 30
get device.conf 'vl	vlan 30
get device.conf "vlan 	vlan 30
get device.conf vlan' 3	 30
get device.conf vlan\ 	vlan\ 30
get device.conf a:	b
show device.conf w	wan
# The keys of the section before, however it was quoted.
get device.conf 'vlan 30' 	ports|vid
get device.conf vlan\ 30 p	ports
get device.conf "vlan 30" v	vid
get device.conf '' 	top
get device.conf wan s	server\ string
get device.conf wan 'server 	server string
set device.conf wan proto dhcp 'vlan 30' 	ports|vid
unset device.conf wan proto vlan\ 30 	ports|vid
set device.conf wan proto dhcp 'vlan 30' vid 31 w	wan
unset device.conf wan proto vlan\ 30 vid w	wan
remove-section device.conf wan 	''|a:b|vlan\ 30|wan
rename-section device.conf w	wan
export device.conf 	''|a:b|vlan\ 30|wan
# Past the operands, after options and their values, and on no file.
get device.conf wan proto 	
rename-section device.conf wan 	
sections device.conf 	
get --int device.conf w	wan
get --default 5 device.conf w	wan
get --default=5 device.conf w	wan
get -- device.conf w	wan
set --report --schema device.schema device.conf w	wan
keys nosuch.conf 	
get nosuch.conf wan 	
# Files: for a FILE, CHANGES and a SCHEMA, the option's value too.
get --schema d	device.conf|device.schema
get --schema=o	other.schema
merge device.conf o	other.schema
check device.conf d	device.conf|device.schema
gen-c o	other.schema
check --no-warn=key	key-case|key-with-blank
EOF

# Files go to readline as names, which it quotes and marks as folders.
complete_line "get s"
[[ $(joined) == sub && " ${options[*]} " == *" filenames "* ]] ||
    fail "'get s': got '$(joined)' with options '${options[*]}', want sub as a file name"
complete_line "check --no-"
[[ $(joined) == --no-warn= && " ${options[*]} " == *" nospace "* ]] ||
    fail "'check --no-': got '$(joined)' with options '${options[*]}', want --no-warn= and no blank"

# The commands, options and rules come from the tool's usage: at least those
# of today, and only those that the tool accepts.
complete_line ""
commands=("${COMPREPLY[@]}")
for command in get show export check sections keys set unset merge remove-section \
               rename-section batch recover confirm rollback pending; do
    [[ " ${commands[*]} " == *" $command "* ]] || fail "command $command not offered: ${commands[*]}"
done
for command in "${commands[@]}"; do
    message=$("$tool" "$command" 2>&1 </dev/null)
    [[ $message != *"unknown command"* ]] || fail "offered command $command: $message"
    complete_line "$command --"
    [[ -z ${COMPREPLY[*]} ]] && continue
    for option in "${COMPREPLY[@]}"; do
        message=$("$tool" "$command" "${option/%=/=x}" x 2>&1 </dev/null)
        [[ $message != *"unknown option"* ]] || fail "offered option $command $option: $message"
    done
done
# Each command's own options, not another's.
while IFS=$'\t' read -r command has lacks; do
    complete_line "$command --"
    for option in $has; do
        [[ " ${COMPREPLY[*]} " == *" $option "* ]] || fail "$command: $option not offered: ${COMPREPLY[*]}"
    done
    for option in $lacks; do
        [[ " ${COMPREPLY[*]} " != *" $option "* ]] || fail "$command: $option offered: ${COMPREPLY[*]}"
    done
done <<'EOF'
get	--int --float --bool --strict --default --schema	--prefix --report --keep --warn
export	--prefix --schema	--int --report
check	--warn --strict --no-warn= --schema	--int --report --keep
set	--report --changed-sections --schema --strict	--keep --int --prefix
merge	--report --changed-sections --schema --strict --keep --replace	--int
EOF
complete_line "check --no-warn="
((${#COMPREPLY[@]} >= 9)) || fail "the rules of --no-warn: ${COMPREPLY[*]}"
for rule in "${COMPREPLY[@]}"; do
    "$tool" check --no-warn="$rule" device.conf >/dev/null 2>&1 || fail "offered rule $rule is refused"
done

# A tool that is not there completes nothing, and says nothing.
COMP_LINE="$work/nosuch get "
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
errors=$("$function" brelconfig "" get 2>&1)
[[ -z ${COMPREPLY[*]} && -z $errors ]] || fail "a missing tool: '${COMPREPLY[*]}', '$errors'"

if ((failures)); then
    echo "completion_test: $failures failed"
    exit 1
fi
echo "completion_test: all passed"
