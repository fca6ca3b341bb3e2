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
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
