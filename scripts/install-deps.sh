#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again; skips apt when everything is already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake git pkg-config ninja-build lld
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
    qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-qpa-plugins
    libsqlite3-dev libsodium-dev libpq-dev
    libsofia-sip-ua-dev libsofia-sip-ua-glib-dev libglib2.0-dev
    sip-tester
    postgresql postgresql-client
    tdsodbc unixodbc-dev
    libcurl4-openssl-dev libarchive-dev libcups2-dev libxlsxwriter-dev cups-daemon cups-client
    libqscintilla2-qt6-dev poppler-utils
    liblua5.4-dev
    clang clang-14 libclang-rt-14-dev clang-format-14
    python3 python3-pyftpdlib python3-openssl
    xvfb xauth
    fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    SUDO=""
    if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
