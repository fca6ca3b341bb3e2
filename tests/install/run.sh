#!/bin/bash
# The game as a player and a packager meet it: installed into a staging prefix, played under
# Xvfb by an unprivileged user from an unrelated folder with a fresh home, its desktop entry
# and metadata validated, and its Debian package built and looked into.
#
#   tests/install/run.sh BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 skipped (tools missing).
set -u
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
work=$(mktemp -d /tmp/vorna-install-XXXXXX)
chmod 755 "$work"  # the player below is another user
xvfb_pid=
game_pid=

. "$(cd "$(dirname "$0")/../desktop" && pwd)/verdicts.sh"

finish() {
    end_processes "$game_pid" "$xvfb_pid"
    keep_or_clean
}
trap finish EXIT

for tool in Xvfb xdotool xprop setpriv desktop-file-validate appstreamcli lintian dpkg-deb \
    dpkg-shlibdeps dpkg-buildflags fakeroot file cpack man readelf strings; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$build/game/vorna" ] || skip "no $build/game/vorna"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# The desktop's name for the game: AppStream's id, the desktop entry's and the metadata's names.
app_id=org.example.vorna

# ---- The installed tree ----------------------------------------------------------------------
stage=$work/stage
cmake --install "$build" --prefix "$stage" >"$work/install.log" 2>&1 ||
    { fail "cmake --install"; cat "$work/install.log"; exit 1; }
missing=
for path in bin/vorna bin/vorna-pic bin/vorna-replay share/vorna/vorna.pce share/vorna/vorna.pal \
    share/vorna/Title_1.vrn share/vorna/Lev30_2.vrn share/vorna/save.pal share/vorna/icon.png \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/man/man6/vorna.6.gz share/man/man6/vorna-pic.6.gz share/man/man6/vorna-replay.6.gz \
    share/doc/vorna/LICENSE \
    share/doc/vorna/README.md share/doc/vorna/copyright share/doc/vorna/changelog.gz; do
    [ -f "$stage/$path" ] || missing="$missing $path"
done
[ -z "$missing" ] && pass "installed: programs, data, desktop entry, metadata, manuals, licence" ||
    fail "not installed:$missing"
wrong=
for size in 32 48 64 128 256; do
    icon=$stage/share/icons/hicolor/${size}x${size}/apps/vorna.png
    file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        wrong="$wrong ${size}x$size"
done
[ -z "$wrong" ] && pass "icons at 32, 48, 64, 128 and 256 pixels" || fail "icons wrong:$wrong"
for name in vorna.ini vorna.scr vorna vorna-pic vorna-replay; do
    [ -e "$stage/share/vorna/$name" ] && fail "share/vorna holds $name"
done
entry=$stage/share/applications/$app_id.desktop
metainfo=$stage/share/metainfo/$app_id.metainfo.xml
check "desktop entry valid" desktop-file-validate "$entry"
if appstreamcli validate --no-net --pedantic "$metainfo" \
    >"$work/appstream.txt" 2>&1; then
    pass "AppStream metadata valid"
else
    fail "AppStream metadata: $(head -3 "$work/appstream.txt")"
fi
grep -q '<release version="1.0.0" date="' "$metainfo" || fail "no release entry 1.0.0"
# One name for the game everywhere, as AppStream asks: the id, the launchable desktop entry and
# both files' names; every desktop and software centre matches them to one another.
names="$(ls "$stage/share/applications") $(ls "$stage/share/metainfo")"
[ "$names" = "$app_id.desktop $app_id.metainfo.xml" ] && grep -q "^  <id>$app_id</id>$" "$metainfo" &&
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" &&
    pass "the metadata's id, its launchable entry and both file names agree: $app_id" ||
    fail "names disagree: $names; $(grep -o '<id>.*</id>\|<launchable.*>' "$metainfo" | tr '\n' ' ')"
for control in keyboard gamepad; do
    grep -q "<control>$control</control>" "$metainfo" || fail "the metadata lacks $control"
