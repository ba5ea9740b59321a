#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine: installs the packages (root), builds, starts a
# private PostgreSQL server so the database suites run on SQLite and on PostgreSQL, runs CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SKIP_INSTALL:-0}" != 1 ]; then
    bash tools/install-deps.sh
fi
BUILD_DIR=${BUILD_DIR:-build} bash tools/build.sh
pgdir=$(mktemp -d /tmp/quillon-pg.XXXXXX)
trap 'bash tools/pg-test-server.sh stop "$pgdir/data"; rm -rf "$pgdir"' EXIT
eval "$(bash tools/pg-test-server.sh start "$pgdir/data")"
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
