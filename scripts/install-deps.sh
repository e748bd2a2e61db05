#!/bin/sh
# Installs what Pricelume needs to build, test and run on Debian 12, and only what is missing.
# Idempotent: a second run installs nothing. Also generates the en_US.UTF-8 and de_DE.UTF-8 locales
# that the tests format dates and numbers in. The Debian package is made with dpkg-dev and checked with
# lintian, desktop-file-utils, appstream and man-db; a small CJK font lets the Japanese and Chinese
# texts show (and the glyph test check them). The window tests run under a headless weston too (Qt's
# Wayland platform). `install-deps.sh bench` adds what the benchmarks compare on: KDE's compositor, with
# its title bars.
set -eu

packages="build-essential cmake ninja-build pkg-config
qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
libcurl4-openssl-dev libssl-dev zlib1g-dev libsimdjson-dev libcpp-httplib-dev libsqlite3-dev libbenchmark-dev libxcb1-dev
locales ca-certificates fonts-dejavu-core hicolor-icon-theme
xvfb xauth imagemagick xdotool dbus-daemon
clang libclang-rt-14-dev
dpkg-dev lintian desktop-file-utils appstream man-db fonts-wqy-microhei
libwayland-dev wayland-protocols weston qt6-wayland"
if [ "${1:-}" = bench ]; then
    packages="$packages kwin-wayland kwin-style-breeze"
fi

# A package whose triggers are still pending (another install was cut short, or runs right now) is installed:
# its files are in place, and the next dpkg run processes the triggers.
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq "^install ok (installed|triggers-pending|triggers-awaited)$" ||
        missing="$missing $p"
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# Another program holding the package manager's lock (an unattended upgrade, a second install) is waited for, up to
# ten minutes, instead of failing at once.
APT_WAIT="-o DPkg::Lock::Timeout=600"
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $SUDO apt-get $APT_WAIT update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get $APT_WAIT install -y -q --no-install-recommends $missing
fi

need_locale=""
for l in en_US de_DE; do
    locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8$" || need_locale="$need_locale $l"
done
if [ -n "$need_locale" ]; then
    for l in $need_locale; do
        $SUDO sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    done
    $SUDO locale-gen
fi