done
# The entry starts the installed program and finds the installed icon.
exec_name=$(sed -n 's/^Exec=//p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$stage/bin/$exec_name" ] && [ -f "$stage/share/icons/hicolor/64x64/apps/$icon_name.png" ] &&
    grep -qx "StartupWMClass=$exec_name" "$entry" &&
    pass "the entry's program ($exec_name), icon and window class are the installed ones" ||
    fail "the entry's Exec=$exec_name Icon=$icon_name or window class"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/share/man/man6/vorna.6.gz" 2>&1)
echo "$manual" | grep -q -- "--save-dir DIR" && ! echo "$manual" | grep -q "warning" &&
    pass "manual page reads without warnings" || fail "manual page: $(echo "$manual" | head -3)"
# section NAME: the manual's section of that heading, up to the next one.
section() { echo "$manual" | awk -v s="$1" '/^[A-Z]/ { on = ($0 == s) } on'; }
lacking=
for heading in KEYS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    [ -n "$(section "$heading")" ] || lacking="$lacking section:$heading"
done
for word in Left Right Up Down Enter Esc " P " " S " " Q " Alt+Enter F11 F8 PrintScreen F12 \
    Gamepad D-pad Start Back; do
    section KEYS | grep -q -- "$word" || lacking="$lacking key:$word"
done
for name in vorna.ini vorna.scr desktop.ini gamecontrollerdb.txt XDG_DATA_HOME; do
    section FILES | grep -q "$name" || lacking="$lacking file:$name"
done
# The SDL settings the game itself reads, and those that choose its drivers.
for name in XDG_DATA_HOME HOME SDL_VIDEODRIVER SDL_RENDER_DRIVER SDL_AUDIODRIVER; do
    section ENVIRONMENT | grep -q "^       $name" || lacking="$lacking environment:$name"
done
# Every code of the README's error table, and the two statuses of a game without error.
# (The error table runs from its "| Error Num |" heading to the blank line after it.)
codes=$(sed -n '/^| Error Num |/,/^$/s/^| \([0-9][0-9]*\) | .*/\1/p' "$source_dir/README.md")
[ -n "$codes" ] || lacking="$lacking README-table"
for code in 0 2 $codes; do
    section "EXIT STATUS" | grep -Eq "^       $code {4,}[^ ]" || lacking="$lacking status:$code"
done
# And the other way: every error code the manual lists (from 5 on; 1 to 3 belong to --replay
# and the command line) is in the README's table, where a player looks it up.
for code in $(section "EXIT STATUS" | sed -n 's/^       \([0-9][0-9]*\) \{4,\}[^ ].*/\1/p'); do
    [ "$code" -lt 5 ] || echo "$codes" | grep -qx "$code" || lacking="$lacking README-table:$code"
done
for tool in vorna-pic vorna-replay; do
    section "SEE ALSO" | grep -q "$tool(6)" || lacking="$lacking see-also:$tool(6)"
done
[ -z "$lacking" ] && pass "manual page: every key, the files, the environment, each error code" ||
    fail "manual page lacks:$lacking"
[ "$("$stage/bin/vorna" --version)" = "vorna 1.0.0" ] && pass "installed vorna --version" ||
    fail "installed vorna --version"
# The tools' manual pages: each reads cleanly and names its options and exit statuses.
for tool in vorna-pic vorna-replay; do
    page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/share/man/man6/$tool.6.gz" 2>&1)
    lacking=
    echo "$page" | grep -q "warning" && lacking="$lacking clean:$(echo "$page" | grep warning | head -1)"
    for word in "--help" "EXIT STATUS" "EXAMPLES" "vorna(6)"; do
        echo "$page" | grep -q -- "$word" || lacking="$lacking $word"
    done
    [ -z "$lacking" ] && pass "manual page $tool(6) reads without warnings" ||
        fail "manual page $tool(6):$lacking"
done
help=$("$stage/bin/vorna-pic" --help) && echo "$help" | grep -q "^usage: vorna-pic topng" &&
    [ "$("$stage/bin/vorna-pic" --version)" = "vorna-pic 1.0.0" ] &&
    pass "installed vorna-pic --version and --help, status 0" ||
    fail "installed vorna-pic --version or --help"

# ---- Played by another user from elsewhere -------------------------------------------------
# Everything under the stage as it was: the game must write nothing there.
snapshot() { find "$stage" -printf '%P %s %T@ %m\n' | sort; }
snapshot >"$work/stage.before"
player_home=$work/home
elsewhere=$work/elsewhere
mkdir -p "$player_home" "$elsewhere"
chown 65534:65534 "$player_home" "$elsewhere"

. "$(cd "$(dirname "$0")/../desktop" && pwd)/session.sh"
start_display || skip "Xvfb did not start"
cd "$elsewhere" || exit 1
setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i HOME="$player_home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$stage/bin/vorna" --nosound \
    >"$work/play.out" 2>"$work/play.err" &
game_pid=$!
window=$(find_window 100 --name '^Vorna$')
if [ -z "$window" ]; then
    fail "the installed game opened no window: $(head -3 "$work/play.err")"
    exit 1
fi
xdotool windowfocus --sync "$window" 2>/dev/null
key() { xdotool key --delay 120 "$@"; }
# The icon follows the window's creation by a moment.
icon=
for _ in $(seq 40); do
    icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | head -1)
    [[ "$icon" == *"Icon (64 x 64)"* ]] && break
    sleep 0.05
