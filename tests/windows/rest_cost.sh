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

# enter_menu_rest [SERVER_OPTION...]: a Wine server of its own (its output in
# $work/rest-server.log), then the game from the current folder played up to its menu, which
# then rests. Sets server_pid and game_pid; non-zero when the game did not start.
enter_menu_rest() {
    # The prefix's server of the games before ends first (the prefix is this run's own).
    timeout 30 wineserver -w 2>/dev/null
    wineserver -f -p "$@" >"$work/rest-server.log" 2>&1 &
    server_pid=$!
    sleep 1
    if ! start_exe rest ./vorna.exe; then
        # A game without its window ends with its server.
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" "$game_pid" 2>/dev/null
        game_pid=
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
}

# leave_menu_rest: closes the game's window and ends the server enter_menu_rest started.
leave_menu_rest() {
    close_window
    wait "$game_pid" 2>/dev/null
    game_pid=
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
}

# measure_menu_rest SECONDS: prints "GAME_CPU% SERVER_CPU% WAKEUPS/s SERVER_WAKEUPS/s X_CPU%"
# of the game's process, of the Wine server and of the X server ($xvfb_pid) over SECONDS of the
# menu's rest (the wake-ups are of all threads). Non-zero when it could not.
measure_menu_rest() {
    local server_pid a b c d e f g h x y status=0
    enter_menu_rest || return 1
    a=$(rest_ns "$game_pid")
    c=$(rest_ns "$server_pid")
    e=$(rest_wakeups "$game_pid")
    g=$(rest_wakeups "$server_pid")
    x=$(rest_ns "$xvfb_pid")
    sleep "$1"
    b=$(rest_ns "$game_pid")
    d=$(rest_ns "$server_pid")
    f=$(rest_wakeups "$game_pid")
    h=$(rest_wakeups "$server_pid")
    y=$(rest_ns "$xvfb_pid")
    awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v e="$e" -v f="$f" -v g="$g" -v h="$h" \
        -v x="$x" -v y="$y" -v s="$1" 'BEGIN {
            printf "%.2f %.2f %.0f %.0f %.2f\n", (b - a) / 1e7 / s, (d - c) / 1e7 / s,
                (f - e) / s, (h - g) / s, (y - x) / 1e7 / s }' || status=1
    leave_menu_rest
    return "$status"
}

# count_menu_requests SECONDS: prints the requests a second that the Wine server was sent over
# SECONDS of the menu's rest, as its trace (-d1) names them: every call into the system that
# the game makes there is one, and each wakes the game and the server. Non-zero when it could
# not.
count_menu_requests() {
    local server_pid first last
    enter_menu_rest -d1 || return 1
    # A request is traced as "TID: name( fields )", its reply as "TID: name() = ...".
    first=$(grep -cE '^[0-9a-f]+: [a-z_]+\( ' "$work/rest-server.log")
    sleep "$1"
    last=$(grep -cE '^[0-9a-f]+: [a-z_]+\( ' "$work/rest-server.log")
    leave_menu_rest
    awk -v a="$first" -v b="$last" -v s="$1" 'BEGIN { printf "%.0f\n", (b - a) / s }'
}

# check_menu_rest: the menu rests until a key comes, as it does on Linux: it reads no clock
# between its polls, so no clock tick ends its rest, only SDL's periodic work once a second (a
# look at the queue and its wake-up mask set again: two requests) and the wait itself (one). A
# rest that is many calls into the system each time round shows as hundreds of wake-ups, one
# ended by every tick as about 40 (each wait is a request and a wake-up at its end). The calls
# do not depend on how busy the machine is. The pointer rests over the window (the display puts
# it in the middle): Wine's own watch for it leaving, which SDL asks for (a dozen requests every
# 0.4 s), is withdrawn. Rests ended by every clock tick made about 20 requests a second, the
# watch 20 more, and a timer set for each rest beside the wait with SDL's periodic work four
# times a second 90.
check_menu_rest() {
    local line game_cpu server_cpu wakeups requests
    if ! line=$(measure_menu_rest 6); then
        fail "the menu's rest could not be measured"
        return
    fi
    read -r game_cpu server_cpu wakeups _ <<<"$line"
    [ "$wakeups" -lt 30 ] &&
        pass "the menu rests: $wakeups wake-ups a second, game $game_cpu %, Wine server $server_cpu % of a core" ||
        fail "the menu does not rest: $wakeups wake-ups a second, game $game_cpu %, Wine server $server_cpu %"
    if ! requests=$(count_menu_requests 4); then
        fail "the menu's calls into the system could not be counted"
        return
    fi
    [ "$requests" -lt 10 ] &&
        pass "the menu's rest calls into the system $requests times a second" ||
        fail "the menu's rest calls into the system $requests times a second (at most 10)"
}
