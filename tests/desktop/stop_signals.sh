#!/bin/bash
# Stop signals and a display that never answers. Against a listener that takes the connection
# and says nothing (a hung X server): the game gives up on it with error 5 and its reason, and
# SIGTERM, SIGINT or SIGHUP end it within a second though it is held up there, or cut the
# report's second short with the report's code as the status. On a virtual X display: SIGHUP
# (a closed terminal) stops the game as SIGTERM does, the window's size and place saved, and
# a stop during the error report leaves the report's code as the status.
#
#   tests/desktop/stop_signals.sh BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (tools or game pictures missing).
set -u
build=$(cd "${1:?usage: stop_signals.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/vorna-stops-XXXXXX)
here=$(cd "$(dirname "$0")" && pwd)
xvfb_pid=
game_pid=
silent_pid=

. "$here/verdicts.sh"

finish() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$build/vorna-silent-display" ] || skip "no $build/vorna-silent-display"
for name in vorna vorna.pal vorna.pce vorna.ini vorna.scr Title_1.vrn Menu_1.vrn; do
    [ -e "$build/game/$name" ] || skip "the game folder has no $name yet"
done

game=$work/game
cp -r "$build/game" "$game"
rm -f "$game"/desktop.ini
cd "$game" || exit 1

# Times are read from the shell itself ($EPOCHREALTIME, no process started) and the end of the
# game is taken from the wait for it, so that a busy machine adds as little as can be to what is
# measured.
# seconds FROM TO: the seconds between two readings, to two decimals
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# at_most SECONDS LIMIT: true when SECONDS <= LIMIT
at_most() { awk -v s="$1" -v l="$2" 'BEGIN { exit !(s <= l) }'; }
# wait_gone LIMIT: waits for the game to end, killing it after LIMIT seconds; sets status and
# ended (when it ended). False when it had to be killed.
wait_gone() {
    (sleep "$1" && kill -KILL "$game_pid" 2>/dev/null) &
    local guard=$!
    wait "$game_pid"
    status=$?
    ended=$EPOCHREALTIME
    kill -KILL "$guard" 2>/dev/null
    wait "$guard" 2>/dev/null
    game_pid=
    [ "$status" -ne 137 ]
}
# What the game said on standard error, without the recording driver's notes.
said() { grep -v '^CRITICAL: ' "$work/$1.err" | head -3 | tr '\n' ' '; }
# Starts the game; a hangup must reach it as the terminal would send it, whatever this shell
# was started with (nohup, a job without a terminal).
start() {  # NAME
    SDL_AUDIODRIVER=dummy env --default-signal=HUP,INT,TERM ./vorna >"$work/$1.out" \
        2>"$work/$1.err" &
    game_pid=$!
}

# ---- A display that never answers ---------------------------------------------------------------
exec 6< <(exec "$build/vorna-silent-display" 120)
silent_pid=$!
read -r -t 10 number <&6 || skip "the silent display did not start"
silent=127.0.0.1:$number

# Nobody stops it: the game gives up after its few seconds, with the report and its code.
began=$EPOCHREALTIME
DISPLAY=$silent start give-up
if wait_gone 20; then
    took=$(seconds "$began" "$ended")
    if [ "$status" -eq 5 ] && grep -qx "Error Num:  5 " "$work/give-up.out" &&
        grep -q "^vorna: cannot open the window: the display $silent did not answer" "$work/give-up.err"; then
        pass "a display that never answers: error 5 after $took s, with the reason: $(said give-up)"
    else
        fail "a display that never answers: status $status after $took s, $(said give-up)"
    fi
else
    fail "a display that never answers: the game still waited after 20 s"
fi

# Stopped while held up in the display's connection: gone within a second, and said why.
for signal in TERM INT HUP; do
    DISPLAY=$silent start "held-$signal"
    sleep 1.5
    if ! kill -0 "$game_pid" 2>/dev/null; then
        fail "SIG$signal, held up: the game ended before the signal: $(said "held-$signal")"
        continue
    fi
    sent=$EPOCHREALTIME
    kill "-$signal" "$game_pid"
    if wait_gone 3; then
        took=$(seconds "$sent" "$ended")
        expected=$((128 + $(kill -l "$signal")))
        if at_most "$took" 1.0 && [ "$status" -eq "$expected" ] &&
            grep -q "^vorna: SIG$signal while the display did not answer" "$work/held-$signal.err"; then
            pass "SIG$signal, held up by the display: gone in $took s, status $status"
        else
            fail "SIG$signal, held up by the display: status $status after $took s, $(said "held-$signal")"
        fi
    else
        fail "SIG$signal, held up by the display: still running 3 s after the signal"
    fi
done

# Stopped during the report the game gives after giving up: the report's code, at once.
DISPLAY=$silent start report-stop
for _ in $(seq 400); do
    grep -q "Error Num" "$work/report-stop.out" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
done
sent=$EPOCHREALTIME
kill -TERM "$game_pid" 2>/dev/null
if wait_gone 3; then
    took=$(seconds "$sent" "$ended")
    [ "$status" -eq 5 ] && at_most "$took" 1.0 &&
        pass "SIGTERM during the report: status 5 after $took s" ||
        fail "SIGTERM during the report: status $status after $took s"
else
    fail "SIGTERM during the report: still running 3 s after the signal"
fi
kill "$silent_pid" 2>/dev/null
silent_pid=

# ---- On a display that answers -------------------------------------------------------------------
. "$here/session.sh"
start_display || skip "Xvfb did not start: $(tail -2 "$work/xvfb.log" | tr "\n" " ")"
# window NAME: the game's window, waited for until it stays (SDL may make it again at first)
window() {
    window=
    local seen=
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name '^Vorna$' 2>/dev/null | tail -1)
        [ -n "$window" ] && [ "$window" = "$seen" ] && return 0
        seen=$window
        sleep 0.2
    done
    fail "$1: no window: $(said "$1")"
    return 1
}

