#!/usr/bin/env bash
# Builds Vorna (installing what it needs) and starts it from its game folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
ensure_packages cmake ninja-build g++ libsdl2-dev libpng-dev libgtest-dev
cmake -S "$here" -B "$here/build" -G Ninja > /dev/null
cmake --build "$here/build"
cd "$here/build/game"
exec ./vorna
