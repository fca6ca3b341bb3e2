#!/bin/bash
# Measures the world table's server under load, on loopback only: 50 clients sending the kept
# replays (tests/replays) over and over, then 50 reading the all-time table, against vorna-rank
# on SQLite, on PostgreSQL with one process and with four sharing the database (the clients
# spread over the four ports, as a load balancer would). Every send is played back by the
# server before it answers; the kept replays are few, so after the first of each a send is
# "kept already" and the store only looks the entry up. What the store costs for new entries is
# measured on its own: 50 threads keeping distinct entries, durably, and asking their rank.
#
#   bench/rank_load.sh [-s SECONDS] [BUILD_DIR]      (default: 15 s a run, build beside this)
#
# Each run is bounded by SECONDS and by 20000 requests. PostgreSQL is a scratch server of the
# run's own (tests/rank/scratch_postgres.sh). Needs g++, libcpp-httplib-dev, libsqlite3-dev,
# libpq-dev and postgresql. Prints the figures; exits non-zero when a run could not be measured
# or a request was not answered as it should be.
set -u
here=$(cd "$(dirname "$0")" && pwd)
seconds=15
if [ "${1:-}" = -s ]; then
    seconds=${2:?usage: rank_load.sh [-s SECONDS] [BUILD_DIR]}
    shift 2
fi
build=$(cd "${1:-$here/../build}" && pwd) || exit 1
game=$build/game
clients=50
most=20000

if [ "${VORNA_BENCH_INSIDE:-}" != 1 ]; then
    for tool in g++ bc psql; do
        command -v "$tool" >/dev/null || { echo "bench: $tool is not installed"; exit 1; }
    done
    [ -x "$game/vorna-rank" ] || { echo "bench: no $game/vorna-rank (build it first)"; exit 1; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-rank-bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    rank=$here/../tools/rank
    g++ -O2 -std=c++20 "$here/rank_load.cpp" $(pkg-config --cflags --libs cpp-httplib) -pthread \
        -o "$work/rank_load" || exit 1
    g++ -O2 -std=c++20 -DVORNA_RANK_POSTGRES -I"$rank" -I/usr/include/postgresql \
        "$here/rank_store_load.cpp" "$rank/store.cpp" "$rank/store_sqlite.cpp" \
        "$rank/store_postgres.cpp" -lsqlite3 -lpq -pthread -o "$work/rank_store_load" || exit 1
    echo "vorna-rank under load: $clients clients, at most $seconds s and $most requests a run;"
    echo "$(nproc) processors (shared: other work on the machine shows in the figures)"
    VORNA_BENCH_INSIDE=1 VORNA_BENCH_WORK=$work "$here/../tests/rank/scratch_postgres.sh" \
        "$0" -s "$seconds" "$build"
    exit
fi

# Inside the scratch PostgreSQL server from here on. First what one check costs: each kept
# replay played once, as the server's checking child plays it.
echo "== one check of each kept replay (vorna-replay --time)"
for replay in "$here"/../tests/replays/*.vrp; do
    printf "%-18s " "$(basename "$replay")"
    "$game/vorna-replay" --data-dir "$game" --time "$replay" 2>/dev/null | tail -1
done
work=$VORNA_BENCH_WORK
servers=()
stop_servers() {
    local pid
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    servers=()
}
trap stop_servers EXIT
status=0

start_servers() {  # start_servers COUNT STORE: their addresses in $urls
    urls=()
    local n _
    for n in $(seq "$1"); do
        "$game/vorna-rank" --listen 127.0.0.1:0 --store "$2" --data-dir "$game" \
            --sends-per-minute 1000000 >"$work/out$n" 2>"$work/err$n" &
        servers+=($!)
    done
    for n in $(seq "$1"); do
        for _ in $(seq 200); do
            grep -q "listening on" "$work/out$n" && break
            sleep 0.05
        done
        grep -q "listening on" "$work/out$n" || { cat "$work/err$n"; return 1; }
        urls+=("$(sed -n 's/^vorna-rank: listening on //p' "$work/out$n")")
    done
}

server_ticks() {  # the processor time of the servers and their checks so far, in ticks
    local pid total=0 fields
    for pid in "${servers[@]}"; do
        # utime stime cutime cstime: the checks are children the server has waited for.
        read -r -a fields < <(sed 's/^.*) //' "/proc/$pid/stat")
        total=$((total + fields[11] + fields[12] + fields[13] + fields[14]))
    done
    echo $total
}

phase() {  # phase send|read: the figures, and the servers' processor time per request
    local before after
    before=$(server_ticks)
    "$work/rank_load" "$1" "$clients" "$seconds" "$2" "$here/../tests/replays" "${urls[@]}" \
        >"$work/phase" || status=1
    after=$(server_ticks)
    local requests
    requests=$(sed -n 's/^[a-z ]*: \([0-9]*\) in .*/\1/p' "$work/phase")
    printf "%s; server processor %.2f ms a request\n" "$(cat "$work/phase")" \
        "$(echo "($after - $before) * 1000 / $(getconf CLK_TCK) / ${requests:-1}" | bc -l)"
}

measure() {  # measure TITLE COUNT STORE
    echo "== $1"
    start_servers "$2" "$3" || { echo "bench: the servers did not start"; status=1; return; }
    phase send "$most"
    phase read $((most * 10))
    stop_servers
}

measure "SQLite, 1 process" 1 "sqlite:$work/table.db"
measure "PostgreSQL, 1 process" 1 "$VORNA_TEST_POSTGRES"
psql -q "$VORNA_TEST_POSTGRES" -c "DROP TABLE games" || status=1
measure "PostgreSQL, 4 processes" 4 "$VORNA_TEST_POSTGRES"

echo "== the store alone: new entries, $clients threads"
rm -f "$work/store.db"
printf "SQLite:     "
"$work/rank_store_load" "$clients" "$seconds" "$most" "sqlite:$work/store.db" || status=1
printf "PostgreSQL: "
"$work/rank_store_load" "$clients" "$seconds" "$most" "$VORNA_TEST_POSTGRES" || status=1
exit $status