# A hangup stops the game as SIGTERM does: the window's size and place are written down.
start hangup
if window hangup; then
    xdotool windowsize --sync "$window" 720 540
    xdotool windowmove --sync "$window" 90 60
    # The game notes the window as it leaves; this only gives X the time to tell it.
    sleep 1
    kill -HUP "$game_pid"
    if wait_gone 3; then
        if [ "$status" -eq 0 ] && grep -qx "window_width = 720" desktop.ini &&
            grep -qx "window_height = 540" desktop.ini && grep -qx "window_x = 90" desktop.ini &&
            grep -qx "window_y = 60" desktop.ini; then
            pass "SIGHUP: status 0, the window's size and place saved"
        else
            fail "SIGHUP: status $status, desktop.ini: $(tr '\n' ' ' <desktop.ini 2>/dev/null)"
        fi
    else
        fail "SIGHUP: still running 3 s after the signal"
    fi
fi

# Standard output into a pipe whose reader goes after two lines (vorna | head -2): the game
# plays on past the report's last line ("InitVGA", after its wait of 4 s) and a stop ends it
# with 0 as ever.
mkfifo "$work/report.pipe"
head -2 <"$work/report.pipe" >"$work/head.out" &
reader_pid=$!
SDL_AUDIODRIVER=dummy env --default-signal=HUP,INT,TERM,PIPE ./vorna >"$work/report.pipe" \
    2>"$work/closed-pipe.err" &
game_pid=$!
wait "$reader_pid"
if window closed-pipe; then
    sleep 6
    if kill -0 "$game_pid" 2>/dev/null; then
        kill -TERM "$game_pid"
        if wait_gone 3; then
            [ "$status" -eq 0 ] && [ "$(head -1 "$work/head.out")" = "Main()" ] &&
                pass "standard output into a closed pipe: the game plays on, SIGTERM ends it with 0" ||
                fail "standard output into a closed pipe: status $status after SIGTERM, $(said closed-pipe)"
        else
            fail "standard output into a closed pipe: still running 3 s after SIGTERM"
        fi
    else
        wait_gone 1
        fail "standard output into a closed pipe ended the game (status $status): $(said closed-pipe)"
    fi
else
    wait_gone 1
fi

