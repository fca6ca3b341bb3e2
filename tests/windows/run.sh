#!/bin/bash
# The Windows program under Wine on a virtual X display: the game played from its folder (the
# title's pixels, the menu, a game, a move, a drop, the score table, the name in vorna.scr in
# %APPDATA%\Vorna, read back by a second start), the installer run silently with its shortcut
# and its uninstaller, and the zip unpacked and played portable.
#
#   tests/windows/run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR
#
# NATIVE_BUILD_DIR gives the native vorna-probe and vorna-pic (to read the pictures);
# WINDOWS_OUT_DIR is windows.sh's build-windows. One Wine prefix, the run's own (made with
# mktemp, removed at the end). Exit status: 0 passed, 1 failed, 77 skipped.
set -u
native=$(cd "${1:?usage: run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR}" && pwd)
out=$(cd "${2:?usage: run.sh NATIVE_BUILD_DIR WINDOWS_OUT_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
probe=$native/vorna-probe
work=$(mktemp -d /tmp/vorna-windows-XXXXXX)
xvfb_pid=

. "$here/../desktop/verdicts.sh"
. "$here/wine_session.sh"
. "$here/player_view.sh"
. "$here/display_scale.sh"

read_only_mount=
finish() {
    [ -n "$read_only_mount" ] && umount "$read_only_mount"
    stop_wine
    [ -n "$xvfb_pid" ] && running_child "$xvfb_pid" && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    keep_or_clean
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
start_wine || { fail "no Wine prefix"; exit 1; }

# ---- The headless suite built for Windows ------------------------------------------------------
suite=$out/tests/tests/vorna_tests.exe
if [ -f "$suite" ]; then
    (cd "$(dirname "$suite")" && timeout 600 wine "$suite" --gtest_brief=1 >"$work/suite.log" 2>&1)
    suite_status=$?
    summary=$(grep -a -E '^\[  PASSED  \]|FAILED TEST' "$work/suite.log" | tr -d '\r' | head -3)
    [ "$suite_status" -eq 0 ] && pass "the headless suite under Wine: $summary" ||
        { fail "the headless suite under Wine (status $suite_status): $summary"
          grep -a -A3 'FAILED\|Failure' "$work/suite.log" | head -30; }
else
    fail "no $suite (./windows.sh --tests builds it)"
fi

# The title picture as the game shows it: its pixels through its own palette.
(cd "$out/Vorna" && "$native/game/vorna-pic" topng Title "$work/title-picture.png") ||
    fail "vorna-pic could not read the title picture"

# ---- The machine's timing on Windows: the retrace, the clock, two tones -------------------------
timing=$out/tests/tests/vorna_timing.exe
if [ -f "$timing" ]; then
    time_machine() {
        (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=timing.raw \
            timeout 60 wine "$timing" >"$work/timing.out" 2>"$work/timing.err")
    }
    time_machine
    timed=$?
    # A client that reaches the prefix's server just as the one before it ends loses it ("wine
    # client error: recvmsg"): Wine's doing, before the program ran. Once that server has ended,
    # the same run again.
    if [ "$timed" -ne 0 ] && grep -q "^wine client error" "$work/timing.err"; then
        echo "    (Wine lost its server before the program started; run again)"
        timeout 30 wineserver -w
        time_machine
        timed=$?
    fi
    tr -d '\r' < "$work/timing.out" | sed 's/^/    /'
    [ "$timed" -eq 0 ] && pass "the retrace keeps 70 a second and the clock 18.2 under Windows" ||
        fail "the machine's timing under Windows (status $timed)"
    # "1000 Hz at 0.512 s for about 499.8 ms": where each tone starts and how long it sounds.
    high=$("$probe" tones "$work/timing.raw" 1000 | head -1)
    low=$("$probe" tones "$work/timing.raw" 500 | head -1)
    if awk -v h="$high" -v l="$low" 'BEGIN {
            split(h, a, " "); split(l, b, " ")
            exit !(a[8] > 485 && a[8] < 515 && b[8] > 985 && b[8] < 1015 &&
                   b[4] - a[4] > 0.485 && b[4] - a[4] < 0.515) }'; then
        pass "tones sound their lengths in order: $high; $low"
    else
        fail "the tones as recorded: '$high', '$low' (0.5 s of 1000 Hz, then 1 s of 500 Hz)"
    fi
else
    fail "no $timing (./windows.sh --tests builds it)"
fi

# ---- The game from a folder of its own, the player's files in %APPDATA%\Vorna ----------------
game=$work/game
mkdir -p "$game"
cp "$out/Vorna/"* "$game/"
rm -f "$game/vorna.ini" "$game/vorna.scr" "$game/portable.txt"
appdata=$(wine_appdata)/Vorna
rm -rf "$appdata"
# A table whose last place holds -1 points: a game of no rows (0 points) earns a place on it.
mkdir -p "$appdata"
sed '$!b; s/^ *0 /-1 /' "$out/data/vorna.scr" > "$appdata/vorna.scr"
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

# ---- A waiting game's cost (rest_cost.sh) -------------------------------------------------------
. "$here/rest_cost.sh"
check_menu_rest

# ---- Stopped from outside, and an error ---------------------------------------------------------
# Ctrl+C in the terminal the game was started from (Wine hands it on as the console's Ctrl+C):
# a clean end, status 0, the desktop's settings saved on the way out.
# The terminal's session is the shell script starts there: its process group, named by the pid
# that shell writes first, holds the game and nothing else, so the Ctrl+C goes to that group by
# its number, as the terminal's own would.
rm -f "$appdata/desktop.ini" "$work/ctrl-c.group"
script -qfc "echo \$\$ >'$work/ctrl-c.group'; SDL_AUDIODRIVER=dummy wine ./vorna.exe >'$work/ctrl-c.out' 2>'$work/ctrl-c.err'; echo \$? >'$work/ctrl-c.status'" \
    /dev/null </dev/null >/dev/null 2>&1 &
terminal_pid=$!
wait_line ctrl-c "InitVGA" && sleep 1
group=$(cat "$work/ctrl-c.group" 2>/dev/null)
# Ctrl+C again each second until the game has ended: on a busy machine Wine may not yet hand the
# first one on to the game; a second one is the same stop. Wine's own teardown after the game
# takes seconds there too, so the bound is generous.
for tick in $(seq 600); do
    [ -s "$work/ctrl-c.status" ] && break
    kill -0 "$terminal_pid" 2>/dev/null || break
    if [ $((tick % 10)) -eq 1 ] && [ "$group" -gt 1 ] 2>/dev/null; then
        kill -INT -- "-$group" 2>/dev/null
    fi
    sleep 0.1
done
wait "$terminal_pid" 2>/dev/null
[ "$(cat "$work/ctrl-c.status" 2>/dev/null)" = 0 ] && [ -f "$appdata/desktop.ini" ] &&
    pass "Ctrl+C in its terminal ends the game cleanly with status 0" ||
    fail "Ctrl+C: status $(cat "$work/ctrl-c.status" 2>/dev/null), desktop.ini $(ls "$appdata")"
wineserver -w

# An error: the report in the window, then its reason in a message box, then its status.
mkdir -p "$work/no-data"
start_exe error ./vorna.exe --data-dir 'Z:'"${work//\//\\}"'\no-data' || true
box=
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Vorna: error 53$' 2>/dev/null | tail -1)
    grep -q "^Error Num: *53" "$work/error.out" 2>/dev/null && [ -n "$box" ] && break
    box=
    sleep 0.2
done
if [ -n "$box" ]; then
    window=$box
    shot error-box
    pass "an error: the report, then a message box ($(xdotool getwindowgeometry "$box" | awk '/Geometry/ {print $2}'))"
    xdotool key --window "$box" Return
else
    fail "an error showed no message box"
fi
grep -q 'cannot read .*no-data.vorna.pce: File not found' "$work/error.err" &&
    pass "its reason on standard error names the file" || fail "no reason: $(tail -1 "$work/error.err")"
wait_exit 15 && [ "$status" -eq 53 ] && pass "and the game ends with status 53" ||
    fail "after the error box: status $status"

check_error_boxes
check_lone_program

# ---- The installer, silent, for the player alone -----------------------------------------------
cd "$work" || exit 1
local_programs=$(dirname "$(wine_appdata)")/Local/Programs/Vorna
start_menu="$(wine_appdata)/Microsoft/Windows/Start Menu/Programs"
key_name='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorna'
timeout 120 wine "$installer" /S >"$work/install.out" 2>&1
installed=$?
[ "$installed" -eq 0 ] && [ -f "$local_programs/vorna.exe" ] &&
    [ -f "$local_programs/data/vorna.pce" ] && [ -f "$local_programs/uninstall.exe" ] &&
    pass "the installer (/S) installs into %LOCALAPPDATA%\\Programs\\Vorna without asking" ||
    fail "silent install: status $installed, $(ls "$local_programs" 2>&1 | tr '\n' ' ')"
[ ! -e "$local_programs/vorna.ini" ] && [ ! -e "$local_programs/data/vorna.ini" ] &&
    pass "the installed folder holds no player's files" ||
    fail "the installer put a vorna.ini into the program's folder"
[ -f "$start_menu/Vorna.lnk" ] && pass "a Start-menu shortcut" || fail "no $start_menu/Vorna.lnk"
wine reg query "$key_name" >"$work/entry.txt" 2>&1
tr -d '\r' < "$work/entry.txt" > "$work/entry"
for value in "DisplayName.*Vorna" "DisplayVersion.*$version" "Publisher.*Vorna developers" \
    'UninstallString.*uninstall.exe' 'DisplayIcon.*vorna.exe'; do
    grep -q "$value" "$work/entry" || fail "the Apps & Features entry lacks $value"
done
grep -q "DisplayVersion.*$version" "$work/entry" &&
    pass "an Apps & Features entry with its version, publisher and uninstaller"

# The shortcut's target starts the game, which keeps the player's files in %APPDATA%\Vorna.
rm -f "$appdata/desktop.ini"
start_exe shortcut start /wait /unix "$start_menu/Vorna.lnk" ||
    fail "the shortcut started no game window"
if [ -n "$window" ] && wait_picture shortcut shortcut-title "$work/title-picture.png" 15; then
    pass "the shortcut's game shows the title"
else
    fail "the shortcut's game shows no title"
fi
close_window
wait_exit 15 || fail "the shortcut's game did not end"
# Started through the shell: the game itself may end a moment after its starter. Every Windows
# program of this run's own prefix has ended when its server has.
timeout 30 wineserver -w
[ -f "$appdata/desktop.ini" ] && pass "the installed game keeps its files in %APPDATA%\\Vorna" ||
    fail "the installed game wrote no desktop.ini into $appdata"

# The uninstaller removes the program, its shortcut and its entry, and keeps the player's files.
timeout 60 wine "$local_programs/uninstall.exe" /S >"$work/uninstall.out" 2>&1
for _ in $(seq 100); do
    [ -e "$local_programs" ] || break
    sleep 0.3
done
[ ! -e "$local_programs" ] && pass "the uninstaller removes the program" ||
    fail "left after uninstalling: $(find "$local_programs" | head -5 | tr '\n' ' ')"
[ ! -e "$start_menu/Vorna.lnk" ] && pass "and its shortcut" || fail "the shortcut is still there"
wine reg query "$key_name" >/dev/null 2>&1 && fail "the Apps & Features entry is still there" ||
    pass "and its Apps & Features entry"
[ -f "$appdata/vorna.scr" ] && [ -f "$appdata/vorna.ini" ] && grep -q Wine "$appdata/vorna.scr" &&
    pass "the player's files stay after uninstalling" ||
    fail "the uninstaller took the player's files"

# ---- The installer as a player clicks through it, and while the game runs -----------------------
check_installer_pages
check_while_running

# ---- The zip, unpacked into a fresh folder, plays portable ---------------------------------------
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip_file") || fail "the zip does not unpack"
for text in README.txt LICENSE.txt; do
    [ "$(grep -c $'\r$' "$work/unpacked/Vorna/$text")" -eq "$(wc -l < "$work/unpacked/Vorna/$text")" ] ||
        fail "$text has lines without Windows line ends"
done
check_readme_table "$work/unpacked/Vorna/README.txt"
check_icon_file "$out/vorna.ico"
check_program_resources "$work/unpacked/Vorna/vorna.exe"
check_program_resources "$work/unpacked/Vorna/vorna-pic.exe"
check_zip_holds_no_player_files "$zip_file"
check_zip_names_apart_on_windows "$zip_file"
ls "$appdata" > "$work/appdata.before"
cp "$appdata/vorna.scr" "$work/appdata.scr.before"
game=$work/unpacked/Vorna
cd "$game" || exit 1
start_exe portable ./vorna.exe || fail "the unpacked game opened no window"
wait_picture portable portable-title "$work/title-picture.png" 15 ||
    fail "the unpacked game shows no title"
key space
sleep 2.5
key Return
sleep 4
shot portable-game
[ "$(count portable-game 92 14 102 184 25 27)" -eq 1881 ] &&
    pass "the unpacked zip plays" || fail "the unpacked game shows no well"
close_window
wait_exit 15 && [ "$status" -eq 0 ] || fail "the unpacked game did not end cleanly ($status)"
[ -f "$game/desktop.ini" ] && ls "$appdata" | cmp -s - "$work/appdata.before" &&
    cmp -s "$appdata/vorna.scr" "$work/appdata.scr.before" &&
    pass "portable: its files stay in its own folder, %APPDATA%\\Vorna untouched" ||
    fail "portable: desktop.ini beside it: $([ -f "$game/desktop.ini" ] && echo yes || echo no)"
[ -s "$game/vorna.ini" ] && [ -s "$game/vorna.scr" ] &&
    pass "portable: the first start makes vorna.ini and vorna.scr in the folder" ||
    fail "portable: no vorna.ini or vorna.scr made beside the game"
check_zip_update "$zip_file"
check_read_only_folder

# ---- On a scaled display -------------------------------------------------------------------------
check_display_scales

# ---- Under a window manager ---------------------------------------------------------------------
check_window_place

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