done
[[ "$icon" == *"Icon (64 x 64)"* ]] && pass "the window has the game's 64 x 64 icon" ||
    fail "no window icon: $icon"
# The desktop pairs the window with its entry by the window's class.
class=$(xprop -id "$window" WM_CLASS 2>/dev/null)
[[ "$class" == *"\"$(sed -n 's/^StartupWMClass=//p' "$entry")\""* ]] &&
    pass "the window's class is the entry's: $class" || fail "the window's class: $class"
for _ in $(seq 200); do
    grep -qx "InitVGA" "$work/play.out" 2>/dev/null && break
    sleep 0.05
done
sleep 2.5  # the title
key space
sleep 2  # the menu
key Down Up Return  # Play
sleep 3.5
key q  # the game ends at once
sleep 1.5
key space  # the game-over box gives way to the high-score table
sleep 2
key space
sleep 1.5
key Down Down Down Down Return  # Quit: the closing picture
sleep 1.5
key space
status=timeout
for _ in $(seq 200); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        wait "$game_pid"
        status=$?
        game_pid=
        break
    fi
    sleep 0.05
done
[ "$status" = 0 ] && pass "played to the high-score table and quit, status 0" ||
    fail "the installed game ended with status $status: $(head -3 "$work/play.err")"

# The player's files: the defaults, written into the player's own folder by the first run.
saves=$player_home/.local/share/vorna
"$build/tools/vorna-data" "$work/defaults" >/dev/null 2>&1
for name in vorna.ini vorna.scr; do
    if [ ! -f "$saves/$name" ]; then
        fail "no $name in ~/.local/share/vorna"
    elif ! cmp -s "$saves/$name" "$work/defaults/$name"; then
        fail "$name in ~/.local/share/vorna is not the default"
    elif [ "$(stat -c %u "$saves/$name")" != 65534 ]; then
        fail "$name does not belong to the player"
    else
        pass "$name in ~/.local/share/vorna"
    fi
done
# The table is written back after the game, seconds after the first run made both files.
[ -f "$saves/vorna.scr" ] && [ "$(stat -c %Y "$saves/vorna.scr")" -gt "$(stat -c %Y "$saves/vorna.ini")" ] &&
    pass "the score table was written back after the game" || fail "vorna.scr not written back"
snapshot >"$work/stage.after"
cmp -s "$work/stage.before" "$work/stage.after" && pass "nothing written under the stage" ||
    fail "the stage changed: $(diff "$work/stage.before" "$work/stage.after" | head -3)"
[ -z "$(ls -A "$elsewhere")" ] && pass "nothing written in the current folder" ||
    fail "written in the current folder: $(ls -A "$elsewhere")"

# ---- A reinstall keeps the player's files ----------------------------------------------------
# A score of the player's own; the tree installed again over itself, the game started again.
printf 'Someone Else         \r\n 1234 \r\n' >"$work/entry"
for _ in $(seq 9); do printf '                     \r\n 0 \r\n'; done >>"$work/entry"
cp "$work/entry" "$saves/vorna.scr"
cmake --install "$build" --prefix "$stage" >"$work/reinstall.log" 2>&1 || fail "second install"
cd "$elsewhere" || exit 1
setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i HOME="$player_home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$stage/bin/vorna" --nosound \
    >"$work/again.out" 2>"$work/again.err" &
game_pid=$!
for _ in $(seq 200); do
    grep -qx "InitVGA" "$work/again.out" 2>/dev/null && break
    sleep 0.05