# No display at all: the window cannot be opened, error 5 with the drivers' reasons (and no
# word of open files, which there are enough of).
SDL_AUDIODRIVER=dummy env -u DISPLAY -u WAYLAND_DISPLAY ./vorna >"$work/no-display.out" \
    2>"$work/no-display.err" &
game_pid=$!
if wait_gone 20; then
    [ "$status" -eq 5 ] && grep -qx "Error Num:  5 " "$work/no-display.out" &&
        grep -q "^vorna: cannot open the window: " "$work/no-display.err" &&
        ! grep -q "Too many open files" "$work/no-display.err" &&
        pass "no display: error 5, and why" ||
        fail "no display: status $status, $(said no-display)"
else
    fail "no display: the game still ran after 20 s"
fi

# Short of open files (ulimit -n 6): the window cannot be opened, and the game says that this
# is why (its drivers only say that they are not available), with the code of too many files.
SDL_AUDIODRIVER=dummy bash -c 'ulimit -n 6 && exec ./vorna' >"$work/few-files.out" \
    2>"$work/few-files.err" &
game_pid=$!
if wait_gone 20; then
    [ "$status" -eq 67 ] && grep -qx "Error Num:  67 " "$work/few-files.out" &&
        grep -qx "vorna: cannot open the window: Too many open files (ulimit -n)" "$work/few-files.err" &&
        pass "short of open files: error 67, and the reason says so" ||
        fail "short of open files: status $status, $(said few-files)"
else
    fail "short of open files: the game still ran after 20 s"
fi

# Under a limit on file sizes (ulimit -f 1, 1 KiB): desktop.ini, which is longer, cannot be
# written on the way out. The game says so and ends as ever, with no temporary left behind.
rm -f desktop.ini
SDL_AUDIODRIVER=dummy bash -c 'ulimit -f 1 && exec env --default-signal=TERM,XFSZ ./vorna' \
    >"$work/size-limit.out" 2>"$work/size-limit.err" &
game_pid=$!
if window size-limit; then
    kill -TERM "$game_pid"
    if wait_gone 3; then
        temporaries=$(ls -a | grep -c 'vorna-save-')
        [ "$status" -eq 0 ] && [ ! -e desktop.ini ] && [ "$temporaries" -eq 0 ] &&
            grep -q "^vorna: cannot write .*/desktop.ini: File too large$" "$work/size-limit.err" &&
            pass "over the limit on file sizes: desktop.ini not written, said so, status 0" ||
            fail "over the limit on file sizes: status $status, $temporaries temporaries, $(said size-limit)"
    else
        fail "over the limit on file sizes: still running 3 s after SIGTERM"
    fi
else
    wait_gone 1
fi

# Held up in a file: desktop.ini is a pipe nobody writes into, so opening it may wait for ever
# (unless the game refuses such a file). A stop breaks off the wait and ends the game as usual.
rm -f desktop.ini
mkfifo desktop.ini
start pipe
sleep 1.5
sent=$EPOCHREALTIME
kill -TERM "$game_pid"
if wait_gone 3; then
    took=$(seconds "$sent" "$ended")
    at_most "$took" 1.0 && pass "SIGTERM with desktop.ini a pipe: gone in $took s (status $status)" ||
        fail "SIGTERM with desktop.ini a pipe: gone only after $took s"
else
    fail "SIGTERM with desktop.ini a pipe: still running 3 s after the signal"
fi
rm -f desktop.ini

# Started to outlive a hangup (nohup), the game leaves it alone; SIGTERM still stops it.
SDL_AUDIODRIVER=dummy env --ignore-signal=HUP ./vorna >"$work/nohup.out" 2>"$work/nohup.err" &
game_pid=$!
if window nohup; then
    kill -HUP "$game_pid"
    sleep 1
    if kill -0 "$game_pid" 2>/dev/null; then
        kill -TERM "$game_pid"
        wait_gone 3
        [ "$status" -eq 0 ] && pass "under nohup a hangup is left alone; SIGTERM then stops the game" ||
            fail "under nohup: status $status after SIGTERM"
    else
        wait "$game_pid"
        fail "under nohup a hangup ended the game (status $?)"
        game_pid=
    fi
