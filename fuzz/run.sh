#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one fuzz target: fuzz/run.sh BUILD_DIR TARGET SECONDS [more libFuzzer options]
# The corpus it grows and any crash it finds go to fuzz-out/TARGET/ (not versioned).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); target=$2; seconds=$3; shift 3
binary=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
[ -n "$binary" ] || { echo "no $target under $build" >&2; exit 1; }
seeds=("${VELMORA_FUZZ_SEEDS:-$root/tests/data/json-suite/test_parsing}")
extra=()
case $target in
    fuzz-answer) extra=(-dict="$root/fuzz/answer.dict") ;;
    fuzz-percent) seeds+=("$root/fuzz/seeds/percent") ;;
esac
out=$root/fuzz-out/$target
mkdir -p "$out/corpus"
cd "$out"
# 4 KB inputs are plenty for an answer's structure; the seeds hold a 250 KB file that would
# otherwise raise the limit and make every run ten times slower.
exec "$binary" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$out/" -print_final_stats=1 "${extra[@]}" "$@" "$out/corpus" "${seeds[@]}"
