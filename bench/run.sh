#!/bin/bash
# Measures the desktop game on virtual X displays under a window manager (openbox), side by
# side for every build folder given: the processor share of one core of the game and of the X
# server in the menu, a game, the pause, the title's fades and the screen saver; the fades'
# pictures and length; pictures a second in the saver; wake-ups (the times the game went to
# sleep by itself) and preemptions a second; resident memory and
# threads; the time from a key to the changed picture; how fast SIGTERM ends the game. Once in
# a 960 x 720 window on a 1280 x 1024 display and once in full screen on a 3840 x 2160 one.
#
#   bench/run.sh [-n RUNS] [BUILD_DIR...]      (default: 3 runs of build beside this folder)
#
# Every figure is the median of the runs with the lowest and highest beside it. The pictures
# are timed by the X server's damage reports (bench/xwatch.cpp), not by looking at pixels, and
# counted by the game's presents (each sends its rows top to bottom). Each display's runs also
# measure the floor of a changing picture: every pixel of the game's picture written once and
# sent through shared memory 70 times a second.
# Takes about 80 s per run, build folder and display. Needs Xvfb, openbox, xdotool, xprop, g++
# with libx11-dev, libxdamage-dev and libxtst-dev. Prints the figures; exits non-zero only when
# a game could not be measured (or was not given the full screen it asked for).
set -u
here=$(cd "$(dirname "$0")" && pwd)
runs=3
if [ "${1:-}" = -n ]; then
    runs=${2:?usage: run.sh [-n RUNS] [BUILD_DIR...]}
    shift 2
fi
[ $# -gt 0 ] || set -- "$here/../build"
builds=()
for dir in "$@"; do
    builds+=("$(cd "$dir" && pwd)") || exit 1
done
work=$(mktemp -d /tmp/vorna-bench-XXXXXX)
xvfb_pid=
wm_pid=
game_pid=

finish() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

for tool in Xvfb openbox xdotool xprop g++; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed"; exit 1; }
done
g++ -O2 -std=c++20 "$here/xwatch.cpp" -lX11 -lXext -lXdamage -lXfixes -lXtst -o "$work/xwatch" ||
    exit 1

. "$here/../tests/desktop/session.sh"

# The window manager, so that a full-screen request is honoured as on a desktop; it is ready
# once it names itself on the root window.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.05
    done
    return 1
}

# The scheduler's own count of nanoseconds on a processor, over all threads (the tick counts of
# /proc/PID/stat are sampled 100 times a second and over-count a process that wakes often on
# timers), and the context switches of all threads: a voluntary one is a wake-up (the thread
# slept and something woke it), the others are preemptions, which a busy machine adds.
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
switches() {  # "VOLUNTARY PREEMPTED"
    cat /proc/"$game_pid"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches/ { v += $2 } /^nonvoluntary_ctxt_switches/ { n += $2 }
             END { print v + 0, n + 0 }'
}
# rates SECONDS BEFORE AFTER: "WAKEUPS/s PREEMPTIONS/s" between two readings of switches
rates() {
    awk -v s="$1" -v b="$2" -v a="$3" 'BEGIN {
        split(b, x, " "); split(a, y, " ")
        printf "%.0f %.0f", (y[1] - x[1]) / s, (y[2] - x[2]) / s }'
}
# sample SECONDS: "GAME_CPU% SERVER_CPU% WAKEUPS/s PREEMPTIONS/s" over the given seconds
sample() {
    local a b c d e f
    a=$(run_ns "$game_pid")
    e=$(run_ns "$xvfb_pid")
    c=$(switches)
    sleep "$1"
    b=$(run_ns "$game_pid")
    f=$(run_ns "$xvfb_pid")
    d=$(switches)
    awk -v a="$a" -v b="$b" -v e="$e" -v f="$f" -v s="$1" \
        'BEGIN { printf "%.2f %.2f ", (b - a) / 1e7 / s, (f - e) / 1e7 / s }'
    rates "$1" "$c" "$d"
}
memory() {  # "RSS_MiB THREADS"
    awk '/^VmRSS/ { r = $2 } /^Threads/ { t = $2 } END { printf "%.1f %d", r / 1024, t }' \
        /proc/"$game_pid"/status
}

. "$here/figures.sh"

# fade NAME LINE: the figures of the longest burst xwatch saw
fade() {
    local column=$1 name=$2 longest
    longest=$(sort -t' ' -k2,2n <<<"$3" | tail -1)
    note "$column" "$name: pictures" "$(awk '{print $2}' <<<"$longest")"
    note "$column" "$name: s, first to last picture" "$(awk '{print $4}' <<<"$longest")"
    note "$column" "$name: CPU % game" "$(sed -n 's/.*game CPU \([0-9.]*\).*/\1/p' <<<"$longest")"
    note "$column" "$name: CPU % X server" "$(sed -n 's/.*server CPU \([0-9.]*\).*/\1/p' <<<"$longest")"
}

