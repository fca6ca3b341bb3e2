# The Windows game as a new player meets it, under Wine (sourced by run.sh, which gives $work,
# $out, $here, the session's helpers and the verdicts).

# box_text TITLE SECONDS [OPTION...]: the text of the dialog titled TITLE, once it shows (and
# its OK pressed, unless the options of tests/windows/box_text.cpp say otherwise): empty, and
# the status 1, when none came within SECONDS.
box_text() {
    local seconds=$2
    timeout $((seconds + 30)) wine "$out/tests/tests/vorna_box_text.exe" "$@" 2>"$work/box_text.err" |
        tr -d '\r'
    return "${PIPESTATUS[0]}"
}

# A game started as from the Start menu or the Explorer (no console, no standard error to read):
# the error box names the file and the reason, as the same fault does on standard error from a
# console, and points to README.txt beside the program.
check_error_boxes() {
    local folder=$work/box-game saves=$work/box-saves data=$work/box-data
    rm -rf "$folder" "$saves" "$data"
    mkdir -p "$folder" "$saves" "$data"
    cp "$out/Vorna/"* "$folder/"
    rm -f "$folder/vorna.ini" "$folder/vorna.scr" "$folder/portable.txt"
    cp "$out/Vorna/"*.pal "$out/Vorna/"*.vrn "$out/Vorna/vorna.pce" "$data/"
    rm "$data/Title_1.vrn"
    local saves_w='Z:'"${saves//\//\\}" data_w='Z:'"${data//\//\\}"
    # CASE|CODE|SETUP|KEYS|WHAT THE BOX SAYS (a pattern)|ARGUMENTS
    local cases=(
        "a bad number|6|bad|-|vorna: .*box-saves.vorna\\.ini: line 2: \"99999\" does not fit -32768\\.\\.32767|--save-dir $saves_w"
        "a missing picture|53|-|-|vorna: cannot read .*box-data.Title_1\\.vrn: File not found|--save-dir $saves_w --data-dir $data_w"
        "a read-only vorna.ini|70|readonly|options|vorna: cannot write .*box-saves.vorna\\.ini: The file is read-only|--save-dir $saves_w"
    )
    local entry what code setup keys said arguments text
    for entry in "${cases[@]}"; do
        IFS='|' read -r what code setup keys said arguments <<<"$entry"
        rm -rf "$saves"
        mkdir -p "$saves"
        case $setup in
            bad) printf '[VORNA]\r\n99999\r\n' >"$saves/vorna.ini" ;;
            readonly)
                cp "$out/data/vorna.ini" "$saves/vorna.ini"
                chmod a-w "$saves/vorna.ini"
                ;;
        esac
        # shellcheck disable=SC2086 # the arguments are words without blanks
        if [ "$keys" = options ]; then
            start_exe "box-$code" start /wait /unix "$folder/vorna.exe" $arguments ||
                { fail "$what: no window"; continue; }
            sleep 5
            key space # the title
            sleep 2.5
            key Down Down Return # item 3, the options
            sleep 2
            key Return # leaving them saves them
        else
            SDL_AUDIODRIVER=dummy wine start /wait /unix "$folder/vorna.exe" $arguments \
                >"$work/box-$code.out" 2>&1 &
            game_pid=$!
        fi
        text=$(box_text "Vorna: error $code" 60)
        printf '%s\n' "$text" >"$work/box-$code.text"
        if printf '%s\n' "$text" | grep -q "^Vorna stopped with error $code\\.$" &&
            printf '%s\n' "$text" | grep -q "^$said\$" &&
            printf '%s\n' "$text" | grep -q 'box-game.README\.txt$'; then
            pass "started without a console, $what: the box names the file, the reason and where README.txt is"
        else
            fail "started without a console, $what: the box says: $(tr '\n' '|' <"$work/box-$code.text")"
        fi
        if wait_exit 30; then
            [ "$status" = "$code" ] || fail "$what: the game ended with $status, not $code"
        else
            fail "$what: the game did not end after its box"
            # Its window closed, so the checks after this one meet no game of this one's.
            box_text Vorna 5 --class SDL_app --close >/dev/null
            wait_exit 15
        fi
        chmod -R u+w "$saves"
    done
}

