#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every option that `velmora --help` and `velmora MODE --help` print is in velmora(1), in the
# window's OPTIONS or in the mode's own section, and the page reads without a warning from man:
#   manpage-check.sh VELMORA MANPAGE.gz
set -euo pipefail
velmora=$1
# Options as they read once rendered: \- is a minus sign.
page=$(zcat "$2" | sed 's/\\-/-/g')

# The lines of the page from the heading matching $1 up to the next heading of either level.
section() {
    awk -v head="$1" '/^\.S[HS] / { inside = index($0, head) == 1; next } inside' <<<"$page"
}

# Every name of the help's option lines ("  -h, --help  ...", "  --origin <URL>  ...").
options() {
    "$velmora" "$@" --help | grep -E '^  -' | sed -E 's/^  //; s/  .*//; s/ <[^>]*>//' | tr ',' '\n' | tr -d ' '
}

modes=$("$velmora" --help | tr -s '\n ' '  ' | grep -oE 'modes: [a-z, ]+' | sed 's/modes: //; s/,//g' | xargs)
[ -n "$modes" ] || { echo "velmora --help names no modes" >&2; exit 1; }
fail=0
for mode in '' $modes; do
    if [ -z "$mode" ]; then text=$(section '.SH OPTIONS'); else text=$(section ".SS \"velmora $mode"); fi
    [ -n "$text" ] || { echo "velmora(1) has no section for: velmora $mode" >&2; fail=1; continue; }
    for option in $(options $mode); do
        grep -qF -- "\\fB$option\\fR" <<<"$text" || { echo "velmora${mode:+ $mode}: $option is not in velmora(1)" >&2; fail=1; }
    done
done
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$2" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man: $warnings" >&2; fail=1; }
[ "$fail" -eq 0 ] && echo "every option of velmora and of its modes ($modes) is in velmora(1)"
exit "$fail"
