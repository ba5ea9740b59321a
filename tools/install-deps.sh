#!/usr/bin/env bash
# Installs every Debian package the program, its tests, its benchmarks and the demo need.
# apt-get needs root: started by another user, the script runs itself again through sudo where
# there is one. `install-deps.sh --list` prints the packages, one a line, and installs nothing
# (tools/check-deps.py reads them so).
set -euo pipefail
packages=(
    # building
    build-essential cmake ninja-build git ca-certificates python3 clang-format pkg-config
    # Qt and the database drivers
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n libsqlite3-dev
    libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
    unixodbc tdsodbc
    # the stock overview's charts: Qt Charts, whose CMake package needs Qt's OpenGL modules
    qt6-charts-dev libqt6opengl6-dev
    # lists to XLSX: libxlsxwriter's pkg-config file links zlib, which its package lacks
    libxlsxwriter-dev zlib1g-dev
    # the database server the tests start
    postgresql postgresql-client
    # benchmarks, fuzzing and the sanitizer runtime
    libbenchmark-dev clang libclang-rt-14-dev
    # fonts with Persian glyphs, reading exports and PDFs back, a virtual screen
    fonts-noto-core fonts-dejavu-core fontconfig
    python3-openpyxl poppler-utils xvfb xauth
    # the T-SQL check of the statements the tests send (tools/tsqlcheck)
    nodejs
)
if [ "${1:-}" = --list ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        exec sudo bash "$0" "$@"
    fi
    cat >&2 <<EOT
install-deps.sh: installing the Debian packages needs root, and this machine has no sudo.
Either run the whole command as root, or install the packages as root first
(su -c "bash $0") and then run the command again with SKIP_INSTALL=1.
EOT
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${packages[@]}"
