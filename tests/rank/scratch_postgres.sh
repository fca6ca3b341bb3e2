#!/bin/bash
# A PostgreSQL server of the run's own: a cluster made in a fresh folder, listening on a unix
# socket in that folder alone (no TCP port), for one command. The machine's own clusters and
# service are never touched.
#
#   scratch_postgres.sh COMMAND [ARGUMENT...]
#
# COMMAND runs with VORNA_TEST_POSTGRES set to the database's libpq address and
# VORNA_TEST_POSTGRES_RESTART to a command that kills the server as a crash would
# (pg_ctl stop -m immediate) and starts it again on the same folder. The cluster is stopped and
# its folder removed when the command ends, fails or this script is interrupted; the script's
# status is the command's (77 when PostgreSQL's server programs are not installed, 125 when no
# server could be started).
#
#   scratch_postgres.sh restart FOLDER     (what VORNA_TEST_POSTGRES_RESTART runs)
#
# PostgreSQL refuses to run as root: run as root (as the CI does), the server runs as nobody,
# the folder handed to it.
set -u
# Debian's server programs, of the newest version installed.
bin=${VORNA_POSTGRES_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

as_owner() {  # as_owner COMMAND...: runs a server tool as the user that owns the cluster
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
    else
        "$@"
    fi
}

start_server() {  # start_server FOLDER
    # A short wait for the start: a server that does not come up in a minute will not.
    as_owner "$bin/pg_ctl" start -w -t 60 -D "$1/data" -l "$1/server.log" \
        -o "-c listen_addresses='' -c unix_socket_directories='$1' -c max_connections=300" \
        >/dev/null
}

if [ "${1:-}" = restart ]; then
    folder=${2:?usage: scratch_postgres.sh restart FOLDER}
    as_owner "$bin/pg_ctl" stop -m immediate -D "$folder/data" >/dev/null || exit 1
    start_server "$folder"
    exit
fi
[ $# -gt 0 ] || { echo "usage: scratch_postgres.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
for tool in initdb pg_ctl; do
    [ -x "$bin/$tool" ] || { echo "scratch_postgres: no $bin/$tool (package postgresql)" >&2; exit 77; }
done

folder=$(mktemp -d "${TMPDIR:-/tmp}/vorna-pg-XXXXXX") || exit 125
# The socket's path must fit a unix socket's address (107 bytes).
if [ ${#folder} -gt 80 ]; then
    rm -rf "$folder"
    folder=$(mktemp -d /tmp/vorna-pg-XXXXXX) || exit 125
fi
child=
started=
finish() {
    if [ -n "$child" ]; then
        kill -TERM "$child" 2>/dev/null
        wait "$child" 2>/dev/null
    fi
    if [ -n "$started" ]; then
        as_owner "$bin/pg_ctl" stop -m immediate -D "$folder/data" >/dev/null 2>&1
    fi
    rm -rf "$folder"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

[ "$(id -u)" = 0 ] && chown nobody:nogroup "$folder"
chmod 700 "$folder"
if ! as_owner "$bin/initdb" -D "$folder/data" -U vorna -A trust -E UTF8 --locale=C --no-sync \
    >"$folder/initdb.log" 2>&1; then
    echo "scratch_postgres: initdb failed:" >&2
    cat "$folder/initdb.log" >&2
    exit 125
fi
started=1
if ! start_server "$folder"; then
    echo "scratch_postgres: the server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 125
fi
if ! as_owner "$bin/createdb" -h "$folder" -U vorna vorna; then
    echo "scratch_postgres: createdb failed" >&2
    exit 125
fi

export VORNA_TEST_POSTGRES="host=$folder dbname=vorna user=vorna"
export VORNA_TEST_POSTGRES_RESTART="'$self' restart '$folder'"
# The command runs beside this script, so that a signal to it ends the command and the server
# at once rather than after the command.
"$@" &
child=$!
wait "$child"
status=$?
child=
exit $status
