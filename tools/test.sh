#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine, as root or as a normal user: installs the
# packages (tools/install-deps.sh, which asks sudo for them when not root), checks the format,
# the includes and the windows' globals and names (tools/check-windows.py), configures the
# build and checks that every library and include folder it uses comes from a package
# install-deps.sh installs (tools/check-deps.py), builds, starts a private PostgreSQL server so
# the database suites run on SQLite and on PostgreSQL, and runs, in this order:
#   1. every test (CTest), the stress suite (label "stress") apart;
#   2. the stress suite: four stations racing, a recording station killed 50 times;
#   then every statement steps 1 and 2 ran, as SQL Server would receive it, and the SQL Server
#   schema parsed with a T-SQL grammar (tools/tsqlcheck; tests/README.md);
#   3. every test again, stress suite included, in a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer (${ASAN_BUILD_DIR:-build-asan}); any finding fails;
#   4. the libFuzzer targets, ${FUZZ_SECONDS:-60} s each (tools/fuzz.sh).
# SKIP_INSTALL=1 skips the packages; SKIP_SANITIZERS=1 and SKIP_FUZZ=1 skip steps 3 and 4;
# JOBS sets how many builds and tests run at once (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ "${SKIP_INSTALL:-0}" != 1 ]; then
    bash tools/install-deps.sh
fi

started=$SECONDS
step() { echo "== $1 (at ${SECONDS}s)"; }
took() { echo "== $1 took $((SECONDS - $2))s"; }

# What a machine can see before anything is built: the format, the direction of includes, and
# windows that are handed what they use and name what they hold.
bash tools/format.sh --check
python3 tools/check-layers.py
python3 tools/check-windows.py

build=${BUILD_DIR:-build}
# What the configured build links and includes must come from packages install-deps.sh
# installs: a machine that has a package by chance would hide the gap from everyone else.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
python3 tools/check-deps.py "$build"

t=$SECONDS; step "build"
BUILD_DIR="$build" bash tools/build.sh
took "build" $t

# Every statement of the tests is recorded here, translated for SQL Server.
statements=$(cd "$build" && pwd)/sqlserver-statements
rm -rf "$statements"
mkdir -p "$statements"
export QUILLON_SQLSERVER_STATEMENTS=$statements

pgdir=$(mktemp -d /tmp/quillon-pg.XXXXXX)
chmod 755 "$pgdir" # the server runs as the postgres user and must reach its folder
trap 'bash "$top/tools/pg-test-server.sh" stop "$pgdir/data"; rm -rf "$pgdir"' EXIT
pgenv=$(bash tools/pg-test-server.sh start "$pgdir/data")
eval "$pgenv"
echo "PostgreSQL test server on ${QUILLON_TEST_PG_HOST}:${QUILLON_TEST_PG_PORT}"

jobs=${JOBS:-$(nproc)}
t=$SECONDS; step "tests"
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 900 -LE stress)
took "tests" $t

t=$SECONDS; step "stress suite"
(cd "$build" && ctest --output-on-failure --timeout 1800 -L stress)
took "stress suite" $t

t=$SECONDS; step "SQL Server statements"
node tools/tsqlcheck/check.js --schema schema/sqlserver.sql "$statements"
unset QUILLON_SQLSERVER_STATEMENTS
took "SQL Server statements" $t

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
    asan=${ASAN_BUILD_DIR:-build-asan}
    t=$SECONDS; step "sanitizer build"
    # -O1 and line tables only: quicker to build on CI's two cores, and findings still name
    # the file and line.
    cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
        -DQUILLON_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
    cmake --build "$asan" --parallel "$jobs"
    took "sanitizer build" $t
    t=$SECONDS; step "tests with sanitizers"
    (
        cd "$asan"
        # A finding ends the test program with a failure; leaks count as findings.
        export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
        export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
        export LSAN_OPTIONS=suppressions=$top/tools/sanitizer/lsan.supp:print_suppressions=0
        ctest --output-on-failure --parallel "$jobs" --timeout 1800
    )
    took "tests with sanitizers" $t
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    t=$SECONDS; step "fuzzing"
    bash tools/fuzz.sh
    took "fuzzing" $t
fi
echo "== everything passed in $((SECONDS - started))s"
