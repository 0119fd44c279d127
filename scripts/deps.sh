#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
# With --fuzz also the compiler and runtime of the fuzzing build (clang with libFuzzer and the sanitizers).
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev libqt6sql6-sqlite dbus-daemon dbus-bin qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
    libical-dev libsodium-dev libsimpleini-dev libsqlite3-dev libgl-dev
    qt6-qpa-plugins fonts-wqy-microhei xvfb xauth poppler-utils
    radicale xandikos python3-caldav python3-icalendar python3-dateutil vdirsyncer khal todoman
    qtkeychain-qt6-dev
    qt6-svg-dev desktop-file-utils appstream
    qt6-translations-l10n
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
