# The desktop and install runs' verdicts: one "ok:" or "FAILED:" line per check, a count of the
# failures, and a skip that the repository's own test command does not accept.

failures=0

skip() {
    # The repository's test command wants these runs: there a skip is a failure.
    if [ "${VORNA_REQUIRE_DESKTOP:-}" = 1 ]; then
        echo "FAILED (cannot run): $*"
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
# running_child PID: true while PID is a job of this shell that is still running. Once it has
# ended the shell has taken its status, and the system may give its number to any process of
# anyone's: it is never signalled then.
running_child() {
    local pid
    for pid in $(jobs -pr); do
        [ "$pid" = "$1" ] && return 0
    done
    return 1
}
# end_processes PID...: ends each process named that is still running (empty names left out)
# and waits for them.
end_processes() {
    local pid
    for pid in "$@"; do
        [ -n "$pid" ] && running_child "$pid" && kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
# wait_exit SECONDS: waits that long at most for the game ($game_pid) to end; sets status.
wait_exit() {
    status=timeout
    for _ in $(seq $(($1 * 20))); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            game_pid=
            return 0
        fi
        sleep 0.05
    done
    return 1
}
# keep_or_clean: the run's work folder goes when every check passed (and VORNA_KEEP is unset),
# else it stays for a look.
keep_or_clean() {
    if [ "$failures" -eq 0 ] && [ -z "${VORNA_KEEP:-}" ]; then
        rm -rf "$work"
    else
        echo "(kept for a look: $work)"
    fi
}
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
