#!/bin/sh
# Checks a Pricelume Debian package without installing it into the machine's own /usr:
#
#   sh scripts/package-check.sh build-package/pricelume_VERSION_amd64.deb
#
# lintian (no error, no warning), the control fields, the desktop entry and AppStream metadata; then the
# package is unpacked into a temporary root and its programs run from there: --version, the manual
# pages against --help, the bash completion, a chart from a stored reply, and the window under Xvfb in
# German, which must find its shipped languages in share/pricelume and keep its files in the per-user
# folder (a temporary HOME), never beside itself. Needs lintian, desktop-file-utils, appstream, man-db,
# xvfb, xdotool and the de_DE.UTF-8 locale (scripts/install-deps.sh).
set -eu

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb (one package)" >&2; exit 64; }
deb=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...: runs the command, counts a failure
    what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

# --- the package as a file -----------------------------------------------------------------------------
check "lintian reports no error and no warning" lintian --fail-on error,warning --display-info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
upstream=${version%-*}
case $(field Depends) in *libqt6widgets6*) pass "Depends from the shared libraries" ;; *) fail "Depends lacks the Qt libraries: $(field Depends)" ;; esac
case $(field Recommends) in *fonts-noto-cjk*ca-certificates*) pass "Recommends a CJK font and ca-certificates" ;; *) fail "Recommends: $(field Recommends)" ;; esac
for f in Section Priority Homepage Maintainer Description; do
    [ -n "$(field $f)" ] || fail "no $f field"
done

root=$work/root
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
check "desktop entry is valid" desktop-file-validate "$share/applications/pricelume.desktop"
check "AppStream metadata is valid" appstreamcli validate --no-net --explain "$share/metainfo/io.quorvel.Pricelume.metainfo.xml"
check "AppStream release is the package's version" \
    grep -q "<release version=\"$upstream\"" "$share/metainfo/io.quorvel.Pricelume.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$share/icons/hicolor/${size}x${size}/apps/pricelume.png" ] || fail "no ${size}x${size} icon"
done
check "languages shipped in share/pricelume" test -f "$share/pricelume/Languages/German.lang.txt"

# --- the unpacked programs ----------------------------------------------------------------------------
# A home of our own: what the programs write must land in there, under the per-user folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
unset LANGUAGE LC_ALL LC_MESSAGES
user_folder=$XDG_CONFIG_HOME/QUORVEL/Pricelume
bin=$root/usr/bin
cli=$bin/pricelume-cli

check "pricelume-cli --version is the package's version" test "$("$cli" --version)" = "pricelume-cli $upstream"
check "pricelume --version is the package's version" test "$("$bin/pricelume" --version)" = "pricelume $upstream"

# Every option that --help names is in the manual page, and the page renders without a groff warning.
man_has_help() { # man_has_help PAGE HELP-COMMAND...
    page=$1; shift
    rendered=$(MANWIDTH=100 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err" | col -b)
    [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; return 1; }
    for option in $("$@" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        printf '%s\n' "$rendered" | grep -q -- "$option" || { echo "$page lacks $option" >&2; return 1; }
    done
}
man1=$share/man/man1
check "pricelume(1) matches --help" man_has_help "$man1/pricelume.1.gz" "$bin/pricelume" --help
check "pricelume-cli(1) matches --help" man_has_help "$man1/pricelume-cli.1.gz" "$cli" --help
check "pricelume-cli(1) matches chart --help" man_has_help "$man1/pricelume-cli.1.gz" "$cli" chart --help
check "pricelume-cli(1) matches coins --help" man_has_help "$man1/pricelume-cli.1.gz" "$cli" coins --help
check "pricelume-cli(1) matches markets --help" man_has_help "$man1/pricelume-cli.1.gz" "$cli" markets --help

completion=$share/bash-completion/completions/pricelume-cli
vs_codes=$(bash -c '. "$1"; COMP_WORDS=(pricelume-cli chart --vs ""); COMP_CWORD=3; _pricelume_cli; echo "${COMPREPLY[*]}"' \
    _ "$completion")
check "bash completion offers the --vs codes" test "$vs_codes" = "usd eur gbp cad try btc bnb"

# A chart from a stored reply: the title line, then one CSV line per price (CR LF ended).
if LANG=en_US.UTF-8 "$cli" chart bitcoin --vs usd --days 365 --from-file "$source_dir/tests/data/marketchart-365.json" \
    >"$work/chart.txt" 2>"$work/chart.err"; then
    lines=$(wc -l <"$work/chart.txt")
    head -n 1 "$work/chart.txt"
    if [ "$lines" -gt 300 ] && sed -n 2p "$work/chart.txt" | tr -d '\r' | grep -q '^[0-9/]*\( [0-9:]* [AP]M\)\?,[0-9.]*$'; then
        pass "chart from a stored reply ($lines lines)"
    else
        fail "chart from a stored reply: $(sed -n 1,3p "$work/chart.txt")"
    fi
else
    fail "chart from a stored reply: $(cat "$work/chart.err")"
fi

# --- the window, in German, under Xvfb ----------------------------------------------------------------
# Its services point at a closed port on this machine, so that it never waits for the network.
mkdir -p "$user_folder"
printf '[Endpoints]\nCoinGeckoApi=http://127.0.0.1:9\nMakerSite=http://127.0.0.1:9\n' >"$user_folder/endpoints.ini"
for n in $(seq 140 180); do [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
# Waits up to 20 s for a window whose title holds $1; prints its id.
wait_window() {
    i=0
    while [ $i -lt 100 ]; do
        id=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        i=$((i + 1)); sleep 0.2
    done
    return 1
}
LANG=de_DE.UTF-8 QT_QPA_PLATFORM=xcb "$bin/pricelume" >"$work/window.log" 2>&1 &
app_pid=$!
if main=$(wait_window "QUORVEL - Pricelume"); then
    pass "the window opens"
    # Help > Send Feedback...: its title is German when the language files were found.
    xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
    xdotool key --window "$main" alt+h f
    if wait_window "Pricelume – Feedback" >/dev/null; then
        pass "the window speaks German from share/pricelume/Languages"
    else
        fail "no German feedback window: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
    fi
    # A move is written to settings.ini at once: it must land in the per-user folder.
    xdotool windowmove "$main" 40 60
    i=0
    while [ $i -lt 100 ] && [ ! -f "$user_folder/settings.ini" ] && [ ! -f "$bin/settings.ini" ]; do
        i=$((i + 1)); sleep 0.2
    done
    # An installed copy never writes beside itself, even where its folder is writable (root here).
    check "settings.ini in the per-user folder" test -f "$user_folder/settings.ini"
else
    fail "the window did not open: $(cat "$work/window.log")"
fi
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true
app_pid=""
extra=$(ls -A "$bin" | grep -v -x -e pricelume -e pricelume-cli || true)
check "nothing written beside the programs${extra:+ (found: $(echo $extra))}" test -z "$extra"

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures failed" >&2
    exit 1
fi
echo "package check: all passed"
