#!/usr/bin/env bash
# Builds Vorna (installing what it needs) and runs every test, the desktop ones under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
ensure_packages cmake ninja-build g++ clang libsdl2-dev libpng-dev libgtest-dev \
    xvfb xdotool x11-apps imagemagick sox
# The install test: the desktop entry, the metadata, the manual, the window's icon, the package.
ensure_packages desktop-file-utils appstream lintian dpkg-dev fakeroot file x11-utils man-db

# The code must build warning-free with both compilers.
CXX=clang++ cmake -S "$here" -B "$here/build-clang" -G Ninja -DVORNA_WERROR=ON > /dev/null
cmake --build "$here/build-clang"

# g++ in Release, as packagers build it: its optimiser warns about more than the default build.
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_WERROR=ON \
    -DVORNA_WITH_SDL=ON -DBUILD_TESTING=ON > /dev/null
cmake --build "$here/build"
cd "$here/build"
# The desktop run must really happen here, not skip itself.
export VORNA_REQUIRE_DESKTOP=1
ctest --output-on-failure -j "$(nproc)"
