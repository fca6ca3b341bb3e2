#!/bin/bash
# Measures the desktop game on a virtual X display: how long a fade takes, the CPU it uses over
# 20 s in the menu and in a game, and how long a key press takes to reach the screen.
#
#   bench/run.sh [BUILD_DIR]      (default: build-sdl beside this folder)
#
# Needs Xvfb, xdotool, g++ with libx11-dev and libxtst-dev. Prints the figures; exits non-zero
# only when the game could not be measured.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-sdl}
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/vorna-bench-XXXXXX)
xvfb_pid=
game_pid=

finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

g++ -O2 -std=c++20 "$here/xwatch.cpp" -lX11 -lXtst -o "$work/xwatch" || exit 1

. "$here/../tests/desktop/session.sh"
start_display || { echo "Xvfb did not start"; exit 1; }

cp -r "$build/game" "$work/game"
cd "$work/game" || exit 1
start_vorna bench || { echo "no window"; cat "$work/bench.err"; exit 1; }

# The scheduler's own count of nanoseconds on a processor, over all threads. (The tick counts
# of /proc/PID/stat are sampled 100 times a second and over-count a process that wakes a
# thousand times a second on timers.)
run_ns() { cat /proc/"$game_pid"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n }'; }
cpu_share() {  # CPU share of one core over the given seconds, in per cent
    local a b
    a=$(run_ns)
    sleep "$1"
    b=$(run_ns)
    awk -v a="$a" -v b="$b" -v s="$1" 'BEGIN { printf "%.2f", (b - a) / 1e9 / s * 100 }'
}

echo "== Fades: the title fades in and, after 5 s, out (64 refreshes each; the last change comes"
echo "   at step 63, so first to last change is 62 refreshes = $(awk 'BEGIN{printf "%.3f", 62/70.086}') s)"
"$work/xwatch" fades "$window" 0.9 13
echo "== Menu: CPU over 20 s"
sleep 1
echo "menu CPU: $(cpu_share 20) % of one core"
xdotool key Return
sleep 4.5  # the level banner
echo "== Game: CPU over 20 s (a piece falling row by row)"
echo "game CPU: $(cpu_share 20) % of one core"
echo "== Game: key press to changed picture"
"$work/xwatch" latency "$window" 40
echo "== SIGTERM ends the game at once with status 0"
start=$(date +%s.%N)
kill -TERM "$game_pid"
wait "$game_pid"
status=$?
game_pid=
echo "exit status $status after $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN{printf "%.0f", (e-s)*1000}') ms"
