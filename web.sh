#!/usr/bin/env bash
# Builds the game for web browsers into build-web/page (the page, the program, the game data),
# installing Debian's Emscripten when it is missing.
#
#   ./web.sh           build
#   ./web.sh --serve   build, then serve the page on localhost and print its address
#   ./web.sh --test    build, then build the PC model's tests with Emscripten and run them
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
# zopfli and brotli pack the page's files smaller than gzip alone.
ensure_packages emscripten node-acorn node-terser binaryen python3 cmake ninja-build g++ libgtest-dev libpng-dev zopfli brotli
command -v node > /dev/null || ensure_packages nodejs

serve=false
pc_tests=false
for argument in "$@"; do
    case "$argument" in
        --serve) serve=true ;;
        --test) pc_tests=true ;;
        *) echo "usage: $0 [--serve | --test]" >&2; exit 2 ;;
    esac
done

out=$here/build-web
# Debian's Emscripten runs its JavaScript tools with the system's node modules.
acorn=$(dpkg -L node-acorn | grep '/acorn/package.json$')
acorn=${acorn%%$'\n'*}
NODE_PATH=$(dirname "$(dirname "$acorn")")
export NODE_PATH

# The data files and the icons come from the native data tool.
cmake -S "$here" -B "$out/host" -G Ninja -DVORNA_WITH_SDL=OFF > /dev/null
cmake --build "$out/host" --target vorna-data
mkdir -p "$out/data"
"$out/host/tools/vorna-data" "$out/data" --icons "$out/icons" --phone-icons "$out/phone-icons" > /dev/null
# Only the data goes into the page; the player's first files are made in the browser.
find "$out/data" -type f ! -name '*.pal' ! -name '*.vrn' ! -name '*.pce' -delete

# Every visit downloads the program: built for size (a twentieth smaller, as fast for this game).
emcmake cmake -S "$here" -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DVORNA_WEB_DATA="$out/data" -DVORNA_WEB_ICONS="$out/icons" \
    -DVORNA_WEB_PHONE_ICONS="$out/phone-icons" -DVORNA_WEB_PAGE="$out/page" \
    > /dev/null
cmake --build "$out/wasm"
echo "The page: $out/page/index.html"

if $pc_tests; then
    # The PC model the desktop and the page share, tested as the browser's compiler builds it.
    cmake --build "$out/wasm" --target vorna_pc_tests
    node "$out/wasm/vorna_pc_tests.js" --gtest_brief=1
fi

if $serve; then
    echo "Serving it (Ctrl+C stops):"
    exec node "$here/web/serve.mjs" "$out/page"
fi
