#!/bin/bash
# Measures the desktop game on virtual X displays, side by side for every build folder given,
# in one run: processor share of one core in the menu, a game, the pause, the title's fades and
# the screen saver; pictures a second in the saver; wake-ups a second; resident memory and
# threads; the time from a key to the changed picture; how fast SIGTERM ends the game. Once on
# a 1280 x 1024 display (a 960 x 720 window) and once on a 3840 x 2160 one.
#
#   bench/run.sh [BUILD_DIR...]      (default: build beside this folder)
#
# Takes about a minute per build folder and display. Needs Xvfb, xdotool, g++ with libx11-dev,
# libxext-dev and libxtst-dev. Prints the figures; exits non-zero only when a game could not be
# measured.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- "$here/../build"
builds=()
for dir in "$@"; do
    builds+=("$(cd "$dir" && pwd)") || exit 1
done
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

g++ -O2 -std=c++20 "$here/xwatch.cpp" -lX11 -lXext -lXtst -o "$work/xwatch" || exit 1

. "$here/../tests/desktop/session.sh"

# The scheduler's own count of nanoseconds on a processor, over all threads (the tick counts of
# /proc/PID/stat are sampled 100 times a second and over-count a process that wakes often on
# timers), and the context switches of all threads: each is one wake-up or one preemption.
run_ns() { cat /proc/"$game_pid"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
switches() {
    cat /proc/"$game_pid"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
# sample SECONDS: "CPU% WAKEUPS/s" over the given seconds
sample() {
    local a b c d
    a=$(run_ns)
    c=$(switches)
    sleep "$1"
    b=$(run_ns)
    d=$(switches)
    awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v s="$1" \
        'BEGIN { printf "%.2f %.0f", (b - a) / 1e9 / s * 100, (d - c) / s }'
}
memory() {  # "RSS_MiB THREADS"
    awk '/^VmRSS/ { r = $2 } /^Threads/ { t = $2 } END { printf "%.1f %d", r / 1024, t }' \
        /proc/"$game_pid"/status
}

declare -A figure
columns=()
rows=()
note() {  # note COLUMN ROW VALUE
    figure["$1|$2"]=$3
    [[ " ${rows[*]} " == *" $2 "* ]] || rows+=("$2")
}

# measure BUILD COLUMN: one whole pass through the game
measure() {
    local build=$1 column=$2 line cpu wake
    rm -rf "$work/game"
    cp -r "$build/game" "$work/game"
    cd "$work/game" || return 1
    if ! start_vorna "$column"; then
        echo "$column: no window"
        cat "$work/$column.err"
        return 1
    fi
    note "$column" "window" "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')"
    # The start-up report waits 4 s, then the title fades in; a key then fades it out.
    line=$("$work/xwatch" fades "$window" 0.9 6.5 "$game_pid" | head -1)
    note "$column" "fade in: s (62 refreshes = 0.885)" "$(awk '{print $2}' <<<"$line")"
    note "$column" "fade in: CPU %" "$(awk '{print $(NF-1)}' <<<"$line")"
    xdotool key space
    line=$("$work/xwatch" fades "$window" 0.9 2 "$game_pid" | head -1)
    note "$column" "fade out: s" "$(awk '{print $2}' <<<"$line")"
    note "$column" "fade out: CPU %" "$(awk '{print $(NF-1)}' <<<"$line")"
    sleep 1
    read -r cpu wake <<<"$(sample 8)"
    note "$column" "menu: CPU %" "$cpu"
    note "$column" "menu: wake-ups/s" "$wake"
    note "$column" "menu: RSS MiB, threads" "$(memory)"
    xdotool key Return
    sleep 4.5 # the level banner
    read -r cpu wake <<<"$(sample 8)"
    note "$column" "game: CPU %" "$cpu"
    note "$column" "game: wake-ups/s" "$wake"
    line=$("$work/xwatch" latency "$window" 30 | tail -1)
    note "$column" "key to picture: median ms" "$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")"
    note "$column" "key to picture: unseen" "$(sed -n 's/.*(\([0-9]*\) unseen).*/\1/p' <<<"$line")"
    xdotool key p
    sleep 0.5
    read -r cpu wake <<<"$(sample 6)"
    note "$column" "pause: CPU %" "$cpu"
    note "$column" "pause: wake-ups/s" "$wake"
    sleep 5 # the saver starts after ten seconds of pause
    local before
    before=$(switches)
    line=$("$work/xwatch" rate "$window" 0.5 6 "$game_pid")
    note "$column" "saver: pictures/s" "$(awk '{print $2}' <<<"$line")"
    note "$column" "saver: CPU %" "$(awk '{print $(NF-1)}' <<<"$line")"
    note "$column" "saver: wake-ups/s" "$(( ($(switches) - before) / 6 ))"
    note "$column" "saver: RSS MiB, threads" "$(memory)"
    local start
    start=$(date +%s.%N)
    kill -TERM "$game_pid"
    wait "$game_pid"
    local status=$?
    game_pid=
    note "$column" "SIGTERM: status, ms" "$status $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN{printf "%.0f", (e-s)*1000}')"
    cd "$work" || return 1
}

failed=0
for display in 1280x1024 3840x2160; do
    start_display "$display" || { echo "Xvfb did not start at $display"; exit 1; }
    for build in "${builds[@]}"; do
        column="$(basename "$build")@$display"
        columns+=("$column")
        echo "measuring $column ..." >&2
        measure "$build" "$column" || failed=1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done

printf '%-36s' ""
for column in "${columns[@]}"; do printf ' %22s' "$column"; done
echo
for row in "${rows[@]}"; do
    printf '%-36s' "$row"
    for column in "${columns[@]}"; do printf ' %22s' "${figure["$column|$row"]:--}"; done
    echo
done
exit "$failed"
