#!/bin/sh
# Runs every libFuzzer harness of a fuzz build for SECONDS each, JOBS at a time (default: one per core):
# new inputs go to BUILD/fuzz-corpus/NAME (kept between runs, seeded from tests/fuzz/corpus/NAME), a
# crashing input to BUILD/fuzz-artifacts/, the whole log to BUILD/fuzz-logs/NAME.log. Prints executions
# and coverage per harness in name order; fails when any harness finds a fault.
set -u
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}
# An input that takes longer than this (wall clock) is a finding: every reader must stay linear. Raise it
# on a machine busy with other work.
timeout=${FUZZ_TIMEOUT:-10}
src=$(dirname "$0")/..
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# One harness; its exit status goes to fuzz-logs/NAME.rc so that the summary can be printed in order.
run_one() {
    bin=$1
    name=${bin##*/fuzz_}
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    set -- "$corpus"
    [ -d "$src/tests/fuzz/corpus/$name" ] && set -- "$@" "$src/tests/fuzz/corpus/$name"
    dict=""
    [ -f "$bin.dict" ] && dict="-dict=$bin.dict"
    "$bin" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
        $dict -artifact_prefix="$build/fuzz-artifacts/$name-" "$@" >"$build/fuzz-logs/$name.log" 2>&1
    echo $? >"$build/fuzz-logs/$name.rc"
}

harnesses=""
for bin in "$build"/tests/fuzz/fuzz_*; do
    case "$bin" in *.dict) continue ;; esac
    [ -f "$bin" ] && [ -x "$bin" ] || continue
    harnesses="$harnesses $bin"
done
[ -n "$harnesses" ] || { echo "no harness found in $build/tests/fuzz"; exit 1; }

running=0
for bin in $harnesses; do
    rm -f "$build/fuzz-logs/${bin##*/fuzz_}.rc"
    run_one "$bin" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

status=0
for bin in $harnesses; do
    name=${bin##*/fuzz_}
    log="$build/fuzz-logs/$name.log"
    rc=$(cat "$build/fuzz-logs/$name.rc" 2>/dev/null || echo "?")
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    units=$(find "$build/fuzz-corpus/$name" -type f | wc -l)
    if [ "$rc" = 0 ]; then
        echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, $cov, corpus $units inputs"
    else
        echo "fuzz_$name: FAILED (exit $rc), see $log"
        grep -E 'ERROR|property broken|Test unit written' "$log" | head -n 5
        status=1
    fi
done
exit $status
