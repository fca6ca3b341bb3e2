#!/bin/bash
# The display going away under the game: its X server is killed in the title, in the menu and
# in a game, three times each. Every time the game must be gone within a second, with a one-line
# reason on standard error and a non-zero status, and leave the player's files whole.
#
#   tests/desktop/display_lost.sh BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: display_lost.sh BUILD_DIR}" && pwd)
root=$(mktemp -d /tmp/vorna-display-lost-XXXXXX)
here=$(cd "$(dirname "$0")" && pwd)

. "$(cd "$(dirname "$0")" && pwd)/verdicts.sh"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for name in vorna vorna.pal vorna.ini vorna.scr Title_1.vrn Menu_1.vrn Lev1_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

# What the game says when its display goes away.
lost='vorna: the connection to the display was lost'

# trial STATE NUMBER: one game on a display of its own, the display killed in STATE. Prints one
# "ok:" or "FAILED:" line.
trial() {
    local state=$1 name="$1-$2"
    local work=$root/$name game_pid= xvfb_pid= window=
    mkdir -p "$work"
    cp -r "$build/game" "$work/game"
    cd "$work/game" || return
    . "$here/session.sh"
    # A display number taken by another server at the same moment (displays come and go fast
    # here, and other tests start their own) leaves the game without a display: start afresh.
    local attempt
    for attempt in 1 2 3; do
        if start_display && start_vorna "$name"; then
            break
        fi
        end_processes "$game_pid" "$xvfb_pid"
        if [ "$attempt" -eq 3 ]; then
            echo "FAILED: $name: no window: $(grep -v '^CRITICAL: ' "$work/$name.err" | head -2)"
            return
        fi
    done
    sleep 5 # the start-up report's wait, then the title
    case $state in
        menu)
            xdotool key space
            sleep 2
            ;;
        game)
            xdotool key space
            sleep 2
            xdotool key Return
            sleep 4.5 # the level banner, then a piece falls
            ;;
    esac
    if ! kill -0 "$game_pid" 2>/dev/null; then
        echo "FAILED: $name: the game ended before its display did"
        kill "$xvfb_pid" 2>/dev/null
        return
    fi
    # Every other trial the server is killed outright, the others it is asked to end.
    if [ $(($2 % 2)) -eq 0 ]; then kill -KILL "$xvfb_pid"; else kill -TERM "$xvfb_pid"; fi
    local gone=
    for _ in $(seq 20); do
        sleep 0.05
        kill -0 "$game_pid" 2>/dev/null || { gone=1; break; }
    done
    if [ -z "$gone" ]; then
        echo "FAILED: $name: still running a second after its display went away"
        kill -KILL "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
        return
    fi
    wait "$game_pid"
    local status=$? lines
    wait "$xvfb_pid" 2>/dev/null
    # What the game said, without the recording driver's notes.
    grep -v '^CRITICAL: ' "$work/$name.err" >"$work/said"
    lines=$(wc -l <"$work/said")
    if [ "$status" -eq 0 ]; then
        echo "FAILED: $name: status 0"
    elif [ "$lines" -ne 1 ] || ! grep -q '^vorna: ' "$work/said"; then
        echo "FAILED: $name: $lines lines on standard error: $(head -3 "$work/said")"
    # The game's last words, whole, with their line end and nothing after it.
    elif ! tail -c $((${#lost} + 1)) "$work/$name.err" | cmp -s - <(printf '%s\n' "$lost"); then
        echo "FAILED: $name: ended with $(tail -c 60 "$work/$name.err" | od -c | head -4)"
    elif ! cmp -s vorna.ini "$build/game/vorna.ini" || ! cmp -s vorna.scr "$build/game/vorna.scr"; then
        echo "FAILED: $name: the player's files changed"
    else
        echo "ok: $name: gone at once with status $status: $(cat "$work/said")"
    fi
}

# The three states side by side, each three times in a row.
for state in title menu game; do
    (for number in 1 2 3; do trial "$state" "$number"; done) >"$root/$state.log" 2>&1 &
done
wait
cat "$root"/title.log "$root"/menu.log "$root"/game.log
failures=$(cat "$root"/*.log | grep -c '^FAILED')
passes=$(cat "$root"/*.log | grep -c '^ok:')
if [ "$failures" -eq 0 ] && [ "$passes" -eq 9 ]; then
    rm -rf "$root"
    echo "PASSED"
    exit 0
fi
echo "$failures trial(s) failed (kept for a look: $root)"
exit 1
