#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need (needs root).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (apt-get installs packages)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build git ca-certificates python3 clang-format \
    qt6-base-dev qt6-base-dev-tools libgl-dev \
    libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc \
    unixodbc tdsodbc \
    postgresql postgresql-client \
    libbenchmark-dev \
    libxlsxwriter-dev pkg-config python3-openpyxl \
    fonts-noto-core fonts-dejavu-core fontconfig \
    poppler-utils xvfb xauth
