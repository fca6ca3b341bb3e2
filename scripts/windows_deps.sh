# SDL2 and libpng for 64-bit Windows, built static from Debian's own source packages into
# build-windows/deps/prefix. Built once and kept; a newer source version in Debian, or a change
# of this recipe, builds them again. zlib comes built with the cross compiler (libz-mingw-w64-dev).
#
# Debian's source index is read through an apt directory of this build's own: the system's apt
# sources (their addresses and suites, read here at run time) as deb-src entries. The system's
# own apt configuration and lists stay untouched.

windows_deps_recipe=1

# The deb-src entries for every deb entry of the system's apt sources, both formats.
write_source_entries() {
    local parts=$1
    : > "$parts/system.sources"
    : > "$parts/system.list"
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; rest = ""; enabled = 1
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^#/) continue
                    if ($i ~ /^Types:/) { types = $i; continue }
                    if ($i ~ /^Enabled:[ \t]*[Nn]o/) enabled = 0
                    rest = rest $i "\n"
                }
                if (enabled && types ~ /[ \t]deb([ \t]|$)/) printf "Types: deb-src\n%s\n", rest
            }' "$file" >> "$parts/system.sources"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" { sub(/^deb/, "deb-src"); print }' "$file" >> "$parts/system.list"
    done
}

# apt-get and apt-cache on the private directory.
private_apt() {
    local tool=$1
    shift
    "$tool" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o Debug::NoLocking=1 "$@"
}

# The source index, read again when it is a day old.
refresh_source_index() {
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    write_source_entries "$apt_dir/parts"
    if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 -print -quit)" ]; then
        echo "Reading Debian's source index"
        private_apt apt-get update -qq
    fi
}

# The versions of a source package that the index knows, newest first.
source_versions() {
    private_apt apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' |
        sort -u | sort -rV
}

# Downloads and unpacks a source package (the newest version that the mirrors hold) into
# $deps/src/PACKAGE; prints its version.
fetch_source() {
    local package=$1 version
    for version in $(source_versions "$package"); do
        rm -rf "$deps/download/$package"
        mkdir -p "$deps/download/$package"
        if (cd "$deps/download/$package" &&
            private_apt apt-get source --download-only -qq "$package=$version" > /dev/null 2>&1); then
            rm -rf "$deps/src/$package"
            mkdir -p "$deps/src"
            # apt has checked every file against the signed index already.
            dpkg-source --no-check -x "$deps/download/$package/"*.dsc "$deps/src/$package" \
                > /dev/null
            echo "$version"
            return 0
        fi
    done
    echo "windows.sh: no source of $package could be downloaded" >&2
    return 1
}

# The newest version that the index lists (what a fresh build would take).
wanted_version() {
    source_versions "$1" | head -n 1
}

build_sdl2() {
    cmake -S "$deps/src/libsdl2" -B "$deps/work/libsdl2" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL2_DISABLE_SDL2MAIN=OFF > /dev/null
    cmake --build "$deps/work/libsdl2" -j "$jobs" > /dev/null
    cmake --install "$deps/work/libsdl2" > /dev/null
}

build_libpng() {
    cmake -S "$deps/src/libpng1.6" -B "$deps/work/libpng1.6" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
        > /dev/null
    cmake --build "$deps/work/libpng1.6" -j "$jobs" > /dev/null
    cmake --install "$deps/work/libpng1.6" > /dev/null
}

# Builds what is missing or out of date into $1/prefix.
ensure_windows_deps() {
    deps=$1
    apt_dir=$deps/apt
    jobs=${VORNA_JOBS:-6}
    refresh_source_index
    local package stamp wanted built
    for package in libsdl2 libpng1.6; do
        stamp=$deps/$package.built
        wanted="$(wanted_version "$package") recipe $windows_deps_recipe"
        built=$(cat "$stamp" 2>/dev/null || true)
        if [ "$built" = "$wanted" ]; then
            continue
        fi
        echo "Building $package for Windows (once)"
        local version
        version=$(fetch_source "$package")
        rm -f "$stamp"
        rm -rf "$deps/work/$package"
        case $package in
            libsdl2) build_sdl2 ;;
            libpng1.6) build_libpng ;;
        esac
        # The version built is the one wanted, or an older one the mirrors still hold: either
        # way the next run does not try again until the index moves on.
        echo "$wanted" > "$stamp"
        echo "  $package $version"
    done
}

# GoogleTest for the headless suite built for Windows: from the sources Debian's libgtest-dev
# ships in /usr/src/googletest, built again when that package changes.
ensure_windows_test_deps() {
    deps=$1
    jobs=${VORNA_JOBS:-6}
    local stamp=$deps/googletest.built wanted
    wanted="$(dpkg-query -W -f='${Version}' libgtest-dev) recipe $windows_deps_recipe"
    [ "$(cat "$stamp" 2>/dev/null || true)" = "$wanted" ] && return 0
    echo "Building GoogleTest for Windows (once)"
    rm -rf "$deps/work/googletest"
    cmake -S /usr/src/googletest -B "$deps/work/googletest" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF \
        -Dgtest_disable_pthreads=OFF > /dev/null
    cmake --build "$deps/work/googletest" -j "$jobs" > /dev/null
    cmake --install "$deps/work/googletest" > /dev/null
    echo "$wanted" > "$stamp"
}
