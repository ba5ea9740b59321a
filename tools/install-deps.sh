#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need. apt-get needs
# root: started by another user, the script runs itself again through sudo where there is one.
set -euo pipefail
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
apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build git ca-certificates python3 clang-format \
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n libsqlite3-dev \
    qt6-charts-dev libqt6opengl6-dev \
    libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc \
    unixodbc tdsodbc \
    postgresql postgresql-client \
    libbenchmark-dev \
    clang libclang-rt-14-dev \
    libxlsxwriter-dev pkg-config python3-openpyxl \
    fonts-noto-core fonts-dejavu-core fontconfig \
    poppler-utils xvfb xauth \
    nodejs
# npm installs the T-SQL grammar of tools/tsqlcheck. A Node.js from another source than Debian
# brings its own npm, which Debian's npm package would conflict with.
if ! command -v npm >/dev/null 2>&1; then
    apt-get install -y -q --no-install-recommends npm
fi