done
kill -TERM "$game_pid" 2>/dev/null
wait "$game_pid"
game_pid=
grep -qx "InitVGA" "$work/again.out" && cmp -s "$saves/vorna.scr" "$work/entry" &&
    cmp -s "$saves/vorna.ini" "$work/defaults/vorna.ini" &&
    pass "after a reinstall the game starts on the player's own files" ||
    fail "after a reinstall: $(head -2 "$work/again.err")"

# ---- The tools, as the player uses them ------------------------------------------------------
# Run by the player, with the player's home, the installed programs first on the path; each
# step becomes the next (no shell of its own), so $! is the program itself.
as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$player_home"
    DISPLAY="$DISPLAY" PATH="$stage/bin:/usr/bin:/bin")
snapshot >"$work/stage.reinstalled"
# The installed replay player finds the installed data, as the game does.
cp "$source_dir/tests/replays/level-one.vrp" "$work/level-one.vrp"
expected=$(sed -n 's/^level-one\.vrp \(score .* level [0-9]*\) picture .*/\1/p' \
    "$source_dir/tests/replays/expected.txt")
cd "$elsewhere" || exit 1
said=$("${as_player[@]}" vorna-replay "$work/level-one.vrp" 2>"$work/replay.err")
replay_status=$?
[ "$replay_status" = 0 ] && [ -n "$expected" ] && [ "$(echo "$said" | head -1)" = "$expected" ] &&
    pass "the installed vorna-replay plays a kept replay on the installed data: $expected" ||
    fail "installed vorna-replay: status $replay_status, '$said' $(head -2 "$work/replay.err")"
# The picture tool's manual's example, line by line as the page gives it, with the stage for
# /usr: a picture out of a copy of the data and back, and the game started on that copy.
recipe=$(zcat "$stage/share/man/man6/vorna-pic.6.gz" | sed -n '/^\.EX$/,/^\.EE$/p' |
    sed '/^\.E[XE]$/d; s/\\-/-/g' | sed "s|/usr/share/vorna|$stage/share/vorna|g")
echo "$recipe" | grep -q "^vorna --data-dir " || fail "the example starts no game: $recipe"
# The game at its end is started in the background and ended by its stop signal; this machine
# has no sound card, so its speaker plays into nothing.
echo "$recipe" | sed '$s/^/exec /' >"$work/recipe.sh"
chmod 644 "$work/recipe.sh"
"${as_player[@]}" SDL_AUDIODRIVER=dummy sh -e "$work/recipe.sh" >"$work/recipe.out" 2>"$work/recipe.err" &
game_pid=$!
for _ in $(seq 200); do
    grep -qx "InitVGA" "$work/recipe.out" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
done
sleep 3  # the title, which reads its picture from the copy
alive=no
kill -0 "$game_pid" 2>/dev/null && alive=yes
kill -TERM "$game_pid" 2>/dev/null
wait_exit 10
pictures=$player_home/vorna-pictures
[ "$alive" = yes ] && [ "$status" = 0 ] && [ ! -s "$work/recipe.err" ] &&
    [ -f "$pictures/lev1.png" ] && cmp -s "$pictures/Lev1_1.vrn" "$stage/share/vorna/Lev1_1.vrn" &&
    pass "vorna-pic(6)'s example: topng, frompng, and the game on the copied data" ||
    fail "vorna-pic(6)'s example (game running: $alive, status $status): $(head -3 "$work/recipe.err")"
# An installed data folder that lacks a palette, which the player may not write to: the game
# goes to its menu with that picture's colours black and names the missing file once.
cp -a "$stage" "$work/lacking"
rm "$work/lacking/share/vorna/Menu.pal"
"${as_player[@]}" SDL_AUDIODRIVER=dummy "$work/lacking/bin/vorna" \
    >"$work/lacking.out" 2>"$work/lacking.err" &
game_pid=$!
window=$(find_window 100 --name '^Vorna$')
xdotool windowfocus --sync "$window" 2>/dev/null
for _ in $(seq 200); do
    grep -qx "InitVGA" "$work/lacking.out" 2>/dev/null && break
    sleep 0.05
