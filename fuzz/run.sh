#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target: fuzz/run.sh BUILD_DIR TARGET SECONDS [more libFuzzer options]
# The corpus it grows and any crash it finds go to fuzz-out/TARGET/ (not versioned). Its seeds are
# fuzz/seeds/NAME/ (the target's name without "fuzz-"), and its dictionary fuzz/NAME.dict, when
# they exist; the JSON parsing suite seeds the targets that read JSON or any text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); target=$2; seconds=$3; shift 3
binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
[ -n "$binary" ] || { echo "no $target under $build" >&2; exit 1; }
name=${target#fuzz-}
json=${VELMORA_FUZZ_SEEDS:-$root/tests/data/json-suite/test_parsing}
seeds=()
[ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
case $target in
    fuzz-answer | fuzz-percent | fuzz-chat) seeds+=("$json") ;;
esac
[ ${#seeds[@]} -gt 0 ] || seeds+=("$json")
extra=()
[ -f "$root/fuzz/$name.dict" ] && extra+=(-dict="$root/fuzz/$name.dict")
# 4 KB inputs are plenty for an answer's structure; the seeds hold a 250 KB file that would
# otherwise raise the limit and make every run ten times slower. A VAST chain holds six documents.
max_len=4096
[ "$target" = fuzz-vast ] && max_len=16384
out=$root/fuzz-out/$target
mkdir -p "$out/corpus"
cd "$out"
exec "$binary" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 \
    -artifact_prefix="$out/" -print_final_stats=1 "${extra[@]}" "$@" "$out/corpus" "${seeds[@]}"