# vorna.exe taken out of its folder alone: started from inside the zip in the Explorer, which
# unpacks that one file into a folder of its own (Temp1_NAME.zip), or copied to the desktop by
# itself. Its box says to unpack the whole folder, where a box of a game in its folder does not.
check_lone_program() {
    local folder=$work/Temp1_vorna.zip/Vorna text
    rm -rf "$work/Temp1_vorna.zip"
    mkdir -p "$folder"
    cp "$out/Vorna/vorna.exe" "$folder/"
    SDL_AUDIODRIVER=dummy wine start /wait /unix "$folder/vorna.exe" >"$work/lone.out" 2>&1 &
    game_pid=$!
    text=$(box_text "Vorna: error 76" 60)
    printf '%s\n' "$text" >"$work/lone.text"
    if printf '%s\n' "$text" | grep -q 'data.vorna\.pce: Path not found' &&
        printf '%s\n' "$text" | grep -q 'unpack the whole Vorna folder of the zip (or install the game)' &&
        ! printf '%s\n' "$text" | grep -q 'README\.txt beside vorna\.exe'; then
        pass "vorna.exe alone: the box says to unpack the whole folder"
    else
        fail "vorna.exe alone, the box says: $(tr '\n' '|' <"$work/lone.text")"
    fi
    wait_exit 30 || fail "vorna.exe alone did not end after its box"
    grep -q 'unpack the whole' "$work"/box-*.text 2>/dev/null &&
        fail "a game in its own folder was told to unpack the zip"
}