# measure BUILD COLUMN MODE: one whole pass through the game, in a window or full screen
measure() {
    local build=$1 column=$2 mode=$3 line cpu server wake rss threads
    rm -rf "$work/game"
    cp -r "$build/game" "$work/game"
    # A new player's desktop settings, but for the full screen.
    rm -f "$work/game/desktop.ini"
    [ "$mode" = fullscreen ] && echo "fullscreen = yes" >"$work/game/desktop.ini"
    cd "$work/game" || return 1
    if ! start_vorna "$column"; then
        echo "$column: no window"
        cat "$work/$column.err"
        return 1
    fi
    # The start-up report waits 4 s, then the title fades in; a key then fades it out.
    line=$("$work/xwatch" fades "$window" 6.5 "$game_pid" "$xvfb_pid")
    local size
    size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
    note "$column" "window" "$size"
    # A full screen the window manager did not grant would be measured as a mere window.
    if [ "$mode" = fullscreen ] && [ "$size" != "$display" ]; then
        echo "$column: asked for full screen, got a $size window"
        kill -TERM "$game_pid"
        wait "$game_pid"
        game_pid=
        cd "$work" || return 1
        return 1
    fi
    fade "$column" "fade in" "$line"
    xdotool key space
    line=$("$work/xwatch" fades "$window" 2 "$game_pid" "$xvfb_pid")
    fade "$column" "fade out" "$line"
    sleep 1
    read -r cpu server wake preempted <<<"$(sample 8)"
    read -r rss threads <<<"$(memory)"
    note "$column" "menu: CPU % game" "$cpu"
    note "$column" "menu: CPU % X server" "$server"
    note "$column" "menu: wake-ups/s" "$wake"
    note "$column" "menu: preemptions/s" "$preempted"
    note "$column" "menu: RSS MiB" "$rss"
    note "$column" "menu: threads" "$threads"
    xdotool key Return
    sleep 4.5 # the level banner
    read -r cpu server wake preempted <<<"$(sample 8)"
    note "$column" "game: CPU % game" "$cpu"
    note "$column" "game: CPU % X server" "$server"
    note "$column" "game: wake-ups/s" "$wake"
    note "$column" "game: preemptions/s" "$preempted"
    line=$("$work/xwatch" latency "$window" 100 | tail -1)
    note "$column" "key to picture: median ms" "$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")"
    note "$column" "key to picture: p99 ms" "$(sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p' <<<"$line")"
    note "$column" "key to picture: max ms" "$(sed -n 's/.*max \([0-9.]*\) ms.*/\1/p' <<<"$line")"
    note "$column" "key to picture: unseen of 100" "$(sed -n 's/.*(\([0-9]*\) unseen).*/\1/p' <<<"$line")"
    xdotool key p
    sleep 0.5
    read -r cpu server wake preempted <<<"$(sample 6)"
    note "$column" "pause: CPU % game" "$cpu"
    note "$column" "pause: CPU % X server" "$server"
    note "$column" "pause: wake-ups/s" "$wake"
    note "$column" "pause: preemptions/s" "$preempted"
    sleep 5 # the saver starts after ten seconds of pause
    local before
    before=$(switches)
    line=$("$work/xwatch" rate "$window" 6 "$game_pid" "$xvfb_pid")
    note "$column" "saver: pictures/s" "$(awk '{print $2}' <<<"$line")"
    note "$column" "saver: CPU % game" "$(sed -n 's/.*game CPU \([0-9.]*\).*/\1/p' <<<"$line")"
    note "$column" "saver: CPU % X server" "$(sed -n 's/.*server CPU \([0-9.]*\).*/\1/p' <<<"$line")"
    read -r wake preempted <<<"$(rates 6 "$before" "$(switches)")"
    note "$column" "saver: wake-ups/s" "$wake"
    note "$column" "saver: preemptions/s" "$preempted"
    read -r rss threads <<<"$(memory)"
    note "$column" "saver: RSS MiB" "$rss"
    note "$column" "saver: threads" "$threads"
    local start
    start=$(date +%s.%N)
    kill -TERM "$game_pid"
    wait "$game_pid"
    local status=$?
    game_pid=
    note "$column" "SIGTERM: status" "$status"
    note "$column" "SIGTERM: ms" "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN{printf "%.0f", (e-s)*1000}')"
    cd "$work" || return 1
}

# floor_size DISPLAY MODE: "WIDTH HEIGHT" of the game's picture there: the 960 x 720 window,
# or the largest 4:3 picture of the full screen.
floor_size() {
    if [ "$2" = window ]; then
        echo 960 720
    else
        awk -v d="$1" 'BEGIN { split(d, s, "x"); w = s[1]; h = s[2]
            if (w * 3 > h * 4) { w = int(h * 4 / 3) } else { h = int(w * 3 / 4) }
            print w, h }'
    fi
}

failed=0
for setup in "1280x1024 window" "3840x2160 fullscreen"; do
    read -r display mode <<<"$setup"
    start_display "$display" || { echo "Xvfb did not start at $display"; exit 1; }
    start_window_manager || { echo "openbox did not start at $display"; exit 1; }
    for run in $(seq "$runs"); do
        # The floor of the saver's picture at this display's size, between the builds' runs.
        read -r width height <<<"$(floor_size "$display" "$mode")"
        column="floor@$display-$mode"
        [[ " ${columns[*]} " == *" $column "* ]] || columns+=("$column")
        line=$("$work/xwatch" floor "$width" "$height" 6 "$xvfb_pid")
        note "$column" "saver: pictures/s" "$(sed -n 's/.*floor: \([0-9.]*\) pictures.*/\1/p' <<<"$line")"
        note "$column" "saver: CPU % game" "$(sed -n 's/.*writer CPU \([0-9.]*\).*/\1/p' <<<"$line")"
        note "$column" "saver: CPU % X server" "$(sed -n 's/.*server CPU \([0-9.]*\).*/\1/p' <<<"$line")"
        for build in "${builds[@]}"; do
            column="$(basename "$build")@$display-$mode"
            [[ " ${columns[*]} " == *" $column "* ]] || columns+=("$column")
            echo "measuring $column, run $run of $runs ..." >&2
            measure "$build" "$column" "$mode" || failed=1
        done
    done
    kill "$wm_pid" "$xvfb_pid" 2>/dev/null
    wait "$wm_pid" "$xvfb_pid" 2>/dev/null
    wm_pid=
    xvfb_pid=
done

print_figures "median of $runs runs (lowest-highest)" 32 28
exit "$failed"
