#!/bin/bash
# End-to-end run of the desktop game on a virtual X display: start-up report, title, menu, a
# game with moves and a refused move at the wall, the game-over box, the high-score table, the
# closing picture and the exit; then a run stopped by SIGTERM and one by SIGINT.
#
#   tests/desktop/run.sh BUILD_DIR
#
# Checks the window's pixels against the start palette (walls, the falling piece), a PrintScreen
# picture, the recorded speaker (the 500 Hz refusal tone, the game-over tones), the console
# lines, the exit status and the player's files. Exit status: 0 passed, 1 failed, 77 skipped
# (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
probe=$build/vorna-probe
work=$(mktemp -d /tmp/vorna-desktop-XXXXXX)
xvfb_pid=
game_pid=

. "$(cd "$(dirname "$0")" && pwd)/verdicts.sh"

finish() {
    end_processes "$game_pid" "$xvfb_pid"
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$probe" ] || skip "no $probe (configure with -DVORNA_WITH_SDL=ON)"
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
for name in vorna.pal vorna.pce vorna.ini vorna.scr Title_1.vrn Menu_1.vrn Lev1_1.vrn End_1.vrn \
    High_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

. "$(cd "$(dirname "$0")" && pwd)/session.sh"
start_display || skip "Xvfb did not start"

game=$work/game
cp -r "$build/game" "$game"
rm -f "$game"/vorna-*.png
cd "$game" || exit 1
cp vorna.ini "$work/vorna.ini.before"
cp vorna.scr "$work/vorna.scr.before"
touch -d '2001-01-01' vorna.scr

start_game() {  # $1: name of this run
    start_vorna "$1" && return 0
    fail "$1: no window"
    cat "$work/$1.err"
    return 1
}
key() {
    xdotool key --delay 120 "$@"
}
shot() {  # the window as shown
    import -window "$window" "$work/$1.png" 2>/dev/null || fail "no screenshot $1"
}
# count SHOT X0 Y0 X1 Y1 FIRST LAST: game pixels of the rectangle showing entries FIRST..LAST
count() {
    "$probe" count "$work/$1.png" "$2" "$3" "$4" "$5" "$game/vorna.pal" "$6" "$7"
}
wait_line() {  # waits for a console line of the game
    for _ in $(seq 200); do
        grep -qx "$2" "$work/$1.out" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# ---- The whole flow ----------------------------------------------------------------------
start_game play || exit 1
size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
# 80 % of 1280 x 1024 holds 3 x 320 x 240.
[ "$size" = "960x720" ] && pass "window opens at 960x720" || fail "window size $size"

wait_line play "InitVGA" || fail "no start-up report"
if head -1 "$work/play.out" | grep -qx "Main()"; then
    pass "start-up report on standard output"
else
    fail "first console line: $(head -1 "$work/play.out")"
fi

sleep 2.5  # the title fades in (0.9 s) and shows
shot title
key space  # any key leaves the title
sleep 2    # the title fades out, the menu appears
shot menu
key Down Up Return  # item 1, Play
# Pieces in the well (columns 1..11; rows FIRST..LAST, from 1 at the top to 20 at the bottom):
# the pixels of SHOT showing a piece colour. Only the first piece is ever in the well here.
piece_rows() {  # SHOT FIRST LAST
    count "$1" 103 $((9 * $2 - 4)) 223 $((9 * $3 + 4)) 1 21
}
piece_columns() {  # SHOT X0 X1: the piece's pixels between those x, at any height
    count "$1" "$2" 5 "$3" 184 1 21
}
# shoot_until NAME CONDITION...: takes the picture NAME until the condition holds, for up to ten
# seconds: what the game has to show, it shows however long this machine takes to get there.
shoot_until() {
    local name=$1
    shift
    for _ in $(seq 40); do
        shot "$name"
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
walls_and_piece() {
    walls=$(count game 92 14 102 184 25 27)
    right=$(count game 224 14 234 184 25 27)
    piece=$(piece_rows game 1 20)
    [ "$walls" -eq 1881 ] && [ "$right" -eq 1881 ] && [ "$piece" -gt 0 ]
}
shoot_until game walls_and_piece  # after the level banner
# 11 x 171 pixels of each wall, drawn in the three wall shades.
[ "$walls" -eq 1881 ] && [ "$right" -eq 1881 ] && pass "walls in the start palette's colours" ||
    fail "wall pixels $walls and $right of 1881"
[ "$piece" -eq 396 ] && pass "the falling piece: 4 cells in piece colours" ||
    fail "piece pixels in the well: $piece (4 cells would be 396)"
key Print
key F12  # the screenshot key desktops leave to the game
key Left Left Left Left Left Left Left  # the piece reaches the left wall; the rest are refused
beside_wall() { [ "$(piece_columns moved 103 113)" -gt 0 ]; }
shoot_until moved beside_wall && pass "the piece moved to the left wall" ||
    fail "no piece cells beside the left wall"
# Held down, a key repeats after half a second, about 30 times a second: 1.2 s of Right carry
# the piece across the well to the right wall.
xdotool keydown Right
sleep 1.2
xdotool keyup Right
across_well() { [ "$(piece_columns held 213 223)" -gt 0 ]; }
shoot_until held across_well && pass "a held key repeats: the piece crossed to the right wall" ||
    fail "holding Right did not carry the piece to the right wall"
# The drop puts the piece on the ground at once: every picture after the key shows it where it
# was (one row lower at most, the fall of its own) or on the ground, never on its way down
# (falling row by row it would take half a second or more, and pictures would catch it).
shot predrop
xdotool key Down
pictures=0
on_ground() {
    pictures=$((pictures + 1))
    cp "$work/dropped.png" "$work/dropped-$pictures.png"
    landed=$(piece_rows dropped 17 20)
    [ "$landed" -ge 396 ]
}
if shoot_until dropped on_ground; then
    lowest=0
    for row in $(seq 20 -1 1); do
        if [ "$(piece_rows predrop "$row" "$row")" -gt 0 ]; then
            lowest=$row
            break
        fi
    done
    seen_falling=0
    for number in $(seq $((pictures - 1))); do
        if [ $((lowest + 2)) -le 16 ] && [ "$(piece_rows "dropped-$number" $((lowest + 2)) 16)" -gt 0 ]; then
            seen_falling=$((seen_falling + 1))
        fi
    done
    [ "$seen_falling" -eq 0 ] &&
        pass "the dropped piece is on the ground at once ($pictures pictures, from row $lowest)" ||
        fail "the dropped piece was seen on its way down in $seen_falling of $pictures pictures"
else
    fail "after the drop key, $landed piece pixels in the bottom four rows (396 wanted)"
fi
key q
sleep 1.5  # the game-over box and its tones
shot over
key space
sleep 2  # the high-score table (a score of 0 does not qualify: no name entry)
shot high
key space
sleep 1.5
key Down Down Down Down Return  # item 5, Quit: the closing picture
sleep 1.5
shot end
key space
if wait_exit 10; then
    [ "$status" -eq 0 ] && pass "exit status 0 after the closing picture" ||
        fail "exit status $status"
else
    fail "the game did not end"
fi

# The PrintScreen picture: 1280 x 960, the walls where the window showed them.
pictures=("$game"/vorna-*.png)
if [ -e "${pictures[0]}" ]; then
    cp "${pictures[0]}" "$work/printscreen.png"
    [ "$("$probe" size "$work/printscreen.png")" = "1280 960" ] &&
        pass "PrintScreen wrote ${pictures[0]##*/} at 1280x960" || fail "PrintScreen size"
    [ "$(count printscreen 92 14 102 184 25 27)" -eq 1881 ] &&
        pass "PrintScreen picture shows the walls" || fail "PrintScreen picture walls"
else
    fail "PrintScreen wrote no picture"
fi
[ "${#pictures[@]}" -eq 2 ] && pass "PrintScreen and F12 each wrote a picture" ||
    fail "PrintScreen and F12 wrote ${#pictures[@]} pictures"

refused=$("$probe" tones "$work/play.raw" 500 | tail -1)
[ "$refused" -ge 2 ] && pass "the refusal tone, 500 Hz, sounded $refused times" ||
    fail "500 Hz refusal tones found: $refused"
over=$("$probe" tones "$work/play.raw" 150 | tail -1)
[ "$over" -ge 1 ] && pass "the game-over tone, 150 Hz" || fail "no 150 Hz game-over tone"

cmp -s vorna.ini "$work/vorna.ini.before" && pass "settings file unchanged" ||
    fail "the settings file changed"
if cmp -s vorna.scr "$work/vorna.scr.before" && [ vorna.scr -nt "$work/vorna.ini.before" ]; then
    pass "score file written back, the same ten entries"
else
    fail "score file: not rewritten or changed"
fi

# ---- Stopped from outside ------------------------------------------------------------------
for signal in TERM INT; do
    start_game "stop-$signal" || continue
    sleep 1
    kill "-$signal" "$game_pid"
    if wait_exit 2; then
        [ "$status" -eq 0 ] && pass "SIG$signal ends the game at once with status 0" ||
            fail "SIG$signal: exit status $status"
    else
        fail "SIG$signal did not end the game"
    fi
done

# ---- The machine's rests under X --------------------------------------------------------------
# Its player's files go into the work folder, never into the home of whoever runs the tests.
if XDG_DATA_HOME=$work/waits-home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$build/vorna-waits" \
    >"$work/waits.out" 2>&1; then
    pass "under X, a drawing loop runs at full speed and waiting loops rest"
else
    fail "the machine's rests under X: $(grep FAILED "$work/waits.out" | head -3)"
fi

# ---- No display ------------------------------------------------------------------------------
# SDL's X driver only says that it is not available; the line says which display that was, or
# that none was named, since that is what the player can mend: with every driver tried, and
# with the X driver named. A display that is gone: a socket path in the work folder that
# nothing serves.
gone=$work/gone-display:0
for case in "unset|-u DISPLAY|(DISPLAY is not set)" \
    "gone|DISPLAY=$gone|(the display $gone could not be opened)" \
    "named|-u DISPLAY SDL_VIDEODRIVER=x11|(DISPLAY is not set)"; do
    IFS='|' read -r name setting said <<<"$case"
    # shellcheck disable=SC2086 # the setting is words: options, then variables
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $setting timeout 10 ./vorna \
        >"$work/nodisplay-$name.out" 2>"$work/nodisplay-$name.err"
    status=$?
    line=$(grep -m1 "^vorna: cannot open the window: " "$work/nodisplay-$name.err")
    if [ "$status" = 5 ] && grep -qx "Error Num:  5 " "$work/nodisplay-$name.out" &&
        [[ "$line" == *"x11"*" $said"* ]]; then
        pass "display $name: error 5, and the line says $said"
    else
        fail "display $name: status $status, '$line'"
    fi
done

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
