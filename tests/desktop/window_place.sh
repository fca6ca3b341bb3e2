#!/bin/bash
# The window's place under a real window manager (openbox on a virtual X display): it comes back
# exactly where it was left, run after run, a place that would leave it mostly off the display
# (or its title bar out of reach) is not kept, and a display smaller than the game's usual
# window gets a window no larger than itself.
#
#   tests/desktop/window_place.sh BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: window_place.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/vorna-place-XXXXXX)
xvfb_pid=
game_pid=
wm_pid=
panel_pid=

. "$(cd "$(dirname "$0")" && pwd)/verdicts.sh"

stop_display() {
    end_processes "$panel_pid" "$wm_pid" "$xvfb_pid"
    wm_pid=
    panel_pid=
    xvfb_pid=
}
finish() {
    end_processes "$game_pid"
    stop_display
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xdotool xwininfo xprop openbox import xlogo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
for name in vorna.pal vorna.pce vorna.ini vorna.scr Title_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

. "$(cd "$(dirname "$0")" && pwd)/session.sh"

game=$work/game
cp -r "$build/game" "$game"
rm -f "$game"/vorna-*.png "$game"/desktop.ini
cd "$game" || exit 1

stop_game() {
    kill -TERM "$game_pid"
    wait "$game_pid" 2>/dev/null
    game_pid=
}
# The window as the display has it: "X Y W H" of the game's own window (inside any frame).
geometry() {
    xwininfo -id "$window" | awk '
        /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# The window's place as desktop.ini keeps it: "X Y W H".
kept() {
    awk -F' *= *' '/^window_x/ {x = $2} /^window_y/ {y = $2} /^window_width/ {w = $2}
        /^window_height/ {h = $2} END {print x, y, w, h}' desktop.ini
}
# run NAME: the game until its window has settled where the window manager put it.
run() {
    start_vorna "$1" || {
        fail "$1: no window"
        return 1
    }
    local before= now
    for _ in $(seq 40); do
        now=$(geometry)
        [ "$now" = "$before" ] && return 0
        before=$now
        sleep 0.25
    done
    return 0
}

# ---- Under openbox ---------------------------------------------------------------------------
start_display || skip "Xvfb did not start"
start_openbox || skip "openbox did not take the display"

# Left somewhere, started three times: the same place each time, in the window and in the file.
printf 'window_x = 100\nwindow_y = 180\nwindow_width = 640\nwindow_height = 480\n' >desktop.ini
places=
for attempt in 1 2 3; do
    run "again-$attempt" || break
    places="$places $(geometry | tr ' ' ,)"
    [ "$attempt" = 1 ] && import -window root "$work/openbox.png" 2>/dev/null
    stop_game
    places="$places/$(kept | tr ' ' ,)"
done
set -- $places
if [ $# -eq 3 ] && [ "$1" = "$2" ] && [ "$2" = "$3" ] && [ "${1#*/}" = "100,180,640,480" ]; then
    pass "under openbox the window comes back where it was, three starts running ($1)"
else
    fail "under openbox, three starts (window/desktop.ini):$places"
fi

# Moved by the player, it comes back where it was moved to.
if run moved; then
    xdotool windowmove --sync "$window" 420 300
    sleep 0.5
    left=$(geometry)
    stop_game
    if run moved-back; then
        back=$(geometry)
        [ "$back" = "$left" ] && pass "moved under openbox, it comes back there ($back)" ||
            fail "moved under openbox to $left, it came back at $back"
        stop_game
    fi
fi

# Full screen and back (F11) under openbox: the window returns to its place, and that place
# is what is kept.
if run fullscreen; then
    left=$(geometry)
    xdotool key --window "$window" F11
    sleep 1
    read -r _ _ w h < <(geometry)
    xdotool key --window "$window" F11
    sleep 1
    back=$(geometry)
    stop_game
    [ "$w x $h" = "1280 x 1024" ] && pass "F11 under openbox: the whole display" ||
        fail "F11 under openbox: $w x $h"
    [ "$back" = "$left" ] && grep -qx "fullscreen = no" desktop.ini &&
        pass "F11 twice: the window is back at $back" ||
        fail "F11 twice: the window was at $left, came back at $back"
    if run fullscreen-after; then
        now=$(geometry)
        stop_game
        [ "$now" = "$left" ] && pass "and the next start opens it there again" ||
            fail "after F11 twice the next start opened at $now, not $left"
    fi
fi

# Places that leave too little of the window on the display, or its title bar beyond reach:
# the window opens in the middle, whole.
for place in "1200 780" "-700 300" "300 -10" "300 1000"; do
    set -- $place
    printf 'window_x = %s\nwindow_y = %s\nwindow_width = 960\nwindow_height = 720\n' "$1" "$2" \
        >desktop.ini
    run "far-$1-$2" || continue
    read -r x y w h < <(geometry)
    stop_game
    if [ "$w" = 960 ] && [ "$h" = 720 ] && [ "$x" -ge 150 ] && [ "$x" -le 170 ] &&
        [ "$y" -ge 140 ] && [ "$y" -le 190 ]; then
        pass "left at $1,$2 (too little of it on the display): it opens centred at $x,$y"
    else
        fail "left at $1,$2: the window opened at $x,$y, $w x $h"
    fi
done
# Half of it on the display with the title bar whole is enough.
printf 'window_x = 300\nwindow_y = 600\nwindow_width = 960\nwindow_height = 720\n' >desktop.ini
if run half-on; then
    read -r x y _ _ < <(geometry)
    stop_game
    [ "$(kept)" = "300 600 960 720" ] && pass "half on the display: the place is kept ($x,$y)" ||
        fail "half on the display: kept as $(kept), shown at $x,$y"
fi

# A panel along the top that keeps 200 rows for itself (any window that asks the window
# manager to leave it room): a window without a place opens in the middle of what is left,
# never under the panel.
xlogo -name vorna-panel -geometry 1280x40+0+0 >/dev/null 2>&1 &
panel_pid=$!
panel=$(find_window 50 --classname '^vorna-panel$')
[ -n "$panel" ] && xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 200, 0"
area=
for _ in $(seq 50); do
    area=$(xprop -root _NET_WORKAREA 2>/dev/null)
    [[ "$area" == *"= 0, 200, 1280, 824"* ]] && break
    sleep 0.1
done
if [[ "$area" != *"= 0, 200, 1280, 824"* ]]; then
    fail "the panel left no room of its own: $area"
else
    printf 'window_width = 960\nwindow_height = 720\n' >desktop.ini
    if run panel; then
        read -r x y w h < <(geometry)
        stop_game
        # The usable area is 1280 x 824 from row 200: the window's frame at 160,252.
        if [ "$w" = 960 ] && [ "$h" = 720 ] && [ "$x" -ge 150 ] && [ "$x" -le 170 ] &&
            [ "$y" -ge 252 ] && [ "$y" -le 290 ]; then
            pass "beside a panel of 200 rows the window opens centred below it, at $x,$y"
        else
            fail "beside a panel of 200 rows the window opened at $x,$y, $w x $h"
        fi
    fi
fi
stop_display

# ---- A display smaller than the usual window -------------------------------------------------
rm -f desktop.ini
start_display 320x200 || skip "Xvfb did not start at 320x200"
if run tiny; then
    read -r x y w h < <(geometry)
    stop_game
    if [ "$w" -le 320 ] && [ "$h" -le 200 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ]; then
        pass "on a 320x200 display the window is $w x $h at $x,$y, wholly on it"
    else
        fail "on a 320x200 display the window is $w x $h at $x,$y"
    fi
fi
# A size below the least the game takes back is not kept: the next start finds nothing to
# say about desktop.ini.
if run tiny-again; then
    stop_game
    if grep -q 'desktop\.ini' "$work/tiny-again.err"; then
        fail "after a window on a 320x200 display: $(grep 'desktop\.ini' "$work/tiny-again.err")"
    else
        pass "a window on a 320x200 display leaves desktop.ini readable as it is"
    fi
fi
stop_display

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
