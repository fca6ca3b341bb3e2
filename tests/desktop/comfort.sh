#!/bin/bash
# The desktop comforts in the real window on a virtual X display: the machine frozen while its
# window is left (and its speaker sounding again after), volume 0 and the F8 mute silent in the
# recording, volume 50 half of 100, keys of the player's own, the window coming back at its size
# and place, and the integer scaling's black bars.
#
#   tests/desktop/comfort.sh BUILD_DIR [PART]
#
# PART is one of freeze, sound, keys, window and scaling, each with its own display and game
# folder, so that the parts can run side by side; without it every part runs, one after the
# other. Exit status: 0 passed, 1 failed, 77 skipped (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: comfort.sh BUILD_DIR [PART]}" && pwd)
only=${2:-}
case "$only" in
'' | freeze | sound | keys | window | scaling) ;;
*) echo "usage: comfort.sh BUILD_DIR [freeze|sound|keys|window|scaling]" >&2; exit 2 ;;
esac
# part NAME: true when this run takes that part
part() { [ -z "$only" ] || [ "$only" = "$1" ]; }
probe=$build/vorna-probe
work=$(mktemp -d /tmp/vorna-comfort-XXXXXX)
xvfb_pid=
game_pid=
other_pid=

. "$(cd "$(dirname "$0")" && pwd)/verdicts.sh"

finish() {
    end_processes "$game_pid" "$other_pid" "$xvfb_pid"
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xdotool import xlogo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$probe" ] || skip "no $probe (configure with -DVORNA_WITH_SDL=ON)"
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
for name in vorna.pal vorna.pce vorna.ini vorna.scr Title_1.vrn Menu_1.vrn Lev1_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

. "$(cd "$(dirname "$0")" && pwd)/session.sh"
start_display || skip "Xvfb did not start"
# The other window that takes the focus, there from the start.
xlogo -geometry 200x200+1000+700 &
other_pid=$!
other=$(find_window 50 --onlyvisible --name '^xlogo$')
[ -n "$other" ] || skip "the other window did not appear"

game=$work/game
cp -r "$build/game" "$game"
rm -f "$game"/vorna-*.png "$game"/desktop.ini
cd "$game" || exit 1

key() {
    xdotool key --delay 120 "$@"
}
shot() {
    import -window "$window" "$work/$1.png" 2>/dev/null || fail "no screenshot $1"
}
# The processor time the game has used so far, in clock ticks (user + system).
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$game_pid/stat"
}
# How often the game's main thread has gone to sleep and woken up so far.
wakeups() {
    awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game_pid/task/$game_pid/status"
}
stop_game() {  # sets status
    kill -TERM "$game_pid"
    for _ in $(seq 60); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    wait "$game_pid" 2>/dev/null
    status=$?
    game_pid=
}
# within SECONDS COMMAND...: true once the command succeeds, trying for up to SECONDS: what
# the game has to do, it does however long this machine takes to get there.
within() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# The left wall shows in its shades (a busy machine may take longer over the banner).
wall_shown() {
    local shades wall
    shades=" $("$probe" colour vorna.pal 25) | $("$probe" colour vorna.pal 26) | $("$probe" colour vorna.pal 27) "
    if [ "${1:-}" = integer ]; then
        wall=$("$probe" pixel "$work/ingame.png" $((97 * 3 + 1)) $((60 + 100 * 3)))
        [[ "$shades" == *" $wall "* ]]
    else
        [ "$("$probe" count "$work/ingame.png" 92 14 102 184 vorna.pal 25 27)" -eq 1881 ]
    fi
}
# From the title to the first piece of a game; $1 "integer" for the integer scaling's window.
into_game() {
    sleep 2.5
    key space
    sleep 2
    key Down Up Return
    sleep 3
    for _ in $(seq 20); do
        shot ingame
        wall_shown "${1:-}" && return 0
        sleep 0.25
    done
    fail "no game on the screen"
    return 1
}
# run NAME: the game started with the desktop.ini in place, waited for until it has its
# picture mode (a loaded machine, or a checked build, takes its time to get there).
run() {
    if ! start_vorna "$1"; then
        fail "$1: no window"
        return 1
    fi
    for _ in $(seq 200); do
        grep -qx "InitVGA" "$work/$1.out" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "$1: the game did not start"
    return 1
}

# Seven steps left: the piece reaches the wall, the rest are refused with a 500 Hz tone.
refusals() {
    key Left Left Left Left Left Left Left Left
    sleep 0.5
}

