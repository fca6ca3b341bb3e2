#!/usr/bin/env bash
# The kept replays watched in the real window (vorna --replay FILE) on a virtual display of its
# own: one played to its end at the speed it was played, one ended by a key, and a damaged one
# refused before any window opens.
#   tests/replays/window.sh BUILD_DIR
set -u
build=$(cd "${1:?usage: window.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/vorna-replay-window-XXXXXX)
xvfb_pid=
game_pid=
. "$here/../desktop/verdicts.sh"
finish() {
    end_processes "$game_pid" "$xvfb_pid"
    keep_or_clean
}
trap finish EXIT
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
. "$here/../desktop/session.sh"
start_display || skip "Xvfb did not start"
export XDG_DATA_HOME=$work/home
cd "$build/game" || exit 1

# watch NAME FILE: starts the replay in a window; sets game_pid and window.
watch() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$1.raw" ./vorna --replay "$2" \
        >"$work/$1.out" 2>"$work/$1.err" &
    game_pid=$!
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Vorna$' 2>/dev/null | tail -1)
        [ -n "$window" ] && break
        sleep 0.2
    done
}
# wait_end SECONDS: waits for the game to end; sets status (or "timeout").
wait_end() {
    status=timeout
    for _ in $(seq $(($1 * 10))); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            game_pid=
            return
        fi
        sleep 0.1
    done
}

# To its end: the figures it was recorded with, and no sooner than the game took.
start=$(date +%s%N)
watch whole "$here/quit-early.vrp"
[ -n "$window" ] || fail "whole: no window"
sleep 9
import -window "$window" "$work/whole.png" 2>/dev/null
wait_end 120
spent=$((($(date +%s%N) - start) / 1000000))
expected=$(grep '^quit-early.vrp ' "$here/expected.txt" | sed 's/^[^ ]* //; s/ picture.*//')
if [ "$status" = 0 ] && [ "$(tail -1 "$work/whole.out")" = "$expected" ]; then
    pass "whole: ended as recorded ($expected)"
else
    fail "whole: status $status, said '$(tail -1 "$work/whole.out")'"
    cat "$work/whole.err"
fi
# The game took 18.5 s from its first clock reading; the window cannot show it faster.
if [ "$spent" -ge 18500 ]; then
    pass "whole: at the speed it was played ($spent ms)"
else
    fail "whole: over in $spent ms, faster than the game was played"
fi
# Its picture: the playfield of level 1, not a black window.
colours=$(convert "$work/whole.png" -format %k info: 2>/dev/null || echo 0)
[ "${colours:-0}" -gt 16 ] && pass "whole: the playfield shows ($colours colours)" ||
    fail "whole: the window shows $colours colours"

# Any key ends it, with the figures as they stood.
watch stopped "$here/long-game.vrp"
[ -n "$window" ] || fail "stopped: no window"
sleep 8
xdotool key --window "$window" x
wait_end 10
if [ "$status" = 0 ] && grep -Eq '^score [0-9]+ rows [0-9]+ level [0-9]+$' "$work/stopped.out"; then
    pass "stopped: a key ended it ($(tail -1 "$work/stopped.out"))"
else
    fail "stopped: status $status, said '$(tail -1 "$work/stopped.out" 2>/dev/null)'"
fi

# A damaged replay: refused, no window, nothing in the player's folder.
head -c 100 "$here/level-one.vrp" > "$work/cut.vrp"
./vorna --replay "$work/cut.vrp" >"$work/cut.out" 2>"$work/cut.err"
status=$?
if [ "$status" = 3 ] && grep -q 'refused: cut short' "$work/cut.err" && [ ! -e "$work/home" ]; then
    pass "cut: refused ($(cat "$work/cut.err"))"
else
    fail "cut: status $status, said '$(cat "$work/cut.err")'"
fi
[ "$failures" -eq 0 ]
