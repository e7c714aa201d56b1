#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the VAST reader benchmarks the way the README figures were taken, then prints what reading a
# document costs over one XML tokenizer pass of it: bench/vast.sh [BUILD_DIR] [more benchmark options]
set -euo pipefail
build=${1:-build}; shift || true
binary=$build/bench/velmora-bench-vast
csv=$(mktemp); trap 'rm -f "$csv"' EXIT
"$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv "$@"
# Medians of CPU time; the CSV rows begin with "name",iterations,real_time,cpu_time.
awk -F, '
    $1 ~ /_median"$/ { name = $1; gsub(/"|_median/, "", name); cpu[name] = $4 }
    END {
        for (doc in cpu) if (doc ~ /^parse/) {
            kind = substr(doc, 6)
            if (cpu["tokenize" kind]) printf "%s: Vast::parse / QXmlStreamReader pass (median CPU): %.2f\n", kind, cpu[doc] / cpu["tokenize" kind]
        }
    }
' "$csv"
