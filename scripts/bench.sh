#!/bin/sh
# Runs every benchmark program of a build folder, one after another (they print their ratios).
set -eu
build=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
status=0
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 || status=1
done
exit $status
