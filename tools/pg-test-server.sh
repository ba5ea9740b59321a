#!/usr/bin/env bash
# Starts a private PostgreSQL server for the tests on 127.0.0.1 and prints the environment the
# tests read (QUILLON_TEST_PG_*). Usage: eval "$(tools/pg-test-server.sh start DIR)";
# tools/pg-test-server.sh stop DIR
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?data folder}
# The port: QUILLON_TEST_PG_PORT when set, else the first free one from 55432 on (another
# server of the machine's, or another run's, may hold the first).
port=${QUILLON_TEST_PG_PORT:-}
if [ -z "$port" ]; then
    port=55432
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
fi
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
run() {
    if [ "$(id -u)" -eq 0 ]; then
        su postgres -s /bin/sh -c "$*"
    else
        sh -c "$*"
    fi
}
case "$cmd" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
    if [ ! -f "$dir/PG_VERSION" ]; then
        run "'$bin/initdb' -D '$dir' -A trust -U postgres -E UTF8 --locale=C.UTF-8" >"$dir.initdb.log" 2>&1 \
            || { cat "$dir.initdb.log" >&2; exit 1; }
        # Every login trusts the loopback, except the members of this role: tests that check a
        # real password login (a Persian password, say) create their role inside it.
        run "printf '%s\\n' 'host all +quillon_password_login 127.0.0.1/32 scram-sha-256' | cat - '$dir/pg_hba.conf' > '$dir/pg_hba.new' && mv '$dir/pg_hba.new' '$dir/pg_hba.conf'"
    fi
    run "'$bin/pg_ctl' -D '$dir' -l '$dir/server.log' -w -o \"-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off\" start" >&2 \
        || { echo "the test server did not start; its log:" >&2; cat "$dir/server.log" >&2; exit 1; }
    echo "export QUILLON_TEST_PG_HOST=127.0.0.1 QUILLON_TEST_PG_PORT=$port QUILLON_TEST_PG_USER=postgres"
    ;;
stop)
    run "'$bin/pg_ctl' -D '$dir' -m fast -w stop" >&2 || true
    ;;
esac
