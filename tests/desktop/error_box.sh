#!/bin/bash
# The error report's reason in a message box for a player who cannot see standard error: a
# folder the game may not make (error 70). What the box would say is recorded by the game's
# test hook (VORNA_ERROR_BOX_RECORD); then the real box on the virtual display, a stop signal
# while it is shown, and under a window manager (openbox) its OK, after which the game ends as
# it would have without the box.
#
#   tests/desktop/error_box.sh BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: error_box.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/vorna-box-XXXXXX)
xvfb_pid=
game_pid=
wm_pid=

. "$(cd "$(dirname "$0")" && pwd)/verdicts.sh"

finish() {
    end_processes "$game_pid" "$wm_pid" "$xvfb_pid"
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xwininfo xprop xdotool openbox import script setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
for name in vorna.pal vorna.pce vorna.ini vorna.scr Title_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

. "$(cd "$(dirname "$0")" && pwd)/session.sh"
start_display || skip "Xvfb did not start"

# The game and a folder it may not write into, for a player who is not root (root may write
# anywhere: the game then runs as nobody).
chmod 755 "$work"
game=$work/game
cp -r "$build/game" "$game"
rm -f "$game"/desktop.ini
mkdir -m 555 "$work/locked"
mkdir -m 777 "$work/notes"
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The checked build's list of known leaks, where that player may read it.
    if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]]; then
        cp "${BASH_REMATCH[1]}" "$work/leaks.supp" && chmod 644 "$work/leaks.supp"
        export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/leaks.supp}
    fi
fi
cd "$game" || exit 1
# vorna NAME [ENV...]: the game with its output in $work/NAME.out and .err, in the background.
vorna() {
    local name=$1
    shift
    env SDL_AUDIODRIVER=dummy "$@" "${as_player[@]}" ./vorna --save-dir "$work/locked/player" \
        >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
}

# ---- What the box says -------------------------------------------------------------------------
record=$work/notes/box.txt
vorna recorded VORNA_ERROR_BOX_RECORD="$record"
wait_exit 30 || fail "the game did not end"
reason=$(grep -m1 '^vorna: cannot create' "$work/recorded.err")
if [ "$status" = 70 ] && grep -qx "Error Num:  70 " "$work/recorded.out" &&
    [[ "$reason" == *"$work/locked/player: Permission denied" ]]; then
    pass "a folder it may not make: the report as ever (70), the reason on standard error"
else
    fail "status $status, report $(head -1 "$work/recorded.out"), reason '$reason'"
fi
if [ -f "$record" ] && [ "$(head -1 "$record")" = "Vorna: error 70" ] &&
    grep -qxF "$reason" "$record" && grep -q 'README' "$record" &&
    grep -q '"Your files"' "$record"; then
    pass "the box says the error, the reason line and where the table of errors is"
else
    fail "the box would say: $(tr '\n' '|' <"$record" 2>/dev/null)"
fi

# Standard error on a terminal shows the reason itself: no box.
rm -f "$record"
script -qec "env SDL_AUDIODRIVER=dummy VORNA_ERROR_BOX_RECORD='$record' ${as_player[*]} \
    ./vorna --save-dir '$work/locked/player'" /dev/null >"$work/terminal.out" 2>&1 </dev/null
if grep -q "Permission denied" "$work/terminal.out" && [ ! -e "$record" ]; then
    pass "with standard error on a terminal, no box"
else
    fail "on a terminal: box record $(cat "$record" 2>/dev/null | head -1), output $(head -3 "$work/terminal.out")"
fi

# ---- The real box, and a stop while it is shown ---------------------------------------------------
# The box's window by its title (its name is UTF-8, which xdotool does not read).
box_window() {
    xwininfo -root -tree | awk '/"Vorna: error 70"/ {print $1}'
}
vorna real
box=
for _ in $(seq 200); do
    box=$(box_window)
    [ -n "$box" ] && break
    sleep 0.1
done
if [ -n "$box" ]; then
    pass "the box is shown after the report"
    import -window root "$work/box.png" 2>/dev/null
    kill -TERM "$game_pid"
    if wait_exit 2; then
        left=$(box_window)
        [ "$status" = 70 ] && [ -z "$left" ] &&
            pass "a stop signal while the box is shown closes it and ends the game with 70" ||
            fail "stopped while the box was shown: status $status, box still there: ${left:-no}"
    else
        fail "a stop signal did not end the game while the box was shown"
    fi
else
    fail "no box appeared: $(head -3 "$work/real.err")"
fi

# The box goes with the game, however the game ends: by a signal it does not handle, or by
# SIGKILL.
# shown NAME: starts the game and waits for its box; false when none appeared
shown() {
    vorna "$1"
    box=
    for _ in $(seq 200); do
        box=$(box_window)
        [ -n "$box" ] && return 0
        sleep 0.1
    done
    fail "$1: no box appeared: $(head -3 "$work/$1.err")"
    return 1
}
for signal in USR1 KILL; do
    shown "killed-$signal" || continue
    kill "-$signal" "$game_pid"
    wait_exit 2
    left=$box
    for _ in $(seq 50); do
        left=$(box_window)
        [ -z "$left" ] && break
        sleep 0.1
    done
    [ "$status" = $((128 + $(kill -l "$signal"))) ] && [ -z "$left" ] &&
        pass "the game ended by SIG$signal while the box was shown: the box went with it" ||
        fail "SIG$signal while the box was shown: status $status, the box still there: ${left:-no}"
done

# Under openbox the box has the focus: Enter takes its OK, and the game ends with its code, its
# own connection to the display unharmed by the box's.
start_openbox
vorna ok
box=
for _ in $(seq 200); do
    box=$(box_window)
    [ -n "$box" ] && break
    sleep 0.1
done
if [ -n "$box" ]; then
    sleep 0.5
    import -window root "$work/box-openbox.png" 2>/dev/null
    xdotool key Return
    if wait_exit 5; then
        if [ "$status" = 70 ] && ! grep -q "connection to the display" "$work/ok.err"; then
            pass "under openbox, Enter takes the box's OK and the game ends with 70"
        else
            fail "after the box's OK: status $status, $(tail -2 "$work/ok.err" | tr '\n' ' ')"
        fi
    else
        fail "Enter under openbox did not close the box"
    fi
else
    fail "no box under openbox: $(head -3 "$work/ok.err")"
fi

# The display goes while the box is shown: the game ends with the error's code all the same.
if shown display-gone; then
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    if wait_exit 5; then
        [ "$status" = 70 ] &&
            pass "the display gone while the box was shown: the game ends with 70" ||
            fail "the display gone while the box was shown: status $status"
    else
        fail "the display gone while the box was shown: the game did not end"
    fi
fi

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
