#!/usr/bin/env bash
# Builds Vorna (installing what it needs) and runs every test, the desktop ones under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
ensure_packages cmake ninja-build g++ clang libsdl2-dev libpng-dev libgtest-dev \
    xvfb xdotool x11-apps imagemagick sox openbox
# The install test: the desktop entry, the metadata, the manual, the window's icon, the package.
ensure_packages desktop-file-utils appstream lintian dpkg-dev fakeroot file x11-utils man-db
# What the page's and the Windows stages need, installed here, before they start side by side.
ensure_packages chromium emscripten node-acorn zopfli brotli
command -v node > /dev/null || ensure_packages nodejs
command -v npm > /dev/null || ensure_packages npm
ensure_packages wine wine64 unzip bc g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis zip
# The world table's server (tools/rank/) and its tests: the HTTP and JSON libraries, SQLite, and
# systemd's tools for its unit.
ensure_packages libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev sqlite3 systemd
# The world table on PostgreSQL: libpq, and the server binaries its tests start on their own
# (never the machine's own cluster); curl reads the tables in those tests.
ensure_packages libpq-dev postgresql curl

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
# The page and the Windows program are built here too, before any test runs: the tests below
# run side by side, and none of them beside a build.
"$here/web.sh" --test
"$here/windows.sh" --tests
# The desktop run must really happen here, not skip itself.
export VORNA_REQUIRE_DESKTOP=1

# The stages below mostly wait (on virtual displays, a browser, Wine), so they run side by side.
# Each writes a log of its own, printed whole with its status as the stage ends; the command
# fails when any stage fails. Each stage is a process group of its own (job control), and a stop
# of this command is handed on to those groups, by their ids, and to nothing else.
set -m
logs=$(mktemp -d "${TMPDIR:-/tmp}/vorna-test-XXXXXX")
declare -A stage_title=() stage_began=() stage_log=()
stage() {  # stage NAME TITLE COMMAND...: NAME names its log
    local name=$1 title=$2
    shift 2
    "$@" </dev/null >"$logs/$name.log" 2>&1 &
    stage_title[$!]=$title
    stage_began[$!]=$SECONDS
    stage_log[$!]=$logs/$name.log
}
end_stages() {  # end_stages SIGNAL
    local pid
    for pid in "${!stage_title[@]}"; do
        kill "-$1" -- "-$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap 'end_stages INT; exit 130' INT
trap 'end_stages TERM; exit 143' TERM
trap 'end_stages HUP; exit 129' HUP

# The long runs (labels soak and long) are for a separate, deliberate run: see the README. The
# runs on a virtual display take turns (they share one lock, RESOURCE_LOCK virtual_display),
# beside the rest.
stage gcc "the g++ build's tests" bash -c 'cd "$1" && ctest --output-on-failure -j "$(nproc)" \
    -LE "soak|long"' _ "$here/build"
stage clang "the clang build's tests" bash -c 'cd "$1" && ASAN_OPTIONS=detect_leaks=1 \
    ctest --output-on-failure -j "$(nproc)" -LE "soak|long"' _ "$here/build-clang"
# The game in a web page: built with Emscripten and played in a headless Chromium.
stage web "the web page" "$here/tests/web/run.sh"
# The Windows program: cross-built by windows.sh (the folder, the zip, the installer) and played,
# installed and uninstalled under Wine on a virtual display, with the headless suite built for
# Windows and run there.
stage windows "the Windows program" "$here/tests/windows/test.sh"

failed=()
while [ ${#stage_title[@]} -gt 0 ]; do
    status=0
    wait -n -p ended "${!stage_title[@]}" || status=$?
    title=${stage_title[$ended]}
    took=$((SECONDS - ${stage_began[$ended]}))
    echo "======== $title ========"
    cat "${stage_log[$ended]}"
    if [ "$status" -eq 0 ]; then
        echo "======== $title: passed (in $took s) ========"
    else
        echo "======== $title: FAILED with status $status (in $took s) ========"
        failed+=("$title")
    fi
    unset "stage_title[$ended]"
done
trap - INT TERM HUP
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: $(printf '%s, ' "${failed[@]}" | sed 's/, $//') (the logs are kept in $logs)"
    exit 1
fi
rm -rf "$logs"
echo "Every stage passed."
