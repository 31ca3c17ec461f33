# SPDX-License-Identifier: MIT
# Bash completion for brelconfig: its commands, each command's options, and
# each operand as the usage names it: a FILE, CHANGES or SCHEMA is a file,
# a SECTION or OLD one of the file's sections (brelconfig sections), a KEY
# one of that section's keys (brelconfig keys), and the rules after
# --no-warn=.
#
# The commands, options and operands are read from the usage that the tool
# being completed prints with --help, each time: a tool with new commands or
# options completes them, and the device's tool (without gen-c) does not
# offer what it lacks. Only that tool runs, with its output read as lines.

# Lexes COMP_LINE up to the cursor as the shell splits it, byte by byte (the
# cursor is a byte offset): _brelconfig_words gets the words before the
# cursor's, dequoted; _brelconfig_cur the cursor's word, dequoted;
# _brelconfig_done the dequoted part of it that comes before the text which
# readline replaces (after an open quote, or an unquoted word-break
# character such as = or :); _brelconfig_quoted whether that text follows an
# open quote, where a reply goes in as it is.
_brelconfig_lex()
{
    local LC_ALL=C
    local line=${COMP_LINE:0:COMP_POINT} breaks=${COMP_WORDBREAKS-}
    local word= quote= started= c i
    _brelconfig_words=()
    _brelconfig_done=
    _brelconfig_quoted=
    _brelconfig_open=
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else word+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' && ${line:i+1:1} == [\"\\\$\`] ]]; then
                word+=${line:i+1:1}
                ((i++))
            else
                word+=$c
            fi
        elif [[ $c == [[:blank:]] || $c == $'\n' ]]; then
            if [[ $started ]]; then _brelconfig_words+=("$word"); fi
            word= started= _brelconfig_done=
        elif [[ $c == '\' ]]; then
            word+=${line:i+1:1} started=1
            ((i++))
        elif [[ $c == [\'\"] ]]; then
            quote=$c started=1
            # Readline's text starts after a quote that is still open.
            _brelconfig_open=$word
        else
            word+=$c started=1
            if [[ $breaks == *"$c"* ]]; then _brelconfig_done=$word; fi
        fi
    done
    _brelconfig_cur=$word
    if [[ $quote ]]; then
        _brelconfig_done=$_brelconfig_open
        _brelconfig_quoted=1
    fi
}

# Reads the usage from "$1" --help into _brelconfig_usage (one entry a line,
# continuation lines joined), _brelconfig_groups (NAME=OPTION... for each
# "  NAME:" list of options, such as CHANGE-OPTION) and _brelconfig_rules
# (the rules of --no-warn=RULE).
_brelconfig_read_help()
{
    local program= line in_usage=1 group= rule_text= in_rules=
    _brelconfig_usage=()
    _brelconfig_groups=()
    _brelconfig_rules=()
    while IFS= read -r line; do
        if [[ $in_usage ]]; then
            if [[ -z $line ]]; then
                in_usage=
            elif [[ $line =~ ^usage:\ +([^ ]+)\ +(.*)$ ]]; then
                program=${BASH_REMATCH[1]}
                _brelconfig_usage+=("${BASH_REMATCH[2]}")
            elif [[ $program && $line =~ ^\ +"$program"\ +(.*)$ ]]; then
                _brelconfig_usage+=("${BASH_REMATCH[1]}")
            elif ((${#_brelconfig_usage[@]})); then
                _brelconfig_usage[-1]+=" ${line#"${line%%[! ]*}"}"
            fi
            continue
        fi
        if [[ $line =~ ^\ \ ([A-Z][A-Z0-9-]*):$ ]]; then
            group=${BASH_REMATCH[1]}
            _brelconfig_groups+=("$group=")
            continue
        fi
        if [[ $line =~ ^\ {4}(--[a-z][a-z0-9-]*)(=|\ )?([A-Z][A-Z0-9-]*)? ]]; then
            in_rules=
            if [[ ${BASH_REMATCH[3]} == RULE ]]; then
                in_rules=1
                rule_text=${line#*RULE}
            fi
            if [[ $group ]]; then
                # An option of the group, written as the usage writes it.
                _brelconfig_groups[-1]+=" ${BASH_REMATCH[1]}"
                if [[ ${BASH_REMATCH[3]} ]]; then
                    _brelconfig_groups[-1]+="${BASH_REMATCH[2]/ /:}${BASH_REMATCH[3]}"
                fi
            fi
            continue
        fi
        if [[ $line =~ ^\ \ [^\ ] || -z $line ]]; then
            group= in_rules=
        elif [[ $in_rules ]]; then
            rule_text+=" $line"
        fi
    done
    # "leave RULE out: a, b, c": the words after the colon.
    if [[ $rule_text == *:* ]]; then
        local word
        for word in ${rule_text##*:}; do
            word=${word%,}
            [[ $word =~ ^[a-z][a-z0-9-]*$ ]] && _brelconfig_rules+=("$word")
        done
    fi
}

# Reads the usage entries of command $1 into _brelconfig_options (each
# option as --name, --name=ARG or --name:ARG for one that takes ARG as the
# next word or after =), _brelconfig_operands (the operands' placeholders in
# order) and _brelconfig_repeat (the index from which the operands repeat,
# or -1). The entries of one command name the same operands.
_brelconfig_command_usage()
{
    local entry tokens token next i depth group_first placeholder group
    local operands repeat expanded tokens_of_group
    _brelconfig_options=()
    _brelconfig_operands=()
    _brelconfig_repeat=-1
    for entry in "${_brelconfig_usage[@]}"; do
        [[ ${entry%% *} == "$1" ]] || continue
        entry=${entry#"$1"}
        entry=${entry//[/ [ }
        entry=${entry//]/ ] }
        entry=${entry//|/ | }
        read -r -a tokens <<<"$entry"
        depth=0 group_first=-1 operands=() repeat=-1
        for ((i = 0; i < ${#tokens[@]}; i++)); do
            token=${tokens[i]}
            next=${tokens[i + 1]-}
            case $token in
                '[')
                    ((depth++ == 0)) && group_first=${#operands[@]}
                    ;;
                ']')
                    # "[SECTION KEY]...": the group's operands repeat.
                    if ((--depth == 0)) && [[ $next == ... ]] &&
                        ((group_first < ${#operands[@]})); then
                        repeat=$group_first
                    fi
                    ;;
                '|' | ...) ;;
                --*=*) _brelconfig_options+=("$token") ;;
                --*)
                    if [[ $next =~ ^[A-Z][A-Z0-9-]*$ ]]; then
                        _brelconfig_options+=("$token:$next")
                        ((i++))
                    else
                        _brelconfig_options+=("$token")
                    fi
                    ;;
                [A-Z]*)
                    placeholder=${token%...}
                    # A list of options, such as CHANGE-OPTION.
                    expanded=
                    for group in "${_brelconfig_groups[@]}"; do
                        if [[ ${group%%=*} == "$placeholder" ]]; then
                            read -r -a tokens_of_group <<<"${group#*=}"
                            _brelconfig_options+=("${tokens_of_group[@]}")
                            expanded=1
                        fi
                    done
                    [[ $expanded ]] && continue
                    operands+=("$placeholder")
                    [[ $token == *... ]] && repeat=$((${#operands[@]} - 1))
                    ;;
            esac
        done
        if ((${#operands[@]} >= ${#_brelconfig_operands[@]})); then
            _brelconfig_operands=("${operands[@]}")
            _brelconfig_repeat=$repeat
        fi
    done
}

# Adds the lines that "$@" prints, run on no input, to _brelconfig_found;
# standard error is dropped.
_brelconfig_lines()
{
    local line
    while IFS= read -r line; do
        _brelconfig_found+=("$line")
    done < <("$@" </dev/null 2>/dev/null)
}

# Adds the candidates that begin with the cursor's word to COMPREPLY, each
# less what comes before readline's text, quoted for the command line unless
# that text follows an open quote (readline then closes the quote).
_brelconfig_reply()
{
    local candidate rest
    for candidate in "$@"; do
        [[ $candidate == "$_brelconfig_cur"* ]] || continue
        rest=${candidate:${#_brelconfig_done}}
        if [[ $_brelconfig_quoted ]]; then
            COMPREPLY+=("$rest")
        else
            COMPREPLY+=("$(printf '%q' "$rest")")
        fi
    done
}

# Completes the value of placeholder $1 after prefix $2 (--option= or
# nothing) in the cursor's word. Reads tool, file, section and
# section_given of _brelconfig.
_brelconfig_value()
{
    local prefix=$2 name candidate
    _brelconfig_found=()
    case $1 in
        FILE | CHANGES | SCHEMA)
            # Readline quotes file names and marks folders itself.
            compopt -o filenames 2>/dev/null
            while IFS= read -r name; do
                candidate=$prefix$name
                COMPREPLY+=("${candidate:${#_brelconfig_done}}")
            done < <(compgen -f -- "${_brelconfig_cur:${#prefix}}")
            ;;
        SECTION | OLD)
            [[ $file ]] && _brelconfig_lines "$tool" sections -- "$file"
            ;;
        KEY)
            [[ $file && $section_given ]] && _brelconfig_lines "$tool" keys -- "$file" "$section"
            ;;
        RULE) _brelconfig_found=("${_brelconfig_rules[@]}") ;;
    esac
    ((${#_brelconfig_found[@]})) && _brelconfig_reply "${_brelconfig_found[@]/#/$prefix}"
}

# The placeholder of operand $1 into placeholder; false past the last one
# that does not repeat.
_brelconfig_placeholder_at()
{
    local n=$1 count=${#_brelconfig_operands[@]}
    if ((n >= count)); then
        ((_brelconfig_repeat >= 0)) || return 1
        n=$((_brelconfig_repeat + (n - _brelconfig_repeat) % (count - _brelconfig_repeat)))
    fi
    placeholder=${_brelconfig_operands[n]}
}

_brelconfig()
{
    COMPREPLY=()
    local _brelconfig_words _brelconfig_cur _brelconfig_done _brelconfig_quoted _brelconfig_open
    local _brelconfig_usage _brelconfig_groups _brelconfig_rules
    local _brelconfig_options _brelconfig_operands _brelconfig_repeat _brelconfig_found
    _brelconfig_lex
    ((${#_brelconfig_words[@]})) || return 0
    local tool=${_brelconfig_words[0]}
    [[ $tool == '~/'* ]] && tool=$HOME/${tool#'~/'}
    tool=$(type -P -- "$tool") || return 0
    _brelconfig_read_help < <(LC_ALL=C "$tool" --help </dev/null 2>/dev/null)

    local entry commands=() top_options=()
    for entry in "${_brelconfig_usage[@]}"; do
        entry=${entry%% *}
        if [[ $entry == -* ]]; then
            continue
        fi
        [[ " ${commands[*]} " == *" $entry "* ]] || commands+=("$entry")
    done
    if ((${#_brelconfig_words[@]} == 1)); then
        if [[ $_brelconfig_cur == -* ]]; then
            for entry in "${_brelconfig_usage[@]}"; do
                [[ $entry == -* ]] && top_options+=(${entry//|/})
            done
            _brelconfig_reply "${top_options[@]}"
        else
            _brelconfig_reply "${commands[@]}"
        fi
        return 0
    fi

    local command=${_brelconfig_words[1]}
    [[ " ${commands[*]} " == *" $command "* ]] || return 0
    _brelconfig_command_usage "$command"

    # The words after the command: options (and their values) until "--"
    # or the first operand, then operands.
    local word option name operands=() options_end= value_of=
    local i
    for ((i = 2; i < ${#_brelconfig_words[@]}; i++)); do
        word=${_brelconfig_words[i]}
        if [[ $value_of ]]; then
            value_of=
        elif [[ $options_end || $word != -?* ]]; then
            operands+=("$word")
            options_end=1
        elif [[ $word == -- ]]; then
            options_end=1
        elif [[ $word != *=* ]]; then
            for option in "${_brelconfig_options[@]}"; do
                [[ $option == "$word:"* ]] && value_of=1
            done
        fi
    done

    # The placeholder that each operand stands for, and the file and section
    # that the sections and keys are read from.
    local n placeholder file= section= section_given=
    for ((n = 0; n < ${#operands[@]}; n++)); do
        _brelconfig_placeholder_at $n || break
        case $placeholder in
            FILE) [[ $file ]] || file=${operands[n]} ;;
            SECTION | OLD) section=${operands[n]} section_given=1 ;;
        esac
    done
    [[ $file == '~/'* ]] && file=$HOME/${file#'~/'}

    if [[ $value_of ]]; then
        # The value of the option before the cursor's word.
        for option in "${_brelconfig_options[@]}"; do
            [[ $option == "${_brelconfig_words[-1]}:"* ]] && _brelconfig_value "${option#*:}" ""
        done
    elif [[ ! $options_end && $_brelconfig_cur == --*=* ]]; then
        name=${_brelconfig_cur%%=*}
        for option in "${_brelconfig_options[@]}"; do
            if [[ $option == "$name="* || $option == "$name:"* ]]; then
                _brelconfig_value "${option#*[=:]}" "$name="
            fi
        done
    elif [[ ! $options_end && $_brelconfig_cur == -* ]]; then
        local offered=()
        for option in "${_brelconfig_options[@]}"; do
            option=${option%%:*}
            [[ $option == *=* ]] && option=${option%%=*}=
            [[ " ${offered[*]} " == *" $option "* ]] || offered+=("$option")
        done
        _brelconfig_reply "${offered[@]}"
        # An option that takes its value after = goes on without a blank.
        [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    elif _brelconfig_placeholder_at ${#operands[@]}; then
        _brelconfig_value "$placeholder" ""
    fi
    return 0
}

complete -F _brelconfig brelconfig
