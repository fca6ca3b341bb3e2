#!/bin/bash
# Measures a waiting game in its menu, the Linux program beside the Windows one under Wine, in
# one run on one virtual X display under a window manager (openbox): for every build given, the
# processor share of one core of the game, of the Wine server (the Windows program's, a server
# of its own) and of the X server, and the game's wake-ups a second (all its threads) and the
# Wine server's. The builds take turns, run after run, so a machine that gets busier midway
# weighs on all of them alike.
#
#   bench/wine_rest.sh [-n RUNS] [-s SECONDS] [-p X,Y] BUILD...
#
# A BUILD is a native build folder (its game/vorna is run) or a Windows game folder (one with
# vorna.exe, as windows.sh makes in build-windows/Vorna); a column is named after the folder,
# or after its parent for a Windows one. Both are played the same way: the start-up report's
# wait and the title, a key, three seconds for the fade and the menu to settle, then SECONDS
# (8 unless told, as bench/run.sh measures the menu) in the menu, the pointer where the display
# put it (over the window) or moved to X,Y before each game starts (-p). The Windows side is the Windows test's own measure
# (tests/windows/rest_cost.sh). Every figure is the median of the RUNS (3 unless told) with the
# lowest and highest beside it. About 25 s per build and run. Needs Xvfb, openbox, xdotool,
# xprop, wine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
runs=3
seconds=8
pointer=
while [ $# -gt 0 ]; do
    case $1 in
    -n) runs=${2:?-n RUNS}; shift 2 ;;
    -s) seconds=${2:?-s SECONDS}; shift 2 ;;
    -p) pointer=${2:?-p X,Y}; shift 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: wine_rest.sh [-n RUNS] [-s SECONDS] [-p X,Y] BUILD..." >&2; exit 2; }
builds=()
for dir in "$@"; do
    builds+=("$(cd "$dir" && pwd)") || exit 1
done
for tool in Xvfb openbox xdotool xprop wine wineserver; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed"; exit 1; }
done
work=$(mktemp -d /tmp/vorna-wine-rest-XXXXXX)
xvfb_pid=
wm_pid=
game_pid=
own_prefix=

. "$here/../tests/windows/wine_session.sh"
. "$here/../tests/windows/rest_cost.sh"
# (after wine_session.sh: its start_display is the one that tries again)
. "$here/../tests/desktop/session.sh"

finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    stop_wine
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# measure_linux_rest SECONDS: the native game from the current folder, played as
# measure_menu_rest plays the Windows one; prints "GAME_CPU% - WAKEUPS/s - X_CPU%".
measure_linux_rest() {
    local a b e f x y status=0
    start_vorna linux || return 1
    for _ in $(seq 300); do
        grep -q "^InitVGA" "$work/linux.out" 2>/dev/null && break
        sleep 0.05
    done
    sleep 6
    xdotool key space
    sleep 3
    a=$(rest_ns "$game_pid")
    e=$(rest_wakeups "$game_pid")
    x=$(rest_ns "$xvfb_pid")
    sleep "$1"
    b=$(rest_ns "$game_pid")
    f=$(rest_wakeups "$game_pid")
    y=$(rest_ns "$xvfb_pid")
    awk -v a="$a" -v b="$b" -v e="$e" -v f="$f" -v x="$x" -v y="$y" -v s="$1" 'BEGIN {
        printf "%.2f - %.0f - %.2f\n", (b - a) / 1e7 / s, (f - e) / s, (y - x) / 1e7 / s }' ||
        status=1
    kill -TERM "$game_pid"
    wait "$game_pid" 2>/dev/null
    game_pid=
    return "$status"
}

. "$here/figures.sh"
rows=("menu: CPU % game" "menu: CPU % Wine server" "menu: CPU % X server"
      "menu: wake-ups/s game" "menu: wake-ups/s Wine server")

start_display 1280x1024 || { echo "Xvfb did not start"; exit 1; }
start_openbox || { echo "openbox did not start"; exit 1; }
start_wine || { echo "no Wine prefix"; exit 1; }

failed=0
for run in $(seq "$runs"); do
    for build in "${builds[@]}"; do
        rm -rf "$work/game"
        if [ -f "$build/vorna.exe" ]; then
            column="windows:$(basename "$(dirname "$build")")"
            cp -r "$build" "$work/game"
            measure=measure_menu_rest
        else
            column="linux:$(basename "$build")"
            cp -r "$build/game" "$work/game"
            rm -f "$work/game/desktop.ini"
            measure=measure_linux_rest
        fi
        [[ " ${columns[*]} " == *" $column "* ]] || columns+=("$column")
        echo "measuring $column, run $run of $runs ..." >&2
        cd "$work/game" || exit 1
        [ -z "$pointer" ] || xdotool mousemove "${pointer%,*}" "${pointer#*,}"
        if line=$("$measure" "$seconds"); then
            read -r cpu server wake server_wake x_cpu <<<"$line"
            note "$column" "menu: CPU % game" "$cpu"
            note "$column" "menu: CPU % Wine server" "$server"
            note "$column" "menu: CPU % X server" "$x_cpu"
            note "$column" "menu: wake-ups/s game" "$wake"
            note "$column" "menu: wake-ups/s Wine server" "$server_wake"
        else
            echo "$column: could not be measured"
            failed=1
        fi
        cd "$work" || exit 1
    done
done

print_figures "median of $runs runs of $seconds s (lowest-highest)" 30 24
exit "$failed"
