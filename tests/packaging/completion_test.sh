#!/usr/bin/env bash
# The bash completion the build made offers every option and every command of vantle-cli --help,
# takes an option's value for what it is, and completes file names where a command takes files.
#   completion_test.sh COMPLETION VANTLE_CLI
set -uo pipefail
completion=$1 cli=$2
source /usr/share/bash-completion/bash_completion
source "$completion"

help=$(QT_QPA_PLATFORM=minimal "$cli" --help)
# Read here independently of how the completion was made: every word that starts with a dash
# in the option column, every first word of the command list.
want_options=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -E '^  -' | sed 's/   .*//' |
    grep -oE -- '(^| )-{1,2}[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ' | sort -u)
want_commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -E '^  [a-z]' | awk '{ print $1 }' | sort -u)
[ -n "$want_options" ] && [ -n "$want_commands" ] || { echo "nothing read from --help"; exit 1; }

complete_line() { # the words of a command line, the last one being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vantle_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | sed '/^$/d'
}

failures=0
expect() { # what, got, wanted
    if [ "$2" != "$3" ]; then
        printf '%s:\n  offered: %s\n  wanted:  %s\n' "$1" "$(echo $2)" "$(echo $3)"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir folder
: >game.sfc

expect "options after a dash" "$(complete_line vantle-cli -)" "$want_options"
expect "options after a command" "$(complete_line vantle-cli dump-all --)" \
    "$(grep -- '^--' <<<"$want_options")"
expect "commands" "$(complete_line vantle-cli '')" "$want_commands"
expect "commands after options and their values" "$(complete_line vantle-cli --drive folder --json '')" \
    "$want_commands"
expect "a folder after --drive" "$(complete_line vantle-cli --drive '')" "folder"
expect "files after dump-all" "$(complete_line vantle-cli dump-all '')" "$(printf 'folder\ngame.sfc')"
expect "nothing after devices" "$(complete_line vantle-cli devices '')" ""
exit $((failures > 0))
