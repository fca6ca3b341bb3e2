#!/usr/bin/env bash
# Builds Vorna for 64-bit Windows on Debian, installing what it needs (Debian's mingw-w64 cross
# compilers, NSIS, zip; wine for the tests). SDL2 and libpng are built once from Debian's own
# source packages into build-windows/deps. It makes:
#   build-windows/Vorna/                          the game folder (plays where it is, portable)
#   build-windows/vorna-VERSION-windows-x64.zip   that folder, zipped
#   build-windows/vorna-VERSION-setup.exe         the installer
#
#   ./windows.sh           build them
#   ./windows.sh --tests   also build the headless suite for Windows (run by tests/windows/test.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"
. "$here/scripts/windows_deps.sh"
ensure_packages g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis zip dpkg-dev cmake \
    ninja-build g++ libpng-dev imagemagick

out=$here/build-windows
version=$(sed -n 's/^project(Vorna VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
jobs=${VORNA_JOBS:-6}
ensure_windows_deps "$out/deps"

# The data files and the icons come from the native data tool: the same bytes on every system.
cmake -S "$here" -B "$out/host" -G Ninja -DVORNA_WITH_SDL=OFF -DBUILD_TESTING=OFF > /dev/null
cmake --build "$out/host" --target vorna-data vorna-pic -j "$jobs" > /dev/null
rm -rf "$out/data" "$out/icons"
mkdir -p "$out/data"
"$out/host/tools/vorna-data" "$out/data" --icons "$out/icons" > /dev/null

# One .ico of the sizes Windows shows, smallest first, each a PNG (as Windows has read them since
# Vista) labelled with its own size; a size of 256 is written as 0.
write_ico() {
    local ico=$1
    shift
    local count=$# offset=$((6 + 16 * $#)) size bytes
    le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
    le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
    {
        le16 0; le16 1; le16 "$count"
        for size in "$@"; do
            bytes=$(stat -c %s "$out/icons/${size}x${size}/apps/vorna.png")
            printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size & 255)))\\x00\\x00"
            le16 1; le16 32; le32 "$bytes"; le32 "$offset"
            offset=$((offset + bytes))
        done
        for size in "$@"; do
            cat "$out/icons/${size}x${size}/apps/vorna.png"
        done
    } > "$ico"
}
write_ico "$out/vorna.ico" 16 24 32 48 64 128 256

cmake -S "$here" -B "$out/cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DVORNA_WINDOWS_DEPS="$out/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DVORNA_WINDOWS_ICON="$out/vorna.ico" > /dev/null
cmake --build "$out/cross" --target vorna vorna-pic -j "$jobs"

# The game folder: the program, the picture tool, every data file, portable.txt (which makes it
# a portable folder) and the texts with Windows line ends. None of the player's files: the game
# makes them at its first start, and a newer zip unpacked over the folder keeps the player's.
folder=$out/Vorna
rm -rf "$folder"
mkdir -p "$folder"
cp "$out/cross/game/vorna.exe" "$out/cross/game/vorna-pic.exe" "$folder/"
# Windows takes names that differ only in letter case for one: of two such data files (the
# saver's save.pal and the picture's Save.pal, the same bytes) the folder holds one, or the
# Explorer would stop unpacking the zip to ask which to keep. Twins that differ are a fault of
# the data.
declare -A copied=()
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    lower=${name,,}
    if [ -n "${copied[$lower]:-}" ]; then
        cmp -s "$file" "${copied[$lower]}" ||
            { echo "windows.sh: $name and $(basename "${copied[$lower]}") differ" >&2; exit 1; }
        continue
    fi
    copied[$lower]=$file
    cp "$file" "$folder/"
done < <(find "$out/data" -maxdepth 1 -type f ! -iname 'vorna.ini' ! -iname 'vorna.scr' -print0 |
    sort -z)
sed 's/$/\r/' "$here/dist/windows/portable.txt" > "$folder/portable.txt"
"$here/dist/windows/readme_txt.sh" "$here/README.md" "$here/dist/windows/README.txt.in" \
    > "$folder/README.txt"
sed 's/$/\r/' "$here/LICENSE" > "$folder/LICENSE.txt"

# The zip: the folder itself, so it unpacks as Vorna\.
zip_file=$out/vorna-$version-windows-x64.zip
rm -f "$zip_file"
(cd "$out" && zip -qrX "$zip_file" Vorna)

# The installer: the program and the data without the player's files, which the game makes in
# the player's own folder.
installer=$out/vorna-$version-setup.exe
rm -rf "$out/installer"
mkdir -p "$out/installer/data"
cp "$folder/vorna.exe" "$folder/vorna-pic.exe" "$folder/README.txt" "$folder/LICENSE.txt" \
    "$out/installer/"
find "$folder" -maxdepth 1 -type f ! -name '*.exe' ! -name '*.txt' \
    -exec cp {} "$out/installer/data/" \;
cp "$out/vorna.ico" "$out/installer/"
# The installer's welcome and finish pages show the game's own picture (164 x 314): its icon
# above the name and the words of its title picture, on a dark blue.
(cd "$out/data" && "$out/host/game/vorna-pic" topng Title "$out/title.png" > /dev/null)
convert -size 164x314 'xc:#14102c' \
    "$out/icons/128x128/apps/vorna.png" -geometry +18+40 -composite \
    \( "$out/title.png" -crop 320x110+0+10 +repage -resize 164x68! \) -geometry +0+200 -composite \
    -alpha off -type TrueColor "BMP3:$out/installer/side.bmp"
makensis -V2 -DVERSION="$version" -DSOURCE="$out/installer" -DOUTFILE="$installer" \
    "$here/dist/windows/installer.nsi"

echo "The game folder: $folder"
echo "The zip:         $zip_file"
echo "The installer:   $installer"

# --tests: the headless suite built for Windows too (build-windows/tests/tests/vorna_tests.exe),
# for tests/windows/test.sh to run under Wine.
if [ "${1:-}" = --tests ]; then
    ensure_packages libgtest-dev
    ensure_windows_test_deps "$out/deps"
    cmake -S "$here" -B "$out/tests" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
        -DVORNA_WINDOWS_DEPS="$out/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DVORNA_WERROR=ON -DVORNA_WITH_SDL=ON -DVORNA_HOST_DATA_TOOL="$out/host/tools/vorna-data" > /dev/null
    cmake --build "$out/tests" --target vorna_tests vorna_hold_file vorna_box_text vorna_timing \
        game_data \
        -j "$jobs"
fi
