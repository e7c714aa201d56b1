#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Licence headers and C++ layout, for the whole tree:
#   tools/tidy.sh           adds the SPDX header to every tracked source, QML, CMake or script file
#                           that lacks it, then lays out the C++ sources with clang-format (.clang-format)
#   tools/tidy.sh --check   changes nothing, fails when either is needed: reuse lint, then
#                           clang-format --dry-run -Werror; and fails on what pyflakes3 finds in the
#                           Python scripts and qmllint in the QML modules (.qmllint.ini). qmllint reads
#                           the modules' types from a build: build/, or VELMORA_BUILD=DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

tag=SPDX-License-Identifier # spelt apart, so that reuse does not read this line as a header
spdx="$tag: GPL-3.0-or-later"

# Tracked files, NUL-separated, that may carry the header; the third-party JSON suite keeps its bytes.
sources() {
    git ls-files -z -- '*.cpp' '*.h' '*.qml' '*.js' '*.py' '*.sh' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' '.ci/*' \
        ':!:tests/data/json-suite/**'
}
cxx() {
    git ls-files -z -- '*.cpp' '*.h'
}

# The comment that carries the header in this file's language.
comment() {
    case $1 in
    *.cpp | *.h | *.qml | *.js) echo "// $spdx" ;;
    *) echo "# $spdx" ;;
    esac
}

add_header() {
    local file=$1 line
    line=$(comment "$file")
    if head -n 1 "$file" | grep -q '^#!'; then
        # After the interpreter line, which must stay first.
        sed -i "1a $line" "$file"
    else
        sed -i "1i $line" "$file"
    fi
}

# The files that lack the header, one a line.
unlicensed() {
    sources | while IFS= read -r -d '' file; do
        head -n 3 "$file" | grep -q "$tag:" || echo "$file"
    done
}

if [ "${1:-}" = "--check" ]; then
    # Every check runs, so that one run names every problem; any failure fails the whole.
    failed=0
    # .reuse/dep5 gives every file its copyright and licence, so reuse lint alone would not see a
    # source without its header.
    reuse lint || failed=1
    missing=$(unlicensed)
    [ -z "$missing" ] || { printf 'no SPDX header (tools/tidy.sh adds it):\n%s\n' "$missing" >&2; failed=1; }
    cxx | xargs -0 clang-format --dry-run -Werror || failed=1
    git ls-files -z -- '*.py' | xargs -0 pyflakes3 || failed=1
    # Qt's lint target of every QML module, with the build's import root (build/qml) and resources.
    build=${VELMORA_BUILD:-build}
    if [ -f "$build/build.ninja" ]; then
        cmake --build "$build" --target all_qmllint -- -k 0 || failed=1
    else
        echo "qmllint needs a build: tools/build.sh $build" >&2
        failed=1
    fi
    exit $failed
fi
[ $# -eq 0 ] || { echo "usage: tools/tidy.sh [--check]" >&2; exit 1; }

unlicensed | while IFS= read -r file; do
    add_header "$file"
done
cxx | xargs -0 clang-format -i