# ---- Frozen while the window is left ---------------------------------------------------------
# Another window takes the focus for five seconds.
focus_away() {
    xdotool windowfocus --sync "$other"
    sleep 0.5
    shot "$1-start"
    before=$(cpu_ticks)
    woke=$(wakeups)
    sleep 5
    after=$(cpu_ticks)
    woke=$(($(wakeups) - woke))
    shot "$1-end"
    changed=$(compare -metric AE "$work/$1-start.png" "$work/$1-end.png" null: 2>&1)
    used=$((after - before))
}
focus_back() {
    xdotool windowfocus --sync "$window"
}

if part freeze && run freeze; then
    into_game
    focus_away frozen
    [ "$changed" = 0 ] && pass "frozen for 5 s: the picture (the falling piece) stood still" ||
        fail "frozen: $changed pixels changed in 5 s"
    # Five seconds are 500 ticks.
    [ "$used" -le 5 ] && pass "frozen: $used ticks of processor time in 5 s" ||
        fail "frozen: $used ticks of processor time in 5 s"
    # It wakes four times a second to look at the window system, and for nothing else.
    [ "$woke" -le 30 ] && pass "frozen: the game woke $woke times in 5 s" ||
        fail "frozen: the game woke $woke times in 5 s"
    focus_back
    sleep 3
    shot thawed
    went=$(compare -metric AE "$work/frozen-end.png" "$work/thawed.png" null: 2>&1)
    [ "$went" != 0 ] && pass "focus back: the game goes on" || fail "focus back: nothing moved"
    # And its speaker with it: the refusals at the wall sound (500 Hz) in the recording.
    cp "$work/freeze.raw" "$work/freeze-before.raw"
    before=$("$probe" tones "$work/freeze-before.raw" 500 | tail -1)
    refusals
    # Until the refusals have reached the recording, however long this machine takes.
    more_refusals() { [ "$("$probe" tones "$work/freeze.raw" 500 | tail -1)" -gt "$before" ]; }
    within 5 more_refusals
    stop_game
    after=$("$probe" tones "$work/freeze.raw" 500 | tail -1)
    [ "$after" -gt "$before" ] && pass "focus back: the speaker sounds again ($((after - before)) refusal tones)" ||
        fail "focus back: no refusal tone after the freeze ($before before, $after after)"
fi
# Without the freeze the piece falls on while the window is left.
printf 'pause_when_inactive = no\n' >desktop.ini
if part freeze && run no-freeze; then
    into_game
    focus_away unfrozen
    [ "$changed" != 0 ] &&
        pass "pause_when_inactive = no: the game goes on without the focus ($used ticks, $woke wake-ups in 5 s)" ||
        fail "pause_when_inactive = no: the picture stood still"
    focus_back
    stop_game
fi

# ---- Volume and mute ---------------------------------------------------------------------------
recorded() {  # some sound in the recording NAME
    [ "$("$probe" peak "$work/$1.raw")" -gt 0 ]
}
if part sound; then
    for volume in 100 50 0; do
        # A line the game cannot use is reported and passed over.
        printf 'volume = %s\ncolour = blue\n' "$volume" >desktop.ini
        run "volume-$volume" || continue
        into_game
        refusals
        # Audible levels: until the refusals have reached the recording.
        [ "$volume" -eq 0 ] || within 5 recorded "volume-$volume"
        stop_game
        peak=$("$probe" peak "$work/volume-$volume.raw")
        eval "peak_$volume=$peak"
    done
    reports=$(grep -c 'unknown key "colour"' "$work/volume-0.err")
    [ "$reports" -eq 1 ] && pass "desktop.ini: an unknown key is reported once on standard error" ||
        fail "desktop.ini: the unknown key was reported $reports times"
    [ "${peak_0:-1}" -eq 0 ] && pass "volume 0: the recording is silent" ||
        fail "volume 0: peak ${peak_0:-none}"
    if [ "${peak_100:-0}" -gt 0 ] && [ "${peak_50:-0}" -gt 0 ]; then
        ratio=$((peak_50 * 100 / peak_100))
        [ "$ratio" -ge 45 ] && [ "$ratio" -le 55 ] &&
            pass "volume 50 peaks at $ratio % of volume 100 ($peak_50 of $peak_100)" ||
            fail "volume 50 peaks at $ratio % of volume 100 ($peak_50 of $peak_100)"
    else
        fail "no tones at volume 100 or 50 (${peak_100:-none}, ${peak_50:-none})"
    fi
fi

rm -f desktop.ini
if part sound && run mute; then
    sleep 1
    key F8
    retitled() {
        title=$(xdotool getwindowname "$window")
        [ "$title" != "Vorna" ]
    }
    within 5 retitled && pass "F8: the title says \"$title\"" || fail "F8: title unchanged"
    into_game
    refusals
    stop_game
    peak=$("$probe" peak "$work/mute.raw")
    [ "$peak" -eq 0 ] && pass "muted: the recording is silent" || fail "muted: peak $peak"
