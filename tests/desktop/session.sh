# Shared by the desktop test and the benches: a virtual display of our own and the game on it.
# Needs $work (a scratch folder); run start_vorna from the game folder.

# start_display [WIDTHxHEIGHT]: starts Xvfb (1280 x 1024 unless told) on a free display number
# (it tells the number on a pipe) and exports DISPLAY. Sets xvfb_pid. Fails when Xvfb does not
# come up. The server never resets itself when its last client leaves: a game started just after
# another one ended would otherwise find no display while it does.
# Now and then, on a busy machine with other servers coming and going, one never tells its
# number: it is ended and another one started, three times at most.
start_display() {
    local attempt number
    for attempt in 1 2 3; do
        exec 5<> <(:)
        Xvfb -displayfd 5 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset \
            >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        if read -r -t 10 number <&5; then
            export DISPLAY=:$number
            return 0
        fi
        kill -KILL "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    done
    return 1
}

# start_openbox: the window manager (openbox) on our display, its output in $work/openbox.log;
# sets wm_pid. Fails when it has not taken the display within 10 seconds.
start_openbox() {
    # Its cache and log go into the work folder, not into the home of whoever runs the tests.
    XDG_CACHE_HOME=$work/cache openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    return 1
}

# find_window TRIES SEARCH...: the first window `xdotool search SEARCH...` finds, asked every
# tenth of a second, TRIES times at most; nothing when none is found.
find_window() {
    local tries=$1 found=
    shift
    for _ in $(seq "$tries"); do
        found=$(xdotool search "$@" 2>/dev/null | head -1)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}

# start_vorna NAME: runs ./vorna with its sound recorded into $work/NAME.raw and its output in
# $work/NAME.out and NAME.err; sets game_pid and window. Fails when no window appears.
# Its standard error is a file, not a terminal: an error's message box (which nobody would
# close here) is recorded into $work/NAME.box instead of shown.
start_vorna() {
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$1.raw" VORNA_ERROR_BOX_RECORD="$work/$1.box" \
        ./vorna >"$work/$1.out" 2>"$work/$1.err" &
    game_pid=$!
    window=
    # SDL may make the window again when it changes the renderer at the start: the window is
    # the one still there a moment after it was found.
    local seen=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Vorna$' 2>/dev/null | tail -1)
        [ -n "$window" ] && [ "$window" = "$seen" ] && break
        seen=$window
        sleep 0.2
    done
    [ -n "$window" ] && [ "$window" = "$seen" ] || return 1
    xdotool windowfocus --sync "$window" 2>/dev/null
    return 0
}