# README.txt, which the error box points to, holds every row of the README's table of error
# numbers: its code, what happened and what to do.
check_readme_table() {
    local text=$1 rows=0 missing=() row code what todo flat
    flat=$(tr -d '\r' <"$text" | tr '\n' ' ' | tr -s ' ')
    while IFS= read -r row; do
        IFS='|' read -r _ code what todo _ <<<"${row//\`/}"
        code=$(echo $code) what=$(echo $what) todo=$(echo $todo)
        rows=$((rows + 1))
        case $flat in
            *" $code $what What to do: $todo "*) ;;
            *) missing+=("$code") ;;
        esac
    done < <(sed -n '/^| Error Num |/,/^$/p' "$here/../../README.md" | grep '^| *[0-9]')
    [ "$rows" -ge 11 ] && [ ${#missing[@]} -eq 0 ] &&
        pass "README.txt lists all $rows error numbers of the README with their advice" ||
        fail "README.txt lacks error numbers ${missing[*]} of the README's $rows"
}

# The zip carries the program and the data, and none of the player's files.
check_zip_holds_no_player_files() {
    local listed
    listed=$(unzip -Z1 "$1")
    if printf '%s\n' "$listed" | grep -qi -E '(^|/)(vorna\.ini|vorna\.scr|desktop\.ini|[^/]*\.vrp)$'; then
        fail "the zip carries player's files: $(printf '%s\n' "$listed" | grep -i -E '\.(ini|scr|vrp)$' | tr '\n' ' ')"
    else
        printf '%s\n' "$listed" | grep -qx 'Vorna/portable.txt' &&
            pass "the zip carries no player's files, and portable.txt marks its folder" ||
            fail "the zip has no Vorna/portable.txt"
    fi
}

# Windows tells no names apart by letter case: two entries of the zip that differ only there
# (Save.pal, save.pal) are one file to it, and the Explorer stops the unpacking to ask which
# one to keep.
check_zip_names_apart_on_windows() {
    local twins
    twins=$(unzip -Z1 "$1" | tr '[:upper:]' '[:lower:]' | sort | uniq -d)
    [ -z "$twins" ] && pass "no two names in the zip are one name to Windows" ||
        fail "names in the zip that Windows takes for one: $(echo $twins)"
}

# A newer zip unpacked over the folder of an older one (which carried vorna.ini and vorna.scr,
# and no portable.txt) in which the player has a score and options of their own: both stay,
# and the game goes on keeping them in that folder.
check_zip_update() {
    local zip=$1 place=$work/update folder=$work/update/Vorna
    rm -rf "$place"
    mkdir -p "$place"
    (cd "$place" && unzip -q "$zip") || { fail "update: the zip does not unpack"; return; }
    rm -f "$folder/portable.txt"
    printf '[VORNA]\r\n 5             3             0             0 \r\n' >"$folder/vorna.ini"
    {
        printf '%-20s\r\n 1234 \r\n' Keeper
        for _ in 2 3 4 5 6 7 8 9 10; do printf '%-20s\r\n 0 \r\n' ''; done
    } >"$folder/vorna.scr"
    cp "$folder/vorna.ini" "$work/update.ini"
    cp "$folder/vorna.scr" "$work/update.scr"
    (cd "$place" && unzip -oq "$zip") || { fail "update: the zip does not unpack over it"; return; }
    cmp -s "$folder/vorna.ini" "$work/update.ini" && cmp -s "$folder/vorna.scr" "$work/update.scr" &&
        pass "a newer zip unpacked over the folder keeps the player's score and options" ||
        fail "the update replaced the player's files: $(head -c 60 "$folder/vorna.scr" | tr -d '\r' | tr '\n' '|')"
    local before=$PWD
    cd "$folder" || return
    start_exe update ./vorna.exe || fail "the updated game opened no window"
    sleep 3
    close_window
    wait_exit 15 || fail "the updated game did not end"
    cd "$before" || return
    [ -f "$folder/desktop.ini" ] && cmp -s "$folder/vorna.scr" "$work/update.scr" &&
        pass "the updated folder still plays portable, with the player's table" ||
        fail "the updated game did not keep its files in its folder"
}

# A portable folder the player may not write (here a read-only mount of it, as a write-protected
# stick or a folder unpacked where they may not write; it needs the right to mount), holding the
# options and scores of their earlier games there: the game plays, keeps their files in
# %APPDATA%\Vorna, and starts them from the folder's own, so the table they had is the one they
# see. The %APPDATA%\Vorna of the runs before is set aside for it, as for a player who never
# played installed.
check_read_only_folder() {
    local place=$work/stick folder=$work/stick/Vorna kept=$work/appdata-kept before=$PWD
    rm -rf "$place"
    mkdir -p "$place"
    (cd "$place" && unzip -q "$zip_file") || { fail "read-only: the zip does not unpack"; return; }
    printf '[VORNA]\r\n 7             2             0            -1 \r\n' >"$folder/vorna.ini"
    {
        printf '%-20s\r\n 4321 \r\n' Stick
        for _ in 2 3 4 5 6 7 8 9 10; do printf '%-20s\r\n 0 \r\n' ''; done
    } >"$folder/vorna.scr"
    if ! mount --bind "$folder" "$folder" 2>/dev/null; then
        echo "    (no right to mount here: a read-only folder is not tried)"
        return
    fi
    read_only_mount=$folder
    mount -o remount,bind,ro "$folder" 2>/dev/null && ! touch "$folder/.probe" 2>/dev/null ||
        { fail "read-only: the folder could not be made read-only"; umount "$folder"; return; }
    rm -rf "$kept"
    [ -e "$appdata" ] && mv "$appdata" "$kept"
    cd "$folder" || return
    start_exe stick ./vorna.exe || fail "read-only: the game opened no window"
    wait_picture stick stick-title "$work/title-picture.png" 15 ||
        fail "read-only: the game shows no title"
    close_window
    wait_exit 15 && [ "$status" -eq 0 ] || fail "read-only: the game did not end cleanly ($status)"
    cd "$before" || return
    timeout 30 wineserver -w
    cmp -s "$appdata/vorna.scr" "$folder/vorna.scr" && cmp -s "$appdata/vorna.ini" "$folder/vorna.ini" &&
        pass "a read-only portable folder: the player's scores and options go on in %APPDATA%\\Vorna" ||
        fail "a read-only portable folder: %APPDATA%\\Vorna holds $(head -c 20 "$appdata/vorna.scr" 2>&1 | tr -d '\r' | tr '\n' '|')"
    umount "$folder" && read_only_mount=
    rm -rf "$appdata"
    [ -e "$kept" ] && mv "$kept" "$appdata"
}

# The game's window as X has it: "X Y W H" of its client area.
window_geometry() {
    xwininfo -id "$window" | awk '
        /Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# desktop.ini's window place in the current folder: "X Y W H".
kept_place() {
    tr -d '\r' <desktop.ini | awk -F' *= *' '/^window_x/ {x = $2} /^window_y/ {y = $2}
        /^window_width/ {w = $2} /^window_height/ {h = $2} END {print x, y, w, h}'
}
# settled_start NAME: the game from the current folder, once its window stays where it is.
settled_start() {
    start_exe "$1" ./vorna.exe || return 1
    local before= now
    for _ in $(seq 40); do
        now=$(window_geometry)
        [ "$now" = "$before" ] && return 0
        before=$now
        sleep 0.25
    done
}

# Under a window manager (openbox), as on Linux: the window opens where it was left, start after
# start, and where the player moved it to.
check_window_place() {
    command -v openbox >/dev/null && command -v xwininfo >/dev/null ||
        { fail "the window's place: openbox or xwininfo is not installed"; return; }
    local folder=$work/place before=$PWD wm_pid places= left back
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$out/Vorna/"* "$folder/"
    cd "$folder" || return
    XDG_CACHE_HOME=$work/cache openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    printf 'window_x = 100\r\nwindow_y = 180\r\nwindow_width = 640\r\nwindow_height = 480\r\n' \
        >desktop.ini
    for attempt in 1 2 3; do
        settled_start "place-$attempt" || { fail "the window's place: no window"; break; }
        places="$places $(window_geometry | tr ' ' ,)"
        [ "$attempt" = 1 ] && import -window root "$work/place-openbox.png" 2>/dev/null
        close_window
        wait_exit 15 || fail "the window's place: the game did not end"
        places="$places/$(kept_place | tr ' ' ,)"
    done
    set -- $places
    if [ $# -eq 3 ] && [ "$1" = "$2" ] && [ "$2" = "$3" ] && [ "${1#*/}" = "100,180,640,480" ]; then
        pass "under openbox in Wine the window comes back where it was, three starts running ($1)"
    else
        fail "under openbox in Wine, three starts (window/desktop.ini):$places"
    fi
    if settled_start place-moved; then
        xdotool windowmove --sync "$window" 420 300
        sleep 0.5
        left=$(window_geometry)
        close_window
        wait_exit 15
        if settled_start place-moved-back; then
            back=$(window_geometry)
            [ "$back" = "$left" ] && pass "moved under openbox in Wine, it comes back there ($back)" ||
                fail "moved under openbox in Wine to $left, it came back at $back"
            close_window
            wait_exit 15
        fi
    fi
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    cd "$before" || return
}

# vorna.ico: 16, 24, 32, 48, 64, 128 and 256 pixels in that order, each entry labelled with the
# size of the PNG it holds (256 written as 0).
check_icon_file() {
    local ico=$1 count at offset label width height found=
    u8() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
    u32le() { od -An -tu4 -j "$2" -N4 --endian=little "$1" | tr -d ' '; }
    u32be() { od -An -tu4 -j "$2" -N4 --endian=big "$1" | tr -d ' '; }
    count=$(od -An -tu2 -j 4 -N2 --endian=little "$ico" | tr -d ' ')
    for ((at = 0; at < count; at++)); do
        label=$(u8 "$ico" $((6 + 16 * at)))
        offset=$(u32le "$ico" $((6 + 16 * at + 12)))
        width=$(u32be "$ico" $((offset + 16)))
        height=$(u32be "$ico" $((offset + 20)))
        [ "$label" = 0 ] && label=256
        [ "$label" = "$width" ] && [ "$width" = "$height" ] || label="$label!=${width}x$height"
        found="$found $label"
    done
    [ "$found" = " 16 24 32 48 64 128 256" ] &&
        pass "vorna.ico holds 16 to 256 pixels in order, each labelled with its size" ||
        fail "vorna.ico holds:$found (16 24 32 48 64 128 256 wanted)"
}

# The resources a program carries, by type: 3 icon, 14 icon group, 16 version, 24 manifest.
check_program_resources() {
    local program=$1 types= id
    for id in $(x86_64-w64-mingw32-objdump -p "$program" | awk '
        /The .rsrc Resource Directory section/ {inside = 1}
        inside && /^[0-9a-f]+   Entry: ID:/ {print $4}'); do
        types="$types $((${id%,}))"
    done
    [ "$types" = " 3 14 16 24" ] &&
        pass "$(basename "$program") carries its icon, its version and its manifest" ||
        fail "$(basename "$program") carries resources of the types:$types (3 14 16 24 wanted)"
}

# page TITLE TEXT PRESS [OPTION...]: the installer's (or uninstaller's) page that shows TEXT,
# its texts in $work/page.text, then its button PRESS (1 the next page, 0 none); fails when it
# does not come or a text of it is cut off.
page() {
    local title=$1 text=$2 press=$3
    shift 3
    box_text "$title" 30 --containing "$text" "$@" --press "$press" >"$work/page.text" ||
        { fail "no page with \"$text\" ($(tr '\n' '|' <"$work/page.text"))"; return 1; }
    sleep 1
    ! grep -q '^CLIPPED: ' "$work/page.text" ||
        { fail "on the page with \"$text\", cut off: $(grep '^CLIPPED: ' "$work/page.text")"; return 1; }
}

# The installer as a player clicks through it: a welcome, the licence, who plays, the folder
# with its text whole, and the finish with the game's own picture, where a desktop shortcut is
# a choice. The prefix's desktop is a folder of its own here (Wine links it to the home).
check_installer_pages() {
    local title="Vorna $version Setup" user desktop
    user=$(basename "$(dirname "$(dirname "$(wine_appdata)")")")
    desktop=$WINEPREFIX/drive_c/users/$user/Desktop
    rm -f "$desktop" 2>/dev/null
    mkdir -p "$desktop"
    wine "$installer" >"$work/gui-install.out" 2>&1 &
    local installer_pid=$!
    page "$title" "Welcome to Vorna" 1 && pass "the installer opens on a welcome page"
    page "$title" "License Agreement" 1 && pass "then the licence"
    page "$title" "Choose who plays" 1
    page "$title" "Vorna will be installed in this folder" 1 &&
        pass "the folder page's text shows whole"
    if page "$title" "Completing Vorna" 0 --click "Play Vorna now" \
        --click "Put a shortcut on the desktop"; then
        import -window root "$work/installer-finish.png" 2>/dev/null
        box_text "$title" 10 --containing "Completing Vorna" --press 1 >/dev/null
    fi
    for _ in $(seq 100); do
        kill -0 "$installer_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill "$installer_pid" 2>/dev/null
    wait "$installer_pid" 2>/dev/null
    [ -f "$desktop/Vorna.lnk" ] && [ -f "$local_programs/vorna.exe" ] &&
        pass "installed, with the desktop shortcut chosen on the finish page" ||
        fail "after the finish page: desktop $(ls "$desktop"), program $(ls "$local_programs" 2>&1 | tr '\n' ' ')"
}

# While the installed game runs, the installer and the uninstaller say "Vorna is running" and
# change nothing; once it has ended, the uninstaller takes the program, both shortcuts, and
# says that the player's files stay and where.
check_while_running() {
    local title="Vorna $version Uninstall" user
    user=$(basename "$(dirname "$(dirname "$(wine_appdata)")")")
    cp "$local_programs/vorna.exe" "$work/installed.exe"
    start_exe running "$local_programs/vorna.exe" || { fail "the installed game opened no window"; return; }
    timeout 120 wine "$installer" /S >"$work/install-running.out" 2>&1
    local installed=$?
    [ "$installed" = 2 ] && cmp -s "$local_programs/vorna.exe" "$work/installed.exe" &&
        pass "installed silently while the game runs: status 2, nothing replaced" ||
        fail "installed silently while the game runs: status $installed"
    wine "$local_programs/uninstall.exe" >"$work/gui-uninstall.out" 2>&1 &
    if page "$title" "Your own files" 1; then
        grep -q "stay in C:\\\\users\\\\$user\\\\AppData\\\\Roaming\\\\Vorna" "$work/page.text" &&
            pass "the uninstaller says the player's files stay, and where" ||
            fail "the uninstaller's page: $(tr '\n' '|' <"$work/page.text")"
    fi
    box_text "$title" 30 --containing "Vorna is running" --press 2 >"$work/running.text"
    grep -qx "Vorna is running: close it and try again." "$work/running.text" &&
        pass "uninstalling while the game runs: \"Vorna is running: close it and try again.\"" ||
        fail "uninstalling while the game runs: $(tr '\n' '|' <"$work/running.text")"
    [ -f "$local_programs/vorna.exe" ] || fail "the uninstaller removed the running game's folder"
    # The game stands still while the uninstaller has the focus; its close button ends it.
    box_text Vorna 10 --class SDL_app --close >/dev/null
    wait_exit 15 || fail "the installed game did not end"
    page "$title" "Your own files" 1
    for _ in $(seq 100); do
        [ -e "$local_programs" ] || break
        sleep 0.3
    done
    [ ! -e "$local_programs" ] && [ ! -e "$WINEPREFIX/drive_c/users/$user/Desktop/Vorna.lnk" ] &&
        pass "closed, the game is uninstalled with its desktop shortcut" ||
        fail "after closing the game, left: $(ls "$local_programs" 2>&1 | tr '\n' ' ')"
    # The uninstaller's last page: its Close.
    box_text "$title" 20 --containing "Completed" --press 1 >/dev/null
}