fi

# ---- Keys of the player's own --------------------------------------------------------------------
printf 'key_left = a\nkey_drop = space\n' >desktop.ini
if part keys && run extra-keys; then
    into_game
    key a a a a a a a a  # to the left wall, the rest refused
    sleep 0.5
    shot extra-left
    beside=$("$probe" count "$work/extra-left.png" 103 5 113 50 vorna.pal 1 21)
    [ "$beside" -gt 0 ] && pass "key_left = a: the piece went to the left wall" ||
        fail "key_left = a: no piece cells beside the left wall"
    xdotool key space
    shot extra-dropped
    landed=$("$probe" count "$work/extra-dropped.png" 103 149 223 184 vorna.pal 1 21)
    [ "$landed" -ge 396 ] && pass "key_drop = space: the piece is on the ground at once" ||
        fail "key_drop = space: $landed piece pixels in the bottom four rows (396 wanted)"
    stop_game
    refused=$("$probe" tones "$work/extra-keys.raw" 500 | tail -1)
    [ "$refused" -ge 1 ] && pass "key_left = a at the wall: the refusal tone ($refused)" ||
        fail "key_left = a at the wall: no refusal tone"
fi

# ---- The window comes back as it was left --------------------------------------------------------
rm -f desktop.ini
if part window && run place; then
    xdotool windowsize --sync "$window" 800 600
    xdotool windowmove --sync "$window" 130 70
    sleep 0.5
    stop_game
    grep -qx "window_width = 800" desktop.ini && grep -qx "window_height = 600" desktop.ini &&
        grep -qx "window_x = 130" desktop.ini && grep -qx "window_y = 70" desktop.ini &&
        pass "leaving writes the window's size and place into desktop.ini" ||
        fail "desktop.ini after leaving: $(tr '\n' ' ' <desktop.ini)"
fi
if part window && run placed-again; then
    geometry=$(xdotool getwindowgeometry "$window" | tr -s ' ' | tr '\n' ' ')
    case "$geometry" in
    *"Position: 130,70 "*"Geometry: 800x600"*)
        pass "the window comes back at 800x600, at 130,70" ;;
    *) fail "the window came back as: $geometry" ;;
    esac
    stop_game
fi

# Full screen is written down when it is switched, and the next run starts in it.
if part window && run fullscreen; then
    sleep 1
    key F11
    within 5 grep -qx "fullscreen = yes" desktop.ini && pass "F11 writes fullscreen = yes at once" ||
        fail "after F11: $(tr '\n' ' ' <desktop.ini)"
    stop_game
fi
# Without a window manager on the virtual display the window keeps its size in full screen;
# that the next run starts in full screen shows in its first F11, which leaves it.
if part window && run fullscreen-again; then
    sleep 1
    key F11
    within 5 grep -qx "fullscreen = no" desktop.ini &&
        pass "the next run starts in full screen: its F11 goes back to the window" ||
        fail "the next run's F11: $(tr '\n' ' ' <desktop.ini)"
    stop_game
fi

# A desktop.ini that can be neither read nor written (a folder in its place) is said, left as
# it is, and nothing else.
rm -f desktop.ini
mkdir desktop.ini
if part window && run unwritable; then
    sleep 1
    stop_game
    [ "$status" -eq 0 ] && grep -q "cannot read .*desktop.ini: Is a directory" "$work/unwritable.err" &&
        grep -q "desktop.ini is left as it is" "$work/unwritable.err" && [ -d desktop.ini ] &&
        pass "an unwritable desktop.ini is reported and the game ends as usual" ||
        fail "unwritable desktop.ini: status $status, $(head -3 "$work/unwritable.err")"
fi
rmdir desktop.ini

# ---- Integer scaling ---------------------------------------------------------------------------
printf 'scaling = integer\nwindow_width = 960\nwindow_height = 720\n' >desktop.ini
if part scaling && run integer; then
    # 3 x 3 blocks: a 960 x 600 picture with bars of 60 rows above and below; the wall is
    # found where those blocks put it.
    into_game integer && pass "integer scaling: the wall 3 pixels a pixel, below a bar of 60 rows"
    # Where the sharp picture shows its backdrop, the integer one leaves black bars.
    bars=
    for point in "10 55" "950 55" "480 5" "480 700" "10 700"; do
        bars="$bars $("$probe" pixel "$work/ingame.png" $point | tr ' ' ',')"
    done
    [ "$bars" = " 0,0,0 0,0,0 0,0,0 0,0,0 0,0,0" ] && pass "integer scaling: the bars are black" ||
        fail "integer scaling: bars show$bars"
    stop_game
fi

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
