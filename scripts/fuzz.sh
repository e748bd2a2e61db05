#!/bin/sh
# Runs every libFuzzer harness of a fuzz build for SECONDS each, one after another: new inputs go to
# BUILD/fuzz-corpus/NAME (kept between runs, seeded from tests/fuzz/corpus/NAME), a crashing input to
# BUILD/fuzz-artifacts/, the whole log to BUILD/fuzz-logs/NAME.log. Prints executions and coverage per
# harness; fails when any harness finds a fault.
set -u
build=${1:-build-fuzz}
seconds=${2:-60}
# An input that takes longer than this (wall clock) is a finding: every reader must stay linear. Raise it
# on a machine busy with other work.
timeout=${FUZZ_TIMEOUT:-10}
src=$(dirname "$0")/..
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
status=0
found=0
for bin in "$build"/tests/fuzz/fuzz_*; do
    case "$bin" in *.dict) continue ;; esac
    [ -f "$bin" ] && [ -x "$bin" ] || continue
    found=1
    name=${bin##*/fuzz_}
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    set -- "$corpus"
    [ -d "$src/tests/fuzz/corpus/$name" ] && set -- "$@" "$src/tests/fuzz/corpus/$name"
    dict=""
    [ -f "$bin.dict" ] && dict="-dict=$bin.dict"
    log="$build/fuzz-logs/$name.log"
    "$bin" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
        $dict -artifact_prefix="$build/fuzz-artifacts/$name-" "$@" >"$log" 2>&1
    rc=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    units=$(find "$corpus" -type f | wc -l)
    if [ $rc -eq 0 ]; then
        echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, $cov, corpus $units inputs"
    else
        echo "fuzz_$name: FAILED (exit $rc), see $log"
        grep -E 'ERROR|property broken|Test unit written' "$log" | head -n 5
        status=1
    fi
done
[ $found -eq 1 ] || { echo "no harness found in $build/tests/fuzz"; exit 1; }
exit $status
