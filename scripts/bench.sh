#!/bin/sh
# Runs every benchmark program of a build folder, one after another (they print their ratios). The start and memory
# benchmarks compare real X11 windows: they run under Xvfb (xvfb-run), the others offscreen; bench_wayland starts
# its own X server and Wayland compositors.
set -eu
build=${1:-build-bench}
export QT_QPA_PLATFORM=offscreen
status=0
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    case $(basename "$b") in
    bench_startup | bench_memory)
        xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$b" || status=1 ;;
    bench_wayland)
        # It starts its own X server and compositors.
        "$b" || status=1 ;;
    *)
        "$b" --benchmark_min_time=0.2 || status=1 ;;
    esac
done
exit $status
