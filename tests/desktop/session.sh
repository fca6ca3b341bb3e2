# Shared by the desktop test and the benches: a virtual display of our own and the game on it.
# Needs $work (a scratch folder); run start_vorna from the game folder.

# start_display [WIDTHxHEIGHT]: starts Xvfb (1280 x 1024 unless told) on a free display number
# (it tells the number on a pipe) and exports DISPLAY. Sets xvfb_pid. Fails when Xvfb does not
# come up. The server never resets itself when its last client leaves: a game started just after
# another one ended would otherwise find no display while it does.
start_display() {
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local number
    read -r -t 10 number <&5 || return 1
    export DISPLAY=:$number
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
