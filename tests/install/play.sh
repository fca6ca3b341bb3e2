#!/bin/bash
# ./play.sh as a new player meets it, in a fresh copy of this checkout: it builds the game, the
# picture tool, the replay player and the data into build/game/, no tests, and starts the game
# there. Without a display the game it starts ends at once with its error 5, which shows that
# it was started.
#
#   tests/install/play.sh
#
# Exit status: 0 passed, 1 failed.
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/vorna-play-XXXXXX)

. "$source_dir/tests/desktop/verdicts.sh"
trap keep_or_clean EXIT

# The checkout as a player has it: no build folders, no repository.
copy=$work/vorna
mkdir "$copy"
(cd "$source_dir" && tar --exclude=./.git --exclude=./build --exclude='./build-*' -cf - .) |
    tar -xf - -C "$copy" || { fail "cannot copy the checkout"; exit 1; }

# A shared machine: six compiles at a time, as everything built here.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 CMAKE_BUILD_PARALLEL_LEVEL=6 \
    "$copy/play.sh" >"$work/play.out" 2>"$work/play.err" </dev/null
status=$?
game=$copy/build/game
[ "$status" = 5 ] && grep -q "^vorna: cannot open the window" "$work/play.err" &&
    pass "play.sh built the game and started it (no display here: status 5)" ||
    fail "play.sh ended with $status: $(tail -3 "$work/play.err")"
missing=
for program in vorna vorna-pic vorna-replay; do
    [ -x "$game/$program" ] || missing="$missing $program"
done
for name in vorna.pce vorna.pal save.pal Title_1.vrn Lev31_2.vrn vorna.ini vorna.scr; do
    [ -f "$game/$name" ] || missing="$missing $name"
done
[ -z "$missing" ] && pass "build/game/ holds the game, vorna-pic, vorna-replay and the data" ||
    fail "not in build/game/:$missing"
[ -e "$copy/build/tests/vorna_tests" ] && fail "play.sh built the tests"
# The replay player beside the game reads the game folder's data, as the README says.
replay=$source_dir/tests/replays/level-one.vrp
expected=$(sed -n 's/^level-one\.vrp \(score .* level [0-9]*\) picture .*/\1/p' \
    "$source_dir/tests/replays/expected.txt")
said=$(cd "$work" && "$game/vorna-replay" "$replay" 2>"$work/replay.err")
replay_status=$?
[ "$replay_status" = 0 ] && [ -n "$expected" ] && [ "$(echo "$said" | head -1)" = "$expected" ] &&
    pass "build/game/vorna-replay plays a kept replay to its end: $expected" ||
    fail "build/game/vorna-replay: status $replay_status, '$said' $(head -2 "$work/replay.err")"

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
