#!/usr/bin/env bash
# The rooms' arrows run down only (docs/ARCHITECTURE.md): reads every #include of the source tree
# and names each one that runs against the rule; status 1 when there is any.
#
#   includes.sh SRC            check the tree SRC (the checkout's src/)
#   includes.sh --planted SRC  plant each kind of upward include in a copy of SRC, one at a time,
#                              and fail unless the check names every one (and passes the copy
#                              as it was)
set -euo pipefail

check() {
    local src=$1
    (cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) -print0 |
        sort -z | xargs -0 grep -n -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' ||
        true) | awk '
    {
        # ./ROOM/...:LINE:#include "TARGET"
        file = $0; sub(/^\.\//, "", file)
        split(file, head, ":"); path = head[1]; line = head[2]
        text = $0; sub(/^[^:]*:[^:]*:/, "", text)
        quoted = (text ~ /include[[:space:]]*"/)
        target = text; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*$/, "", target)
        n = split(path, part, "/"); room = part[1]
        sub_room = (room == "platform" && n > 2) ? part[2] : ""
        why = ""
        if (quoted) {
            if (target !~ /\// || target ~ /(^|\/)\.\.\//) {
                why = "names no room (include it by its path from src/)"
            } else if (room == "base") {
                if (target !~ /^base\//) why = "base includes only base"
            } else if (room == "platform") {
                if (target !~ /^(base|platform)\//) {
                    why = "the machine includes only base and platform"
                } else if (target ~ /^platform\/(headless|sdl|web)\//) {
                    split(target, t, "/")
                    if (sub_room == "") sub_room = "platform.h"
                    if (sub_room != t[2]) {
                        if (sub_room ~ /^(headless|sdl|web)$/) why = "one backend includes another"
                        else why = "a shared room of the machine includes a backend"
                    }
                }
            } else if (room ~ /^(shell|display|game|frontend)$/) {
                if (target ~ /^(base|shell|display|game|frontend)\//) {
                } else if (target == "platform/platform.h") {
                } else if (room == "shell" && (target == "platform/system/files.h" ||
                                               target == "platform/replay/replay.h")) {
                } else if (path == "shell/page_entry.cpp" &&
                           target == "platform/web/web_backend.h") {
                } else if (target ~ /^platform\//) {
                    why = "the game reaches the machine through platform/platform.h" \
                          " (the shell also through files.h and replay.h)"
                } else {
                    why = "the game includes only the game, base and platform/platform.h"
                }
            } else {
                why = "a room the rule does not know" \
                      " (add it to docs/ARCHITECTURE.md and this check)"
            }
        } else if (target ~ /^(SDL|X11\/)/) {
            if (!(room == "platform" && sub_room == "sdl"))
                why = "only the desktop backend includes SDL and Xlib"
        } else if (target ~ /^emscripten/) {
            if (!((room == "platform" && sub_room == "web") || path == "shell/page_entry.cpp"))
                why = "only the browser backend and the page entry include Emscripten"
        }
        if (why != "") {
            printf "%s:%s: includes %s: %s\n", path, line, target, why
            bad = 1
        }
    }
    END { exit bad ? 1 : 0 }'
}

if [ "${1:-}" != --planted ]; then
    [ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: $0 [--planted] SRC" >&2; exit 2; }
    if ! check "$1"; then
        echo "includes.sh: an include runs against the rooms' rule (docs/ARCHITECTURE.md)" >&2
        exit 1
    fi
    exit 0
fi

[ $# -eq 2 ] && [ -d "$2" ] || { echo "usage: $0 [--planted] SRC" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$2" "$work/src"
status=0
if ! check "$work/src" > "$work/out"; then
    echo "FAIL: the tree as it is does not pass:" >&2
    cat "$work/out" >&2
    exit 1
fi
# FILE  LINE TO PLANT
while IFS='|' read -r file planted; do
    [ -n "$file" ] || continue
    if [ ! -f "$work/src/$file" ]; then
        echo "FAIL: $file is gone; pick another file for this case" >&2
        status=1
        continue
    fi
    cp "$work/src/$file" "$work/kept"
    printf '%s\n' "$planted" >> "$work/src/$file"
    if check "$work/src" > "$work/out"; then
        echo "FAIL: not caught: $planted in $file" >&2
        status=1
    elif ! grep -q -F "$file:" "$work/out"; then
        echo "FAIL: $planted in $file caught, but the report names other files:" >&2
        cat "$work/out" >&2
        status=1
    fi
    mv "$work/kept" "$work/src/$file"
done << 'EOF'
platform/replay/replay_recorder.cpp|#include "shell/version.h"
platform/replay/replay_file.cpp|#include "shell/replay_playback.h"
platform/web/web_device.cpp|#include "shell/shell.h"
platform/memory/screen_memory.cpp|#include "display/display.h"
base/formats.cpp|#include "platform/platform.h"
base/formats.cpp|#include "shell/globals.h"
game/board.cpp|#include "platform/system/files.h"
frontend/menu.cpp|#include "platform/replay/replay.h"
display/drawing.cpp|#include "platform/memory/screen_memory.h"
shell/settings.cpp|#include "platform/headless/headless.h"
shell/startup.cpp|#include "platform/web/web_backend.h"
platform/pc/dac.cpp|#include "platform/sdl/sdl_backend.h"
platform/system/files.cpp|#include "platform/headless/headless.h"
platform/headless/headless.cpp|#include "platform/web/web_backend.h"
platform/system/files.cpp|#include <SDL.h>
game/game_loop.cpp|#include <SDL2/SDL.h>
platform/pc/tick_clock.cpp|#include <X11/Xlib.h>
platform/memory/random.cpp|#include <emscripten.h>
game/board.cpp|#include "board_rules.h"
EOF
[ $status -eq 0 ] && echo "includes.sh: every planted upward include was caught"
exit $status
