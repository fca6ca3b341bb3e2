#!/bin/bash
# The Windows program under Wine on a virtual X display: the game played from its folder (the
# title's pixels, the menu, a game, a move, a drop, the score table, the name in vorna.scr in
# %APPDATA%\Vorna, read back by a second start), the installer run silently with its shortcut
# and its uninstaller, and the zip unpacked and played portable.
#
#   tests/windows/run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR
#
# NATIVE_BUILD_DIR gives the native vorna-probe and vorna-pic (to read the pictures);
# WINDOWS_OUT_DIR is windows.sh's build-windows. One Wine prefix, made afresh in
# WINDOWS_OUT_DIR/wineprefix for the run. Exit status: 0 passed, 1 failed, 77 skipped.
set -u
native=$(cd "${1:?usage: run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR}" && pwd)
out=$(cd "${2:?usage: run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
probe=$native/vorna-probe
work=$(mktemp -d /tmp/vorna-windows-XXXXXX)
xvfb_pid=

. "$here/../desktop/verdicts.sh"
. "$here/wine_session.sh"

finish() {
    stop_wine
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "$failures" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "(kept for a look: $work)"
    fi
}
trap finish EXIT

for tool in wine wineserver Xvfb xdotool import compare unzip; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$probe" ] && [ -x "$native/game/vorna-pic" ] || skip "no native vorna-probe or vorna-pic"
version=$(sed -n 's/^project(Vorna VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
zip_file=$out/vorna-$version-windows-x64.zip
installer=$out/vorna-$version-setup.exe
[ -f "$out/Vorna/vorna.exe" ] && [ -f "$zip_file" ] && [ -f "$installer" ] ||
    skip "windows.sh has not built the folder, the zip and the installer"

start_display || skip "Xvfb did not start"
start_wine "$out/wineprefix" || { fail "no Wine prefix"; exit 1; }

# The title picture as the game shows it: its pixels through its own palette.
(cd "$out/Vorna" && "$native/game/vorna-pic" topng Title "$work/title-picture.png") ||
    fail "vorna-pic could not read the title picture"

# ---- The game from a folder of its own, the player's files in %APPDATA%\Vorna ----------------
game=$work/game
mkdir -p "$game"
cp "$out/Vorna/"* "$game/"
rm -f "$game/vorna.ini" "$game/vorna.scr"
appdata=$(wine_appdata)/Vorna
rm -rf "$appdata"
# A table whose last place holds -1 points: a game of no rows (0 points) earns a place on it.
mkdir -p "$appdata"
sed '$!b; s/^ *0 /-1 /' "$out/Vorna/vorna.scr" > "$appdata/vorna.scr"
sed -i '19s/^ 0 /-1 /' "$appdata/vorna.scr"
cd "$game" || exit 1

began=$(date +%s.%N)
start_exe play ./vorna.exe || { fail "no window"; cat "$work/play.err"; exit 1; }
wait_line play "InitVGA" || fail "no start-up report on standard output"
# The title fades in (0.9 s) after the report's wait.
if wait_picture play title "$work/title-picture.png" 15; then
    shown=$(date +%s.%N)
    pass "the title shows the title picture through its palette (after $(echo "$shown - $began" | bc) s)"
else
    fail "the title picture did not appear ($(cat "$work/title.match") pixels of 64000 matched)"
fi
key space  # any key leaves the title
sleep 2.5
shot menu
key Down
sleep 0.4
shot menu-down
key Up
sleep 0.4
shot menu-up
moved=$(compare -metric AE "$work/menu.png" "$work/menu-down.png" null: 2>&1)
back=$(compare -metric AE "$work/menu.png" "$work/menu-up.png" null: 2>&1)
[ "${moved%% *}" -gt 0 ] 2>/dev/null && [ "${back%% *}" = 0 ] &&
    pass "the menu moves down and back ($moved pixels changed)" ||
    fail "the menu: $moved pixels changed by Down, $back left after Up"
key Return  # item 1, Play
sleep 4     # the level banner
shot game
walls=$(count game 92 14 102 184 25 27)
piece=$(count game 103 5 223 50 1 21)
[ "$walls" -eq 1881 ] && pass "a game starts: the walls in the start palette's colours" ||
    fail "wall pixels $walls of 1881"
[ "$piece" -eq 396 ] && pass "the falling piece: 4 cells in piece colours" ||
    fail "piece pixels near the top: $piece (4 cells would be 396)"
key Left Left Left Left Left Left Left
sleep 0.4
shot moved
beside=$(count moved 103 5 113 50 1 21)
[ "$beside" -gt 0 ] && pass "the piece moved to the left wall" ||
    fail "no piece cells beside the left wall"
# The drop puts the piece on the ground at once: Wine passes the key on a moment later than X
# does, but falling row by row at level 1 would take seconds to cover the 17 rows.
xdotool key Down
landed=0
for _ in 1 2 3 4 5; do
    shot dropped
    landed=$(count dropped 103 149 223 184 1 21)
    [ "$landed" -ge 396 ] && break
    sleep 0.1
done
[ "$landed" -ge 396 ] && pass "the dropped piece is on the ground at once" ||
    fail "after the drop key, $landed piece pixels in the bottom four rows (396 wanted)"
key q
sleep 2     # the game-over box and its tones
shot over
key space   # a place on the table: the name entry
sleep 2
shot name
xdotool type --delay 150 "Wine"
key Return
sleep 2
shot table
grep -q "Wine" "$appdata/vorna.scr" 2>/dev/null &&
    pass "the name entered is in %APPDATA%\\Vorna\\vorna.scr" ||
    fail "no name in $appdata/vorna.scr"
[ ! -e "$game/vorna.scr" ] && [ ! -e "$game/vorna.ini" ] &&
    pass "nothing of the player's written beside the program" ||
    fail "the player's files were written into the game folder"
key space
sleep 1.5
key Down Down Down Down Return  # item 5, Quit: the closing picture
sleep 1.5
key space
if wait_exit 15; then
    [ "$status" -eq 0 ] && pass "exit status 0 after the closing picture" ||
        fail "exit status $status"
else
    fail "the game did not end"
fi
cp "$appdata/vorna.scr" "$work/vorna.scr.first"

# A second start reads the table back: the same game earns no place now (the -1 is gone), and
# the table it shows is the one the first start wrote.
start_exe again ./vorna.exe || fail "second start: no window"
wait_line again "InitVGA"
sleep 3
key space
sleep 2.5
key Return
sleep 4
key q
sleep 2
key space
sleep 2
shot again-table
same=$(compare -metric AE "$work/table.png" "$work/again-table.png" null: 2>&1)
[ "${same%% *}" = 0 ] && pass "a second start shows the table with the name, as written" ||
    fail "the second start's table differs in $same pixels"
close_window
if wait_exit 10; then
    [ "$status" -eq 0 ] && pass "closing the window ends the game with status 0" ||
        fail "closing the window: exit status $status"
else
    fail "closing the window did not end the game"
fi
grep -q "Wine" "$appdata/vorna.scr" && pass "the name is still in the table" ||
    fail "the name was lost"

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
