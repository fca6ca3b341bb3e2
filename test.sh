#!/usr/bin/env bash
# Builds Vorna (installing what it needs) and runs every test, the desktop ones under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
ensure_packages cmake ninja-build g++ clang libsdl2-dev libpng-dev libgtest-dev \
    xvfb xdotool x11-apps imagemagick sox openbox
# The install test: the desktop entry, the metadata, the manual, the window's icon, the package.
ensure_packages desktop-file-utils appstream lintian dpkg-dev fakeroot file x11-utils man-db

# The code must build warning-free with both compilers. The clang build carries the address and
# undefined-behaviour checks (any report fails its test) and leak checking, and the whole suite,
# the desktop run included, runs in it as well as in the g++ build.
CXX=clang++ cmake -S "$here" -B "$here/build-clang" -G Ninja -DVORNA_WERROR=ON \
    -DVORNA_SANITIZE=ON -DVORNA_WITH_SDL=ON -DBUILD_TESTING=ON > /dev/null
cmake --build "$here/build-clang"

# g++ in Release, as packagers build it: its optimiser warns about more than the default build.
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_WERROR=ON \
    -DVORNA_WITH_SDL=ON -DBUILD_TESTING=ON > /dev/null
cmake --build "$here/build"
# The desktop run must really happen here, not skip itself.
export VORNA_REQUIRE_DESKTOP=1
# The long runs (labels soak and long) are for a separate, deliberate run: see the README.
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)" -LE 'soak|long')
(cd "$here/build-clang" &&
    ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)" -LE 'soak|long')

# The game in a web page: built with Emscripten and played in a headless Chromium.
"$here/tests/web/run.sh"

# The Windows program: cross-built by windows.sh (the folder, the zip, the installer) and played,
# installed and uninstalled under Wine on a virtual display, with the headless suite built for
# Windows and run there.
"$here/tests/windows/test.sh"
