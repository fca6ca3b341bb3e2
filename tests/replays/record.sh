#!/usr/bin/env bash
# Records one of the kept games: the real game in a window on a virtual display of its own,
# played by keys typed through the X server. The replay it kept (last.vrp) is copied to
# tests/replays/NAME.vrp. Run from the checkout with a built game:
#   tests/replays/record.sh BUILD_DIR NAME START_LEVEL START_LINES PIECES SEED [pause] [bot]
# PIECES pieces are moved, turned and dropped by a plan drawn from SEED, or with "bot" where
# bot.py, looking at a screenshot, likes each one best; "pause" pauses once and swaps once early
# on. The game ends by itself (game over) or by q after the last piece. The bot thinks
# VORNA_BOT_THINK seconds before each piece (none unless told).
set -u
build=$(cd "${1:?usage: record.sh BUILD_DIR NAME LEVEL LINES PIECES SEED [pause]}" && pwd)
name=$2 level=$3 lines=$4 pieces=$5 seed=$6 extra=${7:-} player=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/vorna-record-XXXXXX)
xvfb_pid=
game_pid=
finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
. "$here/../desktop/session.sh"
start_display || { echo "Xvfb did not start"; exit 1; }
cp -r "$build/game" "$work/game"
cd "$work/game" || exit 1
rm -f ./*.vrp
printf '[VORNA]\r\n %-13s%-13s-1            -1 \r\n' "$level" "$lines" > vorna.ini
start_vorna "$name" || { echo "no window"; exit 1; }
key() { xdotool key --window "$window" --delay 60 "$@"; }
for _ in $(seq 200); do grep -qx InitVGA "$work/$name.out" && break; sleep 0.05; done
sleep 2; key x; sleep 1.5; key Return; sleep 3
RANDOM=$seed
for piece in $(seq "$pieces"); do
    kill -0 "$game_pid" 2>/dev/null || break
    [ -e last.vrp ] && break
    if [ "$player" = bot ]; then
        if [ "$extra" = pause ] && [ "$piece" = 3 ]; then
            key p; sleep 2.5; key x; sleep 0.2; key s; sleep 0.2
        fi
        # A player who looks before moving: VORNA_BOT_THINK seconds a piece.
        sleep "${VORNA_BOT_THINK:-0}"
        import -window "$window" "ppm:$work/shot.ppm" 2>/dev/null
        [ -n "${VORNA_BOT_SHOTS:-}" ] && cp "$work/shot.ppm" "$VORNA_BOT_SHOTS/shot$piece.ppm"
        keys=$(python3 "$here/bot.py" "$work/shot.ppm" vorna.pce)
        # shellcheck disable=SC2086
        key ${keys:-Down}
        sleep 0.4
        continue
    fi
    moves=()
    turns=$((RANDOM % 4)); shift=$((RANDOM % 11 - 5))
    for _ in $(seq $turns); do moves+=(Up); done
    while [ "$shift" -lt 0 ]; do moves+=(Left); shift=$((shift + 1)); done
    while [ "$shift" -gt 0 ]; do moves+=(Right); shift=$((shift - 1)); done
    if [ "$extra" = pause ] && [ "$piece" = 3 ]; then moves+=(s p); fi
    [ ${#moves[@]} -gt 0 ] && key "${moves[@]}"
    if [ "$extra" = pause ] && [ "$piece" = 3 ]; then sleep 2.5; key x; fi
    sleep 0.$((RANDOM % 5 + 2))
    key Down
    sleep 0.5
done
[ -e last.vrp ] || key q
# The replay is kept once the table is saved: Return ends the game-over box and the name entry.
for _ in $(seq 100); do [ -e last.vrp ] && break; key Return; sleep 0.2; done
[ -e last.vrp ] || { echo "$name: no last.vrp"; exit 1; }
sleep 0.5
cp last.vrp "$here/$name.vrp"
echo "$name: $(stat -c %s last.vrp) bytes"
