#!/usr/bin/env bash
set -uo pipefail
DIR=${KJX_TEST_PGDIR:-/tmp/kjx-test-pg}
BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
if [ -f "$DIR/postmaster.pid" ]; then
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$BIN/pg_ctl" -D "$DIR" -m fast stop >/dev/null 2>&1
    else
        "$BIN/pg_ctl" -D "$DIR" -m fast stop >/dev/null 2>&1
    fi
fi
