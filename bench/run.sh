#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the service-access benchmarks the way the README figures were taken, then prints the cost
# of J::parse over QJsonDocument::fromJson alone: bench/run.sh [BUILD_DIR] [more benchmark options]
set -euo pipefail
build=${1:-build}; shift || true
binary=$build/bench/velmora-bench-net
csv=$(mktemp); trap 'rm -f "$csv"' EXIT
"$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv "$@"
# Medians of CPU time; the CSV rows begin with "name",iterations,real_time,cpu_time.
awk -F, '
    $1 == "\"decodeJ_median\"" { j = $4 }
    $1 == "\"decodeQJsonDocument_median\"" { q = $4 }
    END { if (j && q) printf "decode ratio J::parse / QJsonDocument::fromJson (median CPU): %.3f\n", j / q }
' "$csv"
