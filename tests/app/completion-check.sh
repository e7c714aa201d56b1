#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Completes command lines as bash would with velmora's completion loaded, and compares:
#   completion-check.sh VELMORA COMPLETION_FILE
set -euo pipefail
velmora=$1
# shellcheck source=/dev/null
source "$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/alpha" && touch "$tmp/alpha.jpg" "$tmp/beta.jpg"

# What bash offers for the words given, the last one being completed: sorted, on one line.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _velmora
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

# The long options of `velmora [MODE] --help`, sorted, on one line.
long_options() {
    "$velmora" "$@" --help | grep -E '^  -' | grep -oE -- '--[a-z][a-z0-9-]*' | sort | xargs
}

fail=0
check() {
    local want=$1 got
    shift
    got=$(complete_line "$@")
    [ "$got" = "$want" ] || { echo "${*@Q}: completed \"$got\", expected \"$want\"" >&2; fail=1; }
}
modes=$("$velmora" --help | tr -s '\n ' '  ' | grep -oE 'modes: [a-z, ]+' | sed 's/modes: //; s/,//g' | xargs)
check "$(xargs -n1 <<<"$modes" | sort | xargs)" velmora ''
check "replay" velmora re
check "$(long_options replay)" velmora replay --
check "$(long_options)" velmora --
check "--profile" velmora api --pro
# A value is not an option: a folder for --profile, a file for --upload, nothing to offer for --origin.
check "$tmp/alpha" velmora --profile "$tmp/al"
check "$tmp/alpha $tmp/alpha.jpg" velmora api --upload "$tmp/al"
check "" velmora chat --origin --
[ "$fail" -eq 0 ] && echo "velmora completes its modes, their options and their values"
exit "$fail"
