#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster on 127.0.0.1:$KJX_TEST_PGPORT (default
# 55432) owned by the "postgres" system user (the server refuses to run as
# root). Prints the environment lines the tests read. Stop it with
# scripts/stop-test-postgres.sh.
set -euo pipefail
PORT=${KJX_TEST_PGPORT:-55432}
DIR=${KJX_TEST_PGDIR:-/tmp/kjx-test-pg}
BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)

as_pg() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

if [ -f "$DIR/postmaster.pid" ]; then
    as_pg "$BIN/pg_ctl" -D "$DIR" -m immediate stop >/dev/null 2>&1 || true
fi
rm -rf "$DIR"
mkdir -p "$DIR"
if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$DIR"; fi
as_pg "$BIN/initdb" -D "$DIR" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
as_pg "$BIN/pg_ctl" -D "$DIR" -l "$DIR/server.log" -w \
    -o "-p $PORT -k $DIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
echo "export KJX_TEST_PGHOST=127.0.0.1 KJX_TEST_PGPORT=$PORT KJX_TEST_PGUSER=postgres"
