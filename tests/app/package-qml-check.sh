#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every QML module the program's QML imports has its Debian packages in the .deb's Depends, as
# packaging/qml-packages.txt names them; an import without a line there fails:
#   package-qml-check.sh SOURCE_DIR DEB
set -euo pipefail
src=$1 deb=$2
map=$src/packaging/qml-packages.txt
# One package name a line: the alternatives of "a | b" each count, versions are dropped.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//')

# The packages of a module: its own line, else the line of a "Prefix.*" that covers it.
packages_of() {
    awk -v uri="$1" '!/^#/ && NF {
        stem = $1; sub(/\.\*$/, ".", stem)
        if ($1 == uri || (stem != $1 && index(uri, stem) == 1)) { $1 = ""; print; exit }
    }' "$map"
}

# "FILE URI" for each import of a QML file (import QtQuick 2.15 as Q) or of a JavaScript file (.import).
imports() {
    grep -rHE --include='*.qml' --include='*.js' '^[[:space:]]*\.?import[[:space:]]+[A-Za-z]' "$src/src" |
        sed -E 's/^([^:]*):[[:space:]]*\.?import[[:space:]]+([A-Za-z][A-Za-z0-9_.]*).*/\1 \2/'
}

fail=0 checked=0
while read -r file uri; do
    packages=$(packages_of "$uri")
    if [ -z "$packages" ]; then
        echo "${file#"$src"/} imports $uri: add its Debian packages to packaging/qml-packages.txt" >&2
        fail=1
        continue
    fi
    for p in $packages; do
        [ "$p" = - ] || grep -qx -- "$p" <<<"$depends" || { echo "$uri needs $p, not in Depends of $deb" >&2; fail=1; }
    done
    checked=$((checked + 1))
done < <(imports | sort -k2,2 -u)
[ "$fail" -eq 0 ] && echo "the packages of $checked QML modules are in Depends"
exit "$fail"
