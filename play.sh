#!/usr/bin/env bash
# Builds Vorna (installing what it needs) and starts it from its game folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
ensure_packages cmake ninja-build g++ libsdl2-dev libpng-dev
# Only what the game needs: the game, the picture tool, the replay player and the data, no tests.
cmake -S "$here" -B "$here/build" -G Ninja -DBUILD_TESTING=OFF > /dev/null
cmake --build "$here/build" --target vorna vorna-pic vorna-replay game_data
cd "$here/build/game"
exec ./vorna
