#!/usr/bin/env bash
# The game's page in the system's Chromium: builds the page with web.sh, installs the browser
# driver (playwright-core, from npm, into tests/web/node_modules; never a browser download) and
# plays it headless. Fails, never skips, when something it needs cannot be had.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/packages.sh"
ensure_packages chromium
# A node from elsewhere (with its own npm) is as good as Debian's.
command -v node > /dev/null || ensure_packages nodejs
command -v npm > /dev/null || ensure_packages npm

if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The page, and the PC model's tests as the browser's compiler builds them.
"$root/web.sh" --test
# The world table's server beside the data tool, for the page's world table test.
ensure_packages libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev pkg-config
cmake --build "$root/build-web/host" --target vorna-rank

status=0
# Each page test has its own browser, its own server (on a port the system gives it) and its own
# profile: where the machine has the processors for it three run side by side, else one after
# another. Each writes a log of its own, printed whole as it ends.
jobs=${VORNA_PAGE_JOBS:-$(($(nproc) >= 8 ? 3 : 1))}
logs=$(mktemp -d "${TMPDIR:-/tmp}/vorna-page-XXXXXX")
declare -A page_log=()
page_test() {  # page_test SCRIPT ARGUMENT...
    while [ ${#page_log[@]} -ge "$jobs" ]; do
        page_test_ended
    done
    node "$here/$1" "${@:2}" >"$logs/$1.log" 2>&1 &
    page_log[$!]=$logs/$1.log
}
page_test_ended() {
    local ended result=0
    wait -n -p ended "${!page_log[@]}" || result=$?
    cat "${page_log[$ended]}"
    if [ "$result" -ne 0 ]; then
        echo "FAILED: $(basename "${page_log[$ended]}" .log) ended with status $result"
        status=1
    fi
    unset "page_log[$ended]"
}
# Replays in the page: kept ones opened from files, and a game of the page watched again.
page_test replay_test.mjs "$root/build-web/page"
page_test browser_test.mjs "$root/build-web/page" "$root/build-web/data"
# The phone (touch, its keyboard, a rotation; a small one through the notes, the offer and the
# end), then the gamepad, the hidden page and the page's own buttons from the keyboard; the
# phone's screenshots go to build-web/screens.
page_test touch_test.mjs "$root/build-web/page" "$root/build-web/data" "$root/build-web/screens"
page_test page_input_test.mjs "$root/build-web/page" "$root/build-web/data"
# Every size from a small phone to a large screen, both ways, touch and keyboard; the landmark,
# the heading, the focus frame and the home-screen icons.
page_test layout_test.mjs "$root/build-web/page" "$root/build-web/data"
# The page's files and the player's files: offline, compressed, saves, tabs, storage faults.
page_test storage_test.mjs "$root/build-web/page" "$root/build-web/data"
# Where the page used to fail its player: a tap while it is busy, the replay buttons, the notes,
# a cut deploy, refused and full storage, a private window, a take-over at the name entry.
page_test page_faults_test.mjs "$root/build-web/page" "$root/build-web/data"
# The world table: a game offered after the high-score table and sent when asked, the table's
# view with every row watchable, refusals and an unreachable table in words, against the real
# server (vorna-rank), which checks every game sent.
page_test world_test.mjs "$root/build-web/page" "$root/build-web/data" \
    "$root/build-web/host/game/vorna-rank" "$root/build-web/screens"
# A game shared by a link: made, opened (offline too), refused when it carries no replay of it.
page_test share_test.mjs "$root/build-web/page"
# The game of the day: "Today's game", two players' same pieces, its replay watched and shared.
page_test day_game_test.mjs "$root/build-web/page"
while [ ${#page_log[@]} -gt 0 ]; do
    page_test_ended
done
rm -rf "$logs"
exit $status