done
sleep 2.5  # the title
key space
sleep 2  # the menu, shown without its palette
alive=no
kill -0 "$game_pid" 2>/dev/null && alive=yes
kill -TERM "$game_pid" 2>/dev/null
wait_exit 10
named=$(grep -c "^vorna: .*/share/vorna/Menu\.pal is missing: its colours are black$" "$work/lacking.err")
[ "$alive" = yes ] && [ "$status" = 0 ] && [ "$named" = 1 ] &&
    [ "$(grep -c "^vorna: " "$work/lacking.err")" = 1 ] &&
    [ ! -e "$work/lacking/share/vorna/Menu.pal" ] &&
    pass "a missing Menu.pal in the read-only data folder: the menu shows, one line names it" ||
    fail "a missing Menu.pal (running at the menu: $alive, status $status): $(head -3 "$work/lacking.err")"
snapshot >"$work/stage.tools"
cmp -s "$work/stage.reinstalled" "$work/stage.tools" && pass "the tools wrote nothing under the stage" ||
    fail "the stage changed: $(diff "$work/stage.reinstalled" "$work/stage.tools" | head -3)"

# ---- The Debian package ----------------------------------------------------------------------
cd "$work" || exit 1
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { fail "cpack"; tail -5 "$work/cpack.log"; }
deb=$work/package/vorna_1.0.0_amd64.deb
if [ -f "$deb" ]; then
    pass "cpack made vorna_1.0.0_amd64.deb"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package) $(field Version) $(field Section) $(field Architecture)" = \
        "vorna 1.0.0 games amd64" ] && pass "package vorna 1.0.0, section games, amd64" ||
        fail "control: $(field Package) $(field Version) $(field Section) $(field Architecture)"
    depends=$(field Depends)
    for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
        echo "$depends" | grep -q "$library (>=" || fail "no dependency on $library: $depends"
    done
    pass "dependencies from the programs: $depends"
    dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
    missing=
    for path in ./usr/games/vorna ./usr/games/vorna-pic ./usr/games/vorna-replay \
        ./usr/share/vorna/vorna.pce ./usr/share/man/man6/vorna-replay.6.gz \
        ./usr/share/vorna/Title_1.vrn ./usr/share/applications/$app_id.desktop \
        ./usr/share/icons/hicolor/256x256/apps/vorna.png ./usr/share/metainfo/$app_id.metainfo.xml \
        ./usr/share/man/man6/vorna.6.gz ./usr/share/doc/vorna/copyright \
        ./usr/share/doc/vorna/changelog.gz; do
        grep -qx "$path" "$work/contents" || missing="$missing $path"
    done
    [ -z "$missing" ] && pass "package contents" || fail "not in the package:$missing"
    grep -q "^./usr/bin/\|vorna\.ini$\|vorna\.scr$" "$work/contents" &&
        fail "the package holds /usr/bin or player files"
    mkdir "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
    file -b "$work/unpacked/usr/games/vorna" | grep -q ", stripped" &&
        pass "the packaged game is stripped" || fail "not stripped: $(file -b "$work/unpacked/usr/games/vorna")"
    # The build takes every hardening flag Debian's own packages get, as dpkg-buildflags gives
    # them on this machine (without its -g, -O2 and the like, which are no hardening).
    if [ -f "$build/build.ninja" ]; then
        ninja -C "$build" -t commands game/vorna game/vorna-pic game/vorna-replay >"$work/commands"
        lacking=
        for variable in CPPFLAGS CXXFLAGS LDFLAGS; do
            for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $variable); do
                case $flag in
                    -g | -O* | -ffile-prefix-map=* | -fdebug-prefix-map=* | -Wdate-time) continue ;;
                esac
                step=" -c "  # the compiles; the links for LDFLAGS
                [ "$variable" = LDFLAGS ] && step=" -o game/"
                grep -- "$step" "$work/commands" | grep -vq -- " $flag " && lacking="$lacking $flag"
            done
        done
        [ -z "$lacking" ] && pass "every compile and link of the programs has dpkg-buildflags' hardening" ||
            fail "not in every compile or link of the programs:$lacking"
    fi
    # Hardened as Debian builds its packages: read-only relocations bound at the start, a
    # position-independent program, the stack protector and the checked string functions.
    for program in vorna vorna-pic vorna-replay; do
        binary=$work/unpacked/usr/games/$program
        lacking=
        readelf -h "$binary" | grep -q "Type: *DYN" || lacking="$lacking PIE"
        readelf -lW "$binary" | grep -q GNU_RELRO || lacking="$lacking relro"
        readelf -dW "$binary" | grep -q "FLAGS.*BIND_NOW" || lacking="$lacking bindnow"
        readelf -sW --dyn-syms "$binary" >"$work/symbols"
        grep -q "__stack_chk_fail" "$work/symbols" || lacking="$lacking stack-protector"
        grep -q "__[a-z]*_chk@" "$work/symbols" || lacking="$lacking fortify"
        readelf -SW "$binary" | grep -q " \.comment " && lacking="$lacking .comment-section"
        [ -z "$lacking" ] && pass "$program hardened: PIE, relro, bindnow, stack protector, fortify" ||
            fail "$program lacks:$lacking"
    done
    lintian -I --pedantic "$deb" >"$work/lintian.txt" 2>&1
    # Nothing at all, down to the informational and pedantic tags: the licence is in the
    # package's copyright file, as Debian keeps it, and every message is whole in the programs.
    if grep -q "^[EWIPX]:" "$work/lintian.txt"; then
        fail "lintian -I --pedantic: $(grep "^[EWIPX]:" "$work/lintian.txt" | head -6)"
    else
        pass "lintian -I --pedantic: no findings"
    fi
    # A message built by the compiler from overlapping pieces reads as another word to any
    # tool that looks into the program (the spelling check above among them).
    strings -a "$work/unpacked/usr/games/vorna" | grep -q "the connection to the display was lost" &&
        pass "the packaged game holds its display-lost message whole" ||
        fail "the display-lost message is not whole in the packaged game"
    [ -e "$work/unpacked/usr/share/doc/vorna/LICENSE" ] && fail "the package holds LICENSE beside copyright"
    grep -q "^License: Expat" "$work/unpacked/usr/share/doc/vorna/copyright" &&
        grep -q "Permission is hereby granted" "$work/unpacked/usr/share/doc/vorna/copyright" &&
        pass "the package's copyright file holds the whole licence" ||
        fail "the package's copyright file lacks the licence"
    grep "^[WIP]:" "$work/lintian.txt"

    # Installed, installed again, upgraded, removed and purged by dpkg, in a root of the run's
    # own (which has none of the libraries: dependencies are not asked for). The package has no
    # scripts and holds none of the player's files: they stay as they were, byte for byte, and
    # nothing of the package is left.
    root=$work/dpkg-root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    # The newer version: the same files, a higher version.
    dpkg-deb -R "$deb" "$work/newer" &&
        sed -i 's/^Version: .*/Version: 1.0.1/' "$work/newer/DEBIAN/control" &&
        fakeroot dpkg-deb -b "$work/newer" "$work/vorna_1.0.1_amd64.deb" >/dev/null ||
        fail "cannot make a package of version 1.0.1"
    player_files() { (cd "$saves" && find . -type f -exec sha256sum {} + | sort); }
    player_files >"$work/player.before"
    in_root() { dpkg --root="$root" --force-depends "$@" >>"$work/dpkg.log" 2>&1; }
    installed() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status} ${Version}' vorna 2>/dev/null; }
    broke=
    in_root -i "$deb" && [ "$(installed)" = "install ok installed 1.0.0" ] || broke="$broke install"
    [ "$("$root/usr/games/vorna" --version 2>&1)" = "vorna 1.0.0" ] || broke="$broke run"
    in_root -i "$deb" && [ "$(installed)" = "install ok installed 1.0.0" ] || broke="$broke reinstall"
    in_root -i "$work/vorna_1.0.1_amd64.deb" && [ "$(installed)" = "install ok installed 1.0.1" ] ||
        broke="$broke upgrade"
    in_root -r vorna && in_root -P vorna && [ -z "$(installed)" ] || broke="$broke remove"
    left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
    [ -z "$broke" ] && [ -z "$left" ] && pass "dpkg installed, reinstalled, upgraded and purged it" ||
        fail "dpkg:$broke; left: $(echo $left | head -c 200); $(tail -3 "$work/dpkg.log")"
    player_files >"$work/player.after"
    [ -s "$work/player.before" ] && cmp -s "$work/player.before" "$work/player.after" &&
        pass "the player's files are as they were after the upgrade and the purge" ||
        fail "the player's files changed: $(diff "$work/player.before" "$work/player.after" | head -3)"
fi

[ "$failures" -eq 0 ] && echo "PASSED" || echo "$failures check(s) failed"
[ "$failures" -eq 0 ]
