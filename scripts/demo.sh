#!/bin/sh
# Runs Pricelume offline: starts the fake CoinGecko on a free port of 127.0.0.1, gives a copy of the
# program a temporary data folder whose endpoints.ini points at it, and cleans up when the program ends.
# Usage: scripts/demo.sh [BUILD_DIR]   (default: build)
# PRICELUME_DEMO_UPDATE=2.5 makes the fake maker's service offer that version, so the update notice shows.
# PRICELUME_DEMO_RATE_LIMIT=5 makes the fake CoinGecko answer "429 Too Many Requests" beyond 5 requests a
# minute, as the real one does without a key.
set -eu

build=${1:-build}
program="$build/src/app/pricelume"
server="$build/tools/fake-coingecko"
for f in "$program" "$server"; do
    if [ ! -x "$f" ]; then
        echo "demo: $f is missing; build first (make build)" >&2
        exit 1
    fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/pricelume-demo.XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/fake-coingecko.XXXXXX")
server_pid=""
program_pid=""

cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$dir" "$log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

set -- --port 0
if [ -n "${PRICELUME_DEMO_UPDATE:-}" ]; then
    set -- "$@" --offer-version "$PRICELUME_DEMO_UPDATE"
fi
if [ -n "${PRICELUME_DEMO_RATE_LIMIT:-}" ]; then
    set -- "$@" --rate-limit "$PRICELUME_DEMO_RATE_LIMIT"
fi
"$server" "$@" >"$log" 2>&1 &
server_pid=$!

url=""
tries=0
while [ -z "$url" ]; do
    url=$(sed -n 's/^listening on //p' "$log")
    if [ -z "$url" ]; then
        if ! kill -0 "$server_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
            echo "demo: the fake server did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.1
    fi
done

cat >"$dir/endpoints.ini" <<INI
[Endpoints]
CoinGeckoApi=$url
MakerSite=$url
INI

# The program keeps its settings and reads endpoints.ini in its own folder when it may write there.
cp "$program" "$dir/"
for extra in Languages license.txt; do
    if [ -e "$build/src/app/$extra" ]; then
        cp -R "$build/src/app/$extra" "$dir/"
    fi
done

echo "demo: fake CoinGecko at $url, data folder $dir"
# In the background so that a signal to this script also ends the program (see cleanup). The update
# store (update.ini, in the per-user config folder) goes to the demo's folder too.
(cd "$dir" && XDG_CONFIG_HOME="$dir/config" exec ./pricelume) &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=""
exit "$status"