fi

# A stop during the error report of a game that has its window: the report's code. The title's
# picture is missing, so the report comes right after the start-up report.
mv Title_1.vrn Title_1.vrn.away
start report-window
if window report-window; then
    for _ in $(seq 400); do
        grep -q "Error Num" "$work/report-window.out" 2>/dev/null && break
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.02
    done
    kill -TERM "$game_pid" 2>/dev/null
    if wait_gone 3; then
        [ "$status" -eq 53 ] && pass "SIGTERM during the error report: status 53, the report's code" ||
            fail "SIGTERM during the error report: status $status"
    else
        fail "SIGTERM during the error report: still running 3 s after the signal"
    fi
fi
mv Title_1.vrn.away Title_1.vrn

# A stop while the save of a score waits for the lock another game holds (here flock(1), as
# long as the test wants): the wait is the game's own, so the stop ends the game as a stop
# does: status 0, the score and the window's settings saved.
if command -v flock >/dev/null; then
    cp vorna.scr "$work/vorna.scr.kept"
    for _ in $(seq 10); do printf '%-20s\r\n-1 \r\n' Low; done >vorna.scr
    rm -f desktop.ini
    exec 7<>"$game/.vorna.lock"
    flock -x 7
    start lock-wait
    if window lock-wait; then
        for _ in $(seq 200); do
            grep -qx InitVGA "$work/lock-wait.out" && break
            sleep 0.05
        done
        # The title, the menu's first item (Play), the game ended at once with Q, the game-over
        # box; then the name entry of a score of 0 over a table of -1s.
        sleep 2.5
        xdotool key --delay 120 space
        sleep 2
        xdotool key --delay 120 Return
        sleep 2.5
        xdotool key --delay 120 q
        sleep 2
        xdotool key --delay 120 space
        sleep 2
        xdotool type --delay 120 Zed
        xdotool key --delay 120 Return
        waiting=
        for _ in $(seq 100); do
            ls -l "/proc/$game_pid/fd" 2>/dev/null | grep -q '/\.vorna\.lock$' && waiting=yes && break
            sleep 0.05
        done
        if [ -n "$waiting" ]; then
            sent=$EPOCHREALTIME
            kill -TERM "$game_pid"
            if wait_gone 3; then
                took=$(seconds "$sent" "$ended")
                [ "$status" -eq 0 ] && at_most "$took" 1.0 &&
                    head -c 3 vorna.scr | grep -qx Zed && [ -f desktop.ini ] &&
                    pass "SIGTERM while the save waits for the lock: status 0 in $took s, the score and desktop.ini saved" ||
                    fail "SIGTERM while the save waits for the lock: status $status after $took s, vorna.scr $(head -c 20 vorna.scr), desktop.ini $([ -f desktop.ini ] && echo saved || echo missing): $(said lock-wait)"
            else
                fail "SIGTERM while the save waits for the lock: still running 3 s after the signal"
            fi
        else
            fail "the save never waited for the lock: $(said lock-wait)"
            wait_gone 1
        fi
    fi
    exec 7>&-
    cp "$work/vorna.scr.kept" vorna.scr
fi

# Held up by the display in the middle of a run: its server stands still (stopped), so every
# request that waits for an answer waits for ever, the ones of the way out included. Last, on a
# server of its own, which is then done with.
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
start_display || skip "Xvfb did not start: $(tail -2 "$work/xvfb.log" | tr "\n" " ")"
start frozen-display
if window frozen-display; then
    sleep 1
    kill -STOP "$xvfb_pid"
    sleep 0.5
    sent=$EPOCHREALTIME
    kill -TERM "$game_pid"
    if wait_gone 3; then
        took=$(seconds "$sent" "$ended")
        at_most "$took" 1.0 &&
            pass "SIGTERM with the display standing still: gone in $took s, status $status: $(said frozen-display)" ||
            fail "SIGTERM with the display standing still: gone only after $took s"
    else
        fail "SIGTERM with the display standing still: still running 3 s after the signal"
    fi
    kill -CONT "$xvfb_pid"
fi
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
