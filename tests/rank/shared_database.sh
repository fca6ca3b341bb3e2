#!/bin/bash
# Two vorna-rank processes on one PostgreSQL database (run inside scratch_postgres.sh): the same
# game sent to both at once is one entry, a game sent to either is in both tables; and
# vorna-replay --send says each way a send ends, with its status.
#
#   shared_database.sh GAME_FOLDER      (the built game folder: vorna-rank, vorna-replay, data)
set -u
game=${1:?usage: shared_database.sh GAME_FOLDER}
replays=$(cd "$(dirname "$0")/../replays" && pwd)
: "${VORNA_TEST_POSTGRES:?run inside scratch_postgres.sh}"
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-shared-XXXXXX")
servers=()
finish() {
    local pid
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

start_server() {  # start_server N [HOST:PORT]: its address in $work/urlN
    "$game/vorna-rank" --listen "${2:-127.0.0.1:0}" --store "$VORNA_TEST_POSTGRES" \
        --data-dir "$game" >"$work/out$1" 2>"$work/err$1" &
    servers+=($!)
    local _
    for _ in $(seq 200); do
        if grep -q "listening on" "$work/out$1"; then
            sed -n 's/^vorna-rank: listening on //p' "$work/out$1" >"$work/url$1"
            return 0
        fi
        kill -0 "${servers[-1]}" 2>/dev/null || break
        sleep 0.05
    done
    echo "vorna-rank $1 did not start:"
    cat "$work/err$1"
    exit 1
}
start_server 1
start_server 2
one=$(cat "$work/url1")
two=$(cat "$work/url2")

send() {  # send URL FILE NAME: the answer in $work/said, the status in $status
    "$game/vorna-replay" --send "$1" "$2" --name "$3" >"$work/said" 2>&1
    status=$?
}
ids_of() {  # ids_of URL [QUERY]: the ids of the all-time table, one a line
    curl -sf "$1/api/table?period=all" | grep -o '"id":"[0-9a-f]*"' | cut -d'"' -f4
}

# The same game to both at once: one of them keeps it, the other finds it kept.
"$game/vorna-replay" --send "$one" "$replays/level-one.vrp" --name ANNA >"$work/a" 2>&1 &
first=$!
"$game/vorna-replay" --send "$two" "$replays/level-one.vrp" --name BORIS >"$work/b" 2>&1 &
second=$!
wait "$first" || fail "the send to the first server ended $?: $(cat "$work/a")"
wait "$second" || fail "the send to the second server ended $?: $(cat "$work/b")"
said=$(cat "$work/a" "$work/b")
[ "$(grep -c ': kept as row 1 of the world table: score 240 rows 21 level 3$' <<<"$said")" = 1 ] ||
    fail "not one 'kept' of the game sent twice: $said"
[ "$(grep -c ': already kept, as row 1 of the world table: score 240 rows 21 level 3$' \
    <<<"$said")" = 1 ] || fail "not one 'already kept' of the game sent twice: $said"

# A game to each: both tables show both games, best first, one entry for the game sent twice.
send "$one" "$replays/long-game.vrp" CLARA
[ $status = 0 ] && grep -q "kept as row 1 of the world table: score 450 rows 43 level 5" \
    "$work/said" || fail "long-game to the first server: $status $(cat "$work/said")"
send "$two" "$replays/level-nine.vrp" DANA
[ $status = 0 ] && grep -q "kept as row 3 of the world table: score 110 rows 11 level 10" \
    "$work/said" || fail "level-nine to the second server: $status $(cat "$work/said")"
for url in "$one" "$two"; do
    table=$(curl -sf "$url/api/table?period=all")
    scores=$(grep -o '"score":[0-9]*' <<<"$table" | cut -d: -f2 | tr '\n' ' ')
    [ "$scores" = "450 240 110 " ] || fail "$url's table has the scores $scores: $table"
done
[ "$(ids_of "$one")" = "$(ids_of "$two")" ] || fail "the two servers' tables differ"
# A game kept by one server is fetched from the other.
id=$(ids_of "$one" | sed -n 2p)
curl -sf "$two/api/games/$id" -o "$work/fetched" || fail "the second server has no replay $id"
cmp -s "$work/fetched" "$replays/level-one.vrp" || fail "the replay fetched is not the one sent"

# Each way a send ends, and its status.
printf 'no replay at all' >"$work/garbage.vrp"
mkfifo "$work/fifo.vrp"
# One byte past the longest replay (a sparse file: nothing of it is on the disk).
truncate -s $((4 * 1024 * 1024 + 1)) "$work/huge.vrp"
while read -r expected name file url words; do
    url=${url/HTTPS/${one/http:/https:}}
    send "${url/ONE/$one}" "${file/WORK/$work}" "$name"
    [ "$status" = "$expected" ] || fail "send of $file to $url ended $status, not $expected"
    grep -qF -- "$words" "$work/said" || fail "send of $file to $url said: $(cat "$work/said")"
done <<EOF
0 EVA $replays/level-one.vrp ONE already kept, as row 2
0 EVA $replays/level-one.vrp ONE/ already kept, as row 2
3 EVA WORK/garbage.vrp ONE refused: not a Vorna replay
5 EVA WORK/nothing.vrp ONE cannot be read, nothing was sent
5 EVA WORK/fifo.vrp ONE cannot be read, nothing was sent
5 EVA WORK ONE cannot be read, nothing was sent
5 EVA WORK/huge.vrp ONE is longer than any replay, nothing was sent
0 HANS $replays/quit-early.vrp ONE kept as row 4 of the world table: score 0 rows 0 level 1
2 EVA $replays/level-one.vrp ftp://127.0.0.1/ starts with http:// or https://
2 EVA $replays/level-one.vrp http://:80/ names no host
2 EVA $replays/level-one.vrp http://127.0.0.1:/ the address's port is empty
2 EVA $replays/level-one.vrp http://[::1 the address's host is cut short
2 EVA $replays/level-one.vrp http://[::1]x/ followed by something that is no port
2 EVA $replays/level-one.vrp http://127.0.0.1:99999 no number from 1 to 65535
2 EVA $replays/level-one.vrp ONE?x=1 has no blanks
4 EVA $replays/level-one.vrp ONE/no/table the world table did not keep it
4 EVA $replays/level-one.vrp HTTPS no world table answers
EOF
# A table on the IPv6 loopback, where the machine has one: its address in brackets.
if [ -n "$(ip -6 addr show lo 2>/dev/null | grep 'inet6 ::1/')" ]; then
    start_server 3 "[::1]:0"
    port=$(sed 's/.*://' "$work/url3")
    send "http://[::1]:$port/" "$replays/rubble-topout.vrp" GRETA
    [ $status = 0 ] && grep -qE "kept as row [45] of the world table: score 0 rows 0 level 2$" \
        "$work/said" || fail "a send to [::1]:$port: $status $(cat "$work/said")"
    send "http://[::1]:/" "$replays/rubble-topout.vrp" GRETA
    [ $status = 2 ] && grep -q "the address's port is empty" "$work/said" ||
        fail "an empty port: $status $(cat "$work/said")"
else
    echo "no IPv6 loopback here: the bracketed address is not tried"
fi
# An empty name is no name: the table says why.
send "$one" "$replays/quit-early.vrp" ""
[ $status = 3 ] && grep -q "refused: the name" "$work/said" ||
    fail "an empty name: $status $(cat "$work/said")"
# No server at all: the second one ended, its port closed.
kill "${servers[1]}"
wait "${servers[1]}" 2>/dev/null
unset 'servers[1]'
send "$two" "$replays/rubble-bot.vrp" FRIDA
[ $status = 4 ] && grep -q "no world table answers at $two (Connection), nothing was kept" \
    "$work/said" || fail "no server: $status $(cat "$work/said")"
"$game/vorna-replay" --send "$one" "$replays/level-one.vrp" >/dev/null 2>&1
status=$?
[ $status = 2 ] || fail "--send with no --name ended $status"

[ $failures = 0 ] && echo "shared database: every check passed"
exit $((failures > 0))
