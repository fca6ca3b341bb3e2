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

status=0
# Replays in the page: kept ones opened from files, and a game of the page watched again.
node "$here/replay_test.mjs" "$root/build-web/page" || status=1
node "$here/browser_test.mjs" "$root/build-web/page" "$root/build-web/data" || status=1
# The phone (touch, its keyboard, a rotation), then the gamepad, the hidden page and the page's
# own buttons from the keyboard; the phone's screenshots go to build-web/screens.
node "$here/touch_test.mjs" "$root/build-web/page" "$root/build-web/data" "$root/build-web/screens" || status=1
node "$here/page_input_test.mjs" "$root/build-web/page" "$root/build-web/data" || status=1
# Every size from a small phone to a large screen, both ways, touch and keyboard; the landmark,
# the heading, the focus frame and the home-screen icons.
node "$here/layout_test.mjs" "$root/build-web/page" "$root/build-web/data" || status=1
# The page's files and the player's files: offline, compressed, saves, tabs, storage faults.
node "$here/storage_test.mjs" "$root/build-web/page" "$root/build-web/data" || status=1
# Where the page used to fail its player: a tap while it is busy, the replay buttons, the notes,
# a cut deploy, refused and full storage, a private window, a take-over at the name entry.
node "$here/page_faults_test.mjs" "$root/build-web/page" "$root/build-web/data" || status=1
# A game shared by a link: made, opened (offline too), refused when it carries no replay of it.
node "$here/share_test.mjs" "$root/build-web/page" || status=1
exit $status
