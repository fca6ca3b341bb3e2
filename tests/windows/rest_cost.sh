# The cost of a waiting Windows game under Wine: the game in its menu, resting between its
# polls, with a Wine server of its own, so the server's share is counted beside the game's.
# Needs $work, WINEPREFIX (the run's own prefix), DISPLAY, start_exe and close_window of
# wine_session.sh.

# The scheduler's nanoseconds on a processor and the voluntary switches (wake-ups) of a
# process, all its threads.
rest_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
rest_wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# measure_menu_rest SECONDS: plays the game from the current folder up to its menu and prints
# "GAME_CPU% SERVER_CPU% WAKEUPS/s" of the game's process and of the Wine server over SECONDS
# in the menu (the wake-ups are the game's, all its threads). Non-zero when it could not.
measure_menu_rest() {
    local server_pid a b c d e f status=0
    # The prefix's server of the games before ends first (the prefix is this run's own).
    timeout 30 wineserver -w 2>/dev/null
    wineserver -f -p >"$work/rest-server.log" 2>&1 &
    server_pid=$!
    sleep 1
    if ! start_exe rest ./vorna.exe; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
        return 1
    fi
    # The start-up report's wait (4 s) and the title's fade, then a key for the menu.
    for _ in $(seq 300); do
        grep -q "^InitVGA" "$work/rest.out" 2>/dev/null && break
        sleep 0.05
    done
    sleep 6
    xdotool key space
    sleep 3  # the title fades out, the menu settles
    a=$(rest_ns "$game_pid")
    c=$(rest_ns "$server_pid")
    e=$(rest_wakeups "$game_pid")
    sleep "$1"
    b=$(rest_ns "$game_pid")
    d=$(rest_ns "$server_pid")
    f=$(rest_wakeups "$game_pid")
    awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v e="$e" -v f="$f" -v s="$1" \
        'BEGIN { printf "%.2f %.2f %.0f\n", (b - a) / 1e7 / s, (d - c) / 1e7 / s, (f - e) / s }' ||
        status=1
    close_window
    wait "$game_pid" 2>/dev/null
    game_pid=
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    return "$status"
}

# check_menu_rest: the menu rests between its polls, as it does on Linux (about 22 wake-ups a
# second: one a clock tick and SDL's periodic work); a rest that is many calls into the system
# each time round shows as hundreds. The figure is reported for the note; the bound is set well
# above what a resting game reaches on a busy machine (26 to 72), so only a rest that spins fails.
check_menu_rest() {
    local line game_cpu server_cpu wakeups
    if ! line=$(measure_menu_rest 6); then
        fail "the menu's rest could not be measured"
        return
    fi
    read -r game_cpu server_cpu wakeups <<<"$line"
    [ "$wakeups" -lt 200 ] &&
        pass "the menu rests: $wakeups wake-ups a second, game $game_cpu %, Wine server $server_cpu % of a core" ||
        fail "the menu does not rest: $wakeups wake-ups a second, game $game_cpu %, Wine server $server_cpu %"
}
