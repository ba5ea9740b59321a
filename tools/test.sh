#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine: installs the packages (tools/install-deps.sh,
# which asks sudo for them when not root), builds, starts a private PostgreSQL server so the
# database suites run on SQLite and on PostgreSQL, runs CTest. As root or as a normal user.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ "${SKIP_INSTALL:-0}" != 1 ]; then
    bash tools/install-deps.sh
fi
# What a machine can see before anything is built: the format and the direction of includes.
bash tools/format.sh --check
python3 tools/check-layers.py

build=${BUILD_DIR:-build}
BUILD_DIR="$build" bash tools/build.sh

pgdir=$(mktemp -d /tmp/quillon-pg.XXXXXX)
chmod 755 "$pgdir" # the server runs as the postgres user and must reach its folder
trap 'bash "$top/tools/pg-test-server.sh" stop "$pgdir/data"; rm -rf "$pgdir"' EXIT
pgenv=$(bash tools/pg-test-server.sh start "$pgdir/data")
eval "$pgenv"
echo "PostgreSQL test server on ${QUILLON_TEST_PG_HOST}:${QUILLON_TEST_PG_PORT}"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
