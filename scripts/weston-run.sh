#!/bin/sh
# Runs a command as a Qt Wayland client of a headless weston of its own: `sh scripts/weston-run.sh COMMAND...`.
# The compositor gets a private runtime folder (XDG_RUNTIME_DIR need not exist) and a socket of its own, so runs
# side by side don't meet; it is stopped and waited for when the command ends, however it ends (and dies with
# this script should the script be killed), and the folder goes with it. The command's exit status is this
# script's. WESTON_OPTIONS adds options (`--use-pixman --debug` lets weston-screenshooter take pictures);
# QT_IM_MODULE=none keeps Qt 6.4 out of its text-input code, which crashes against a compositor without a seat.
set -u
runtime=$(mktemp -d "${TMPDIR:-/tmp}/pricelume-weston.XXXXXX") || exit 1
chmod 700 "$runtime"
socket="pricelume-weston-$$"
weston_pid=""

stop() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null
        wait "$weston_pid" 2>/dev/null
        weston_pid=""
    fi
    rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# shellcheck disable=SC2086 # WESTON_OPTIONS is a list of options
XDG_RUNTIME_DIR="$runtime" setpriv --pdeathsig KILL weston --backend=headless-backend.so --socket="$socket" \
    --no-config --idle-time=0 --width=1280 --height=800 ${WESTON_OPTIONS:-} >"$runtime/weston.log" 2>&1 &
weston_pid=$!

tries=0
while [ ! -S "$runtime/$socket" ]; do
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "weston-run: weston ended before it opened its socket:" >&2
        cat "$runtime/weston.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ]; then
        echo "weston-run: weston opened no socket in 20 s" >&2
        exit 1
    fi
    sleep 0.05
done

XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland QT_IM_MODULE=none "$@"
status=$?
exit "$status"
