# The Windows runs' session: a virtual display of their own, one Wine prefix, the game's window
# found by its title, its pictures and its end. Needs $work, $probe.

# start_display: Xvfb on a free display number (told on a pipe); exports DISPLAY.
start_display() {
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local number
    read -r -t 10 number <&5 || return 1
    export DISPLAY=:$number
}

# start_wine: a prefix of this run's own, made empty with mktemp (no Mono, no Gecko: the game
# needs neither). Its server is the only one this run may stop.
start_wine() {
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vorna-wine-XXXXXX") || return 1
    own_prefix=$WINEPREFIX
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    timeout 120 wineboot -i >"$work/wineboot.log" 2>&1 || return 1
    timeout 60 wineserver -w
}

# stop_wine: ends the server of the prefix start_wine made, and removes that prefix.
stop_wine() {
    [ -n "${own_prefix:-}" ] || return 0
    WINEPREFIX=$own_prefix wineserver -k 2>/dev/null
    WINEPREFIX=$own_prefix timeout 30 wineserver -w 2>/dev/null
    rm -rf "$own_prefix"
    own_prefix=
}

# The player's roaming application data in the prefix, as a Unix path.
wine_appdata() {
    local user
    user=$(timeout 30 wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
    echo "$WINEPREFIX/drive_c/users/$user/AppData/Roaming"
}

# start_exe NAME PROGRAM [ARGUMENT...]: runs a Windows program with its sound recorded into
# $work/NAME.raw, its output in NAME.out and NAME.err; sets game_pid and window.
start_exe() {
    local name=$1
    shift
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" wine "$@" >"$work/$name.out" \
        2>"$work/$name.err" &
    game_pid=$!
    window=
    local seen=
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name '^Vorna$' 2>/dev/null | tail -1)
        [ -n "$window" ] && [ "$window" = "$seen" ] && break
        seen=$window
        sleep 0.2
    done
    [ -n "$window" ] && [ "$window" = "$seen" ] || return 1
    xdotool windowfocus --sync "$window" 2>/dev/null
    return 0
}

key() {
    xdotool key --delay 150 "$@"
}
shot() {
    import -window "$window" "$work/$1.png" 2>/dev/null || fail "no screenshot $1"
}
# count SHOT X0 Y0 X1 Y1 FIRST LAST: game pixels of the rectangle showing palette entries
# FIRST..LAST of the game's start palette.
count() {
    "$probe" count "$work/$1.png" "$2" "$3" "$4" "$5" "$game/vorna.pal" "$6" "$7"
}
wait_line() {
    for _ in $(seq 300); do
        grep -q "^$2" "$work/$1.out" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
# wait_picture RUN SHOT PICTURE.png SECONDS: waits until the window's 4:3 picture, sampled at
# each game pixel's centre, matches the 320 x 200 PICTURE in all but a few pixels.
wait_picture() {
    local deadline=$((SECONDS + $4)) matched=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        shot "$2"
        matched=$(picture_match "$work/$2.png" "$3")
        echo "$matched" > "$work/$2.match"
        [ "$matched" -ge 63000 ] && return 0
        sleep 0.3
    done
    return 1
}
# The game pixels of the shot (its centred 4:3 picture, sampled at pixel centres) equal to the
# picture's, within a step of the display's colour levels.
picture_match() {
    local size width height pw ph
    size=$("$probe" size "$1")
    width=${size% *}
    height=${size#* }
    if [ $((width * 3)) -gt $((height * 4)) ]; then
        ph=$height; pw=$((height * 4 / 3))
    else
        pw=$width; ph=$((width * 3 / 4))
    fi
    convert "$1" -crop "${pw}x${ph}+$(((width - pw) / 2))+$(((height - ph) / 2))" +repage \
        -filter point -sample 320x200! "$work/sampled.png"
    local differ
    differ=$(compare -metric AE -fuzz 3% "$work/sampled.png" "$2" null: 2>&1)
    echo $((64000 - ${differ%% *}))
}
# Closes the window as its close button does (WM_CLOSE).
close_window() {
    xdotool key --window "$window" alt+F4 2>/dev/null
}
