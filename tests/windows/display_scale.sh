# The window's size on a display Windows scales (Settings, Display, Scale; under Wine the
# prefix's LogPixels), sourced by run.sh: the first window is the multiple the scaled display
# takes, in the display's pixels; a size kept in desktop.ini comes back as large as it was left,
# at any scale, and never larger than the display; a desktop.ini from before scales keeps its
# pixels. Needs $work, $out, WINEPREFIX (the run's own prefix), start_exe, close_window and
# window_geometry (player_view.sh).

# set_log_pixels DPI: the prefix's display scale (96 is 100 %), in force for programs started
# after its server has ended.
set_log_pixels() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >"$work/log-pixels.out" 2>&1
    timeout 30 wineserver -w
}

check_display_scales() {
    local folder=$work/scale before=$PWD dpi file size kept got left
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$out/Vorna/"* "$folder/"
    cd "$folder" || return
    # On the run's 1280 x 1024 display. FILE: no desktop.ini, or one with a size (and the
    # scale it was left at); KEPT: desktop.ini's size and scale once the window is closed.
    while read -r dpi file size kept; do
        rm -f desktop.ini
        if [ "$file" != none ]; then
            printf 'window_width = %s\r\nwindow_height = %s\r\n' "${file%%[x@]*}" \
                "$(echo "$file" | sed 's/^[0-9]*x//; s/@.*//')" >desktop.ini
            [ "${file#*@}" != "$file" ] && printf 'window_scale = %s\r\n' "${file#*@}" >>desktop.ini
        fi
        set_log_pixels "$dpi"
        if ! settled_start "scale-$dpi"; then
            fail "at $dpi DPI: no window"
            continue
        fi
        got=$(window_geometry | awk '{print $3 "x" $4}')
        close_window
        wait_exit 15 || fail "at $dpi DPI: the game did not end"
        left=$(tr -d '\r' <desktop.ini | awk -F' *= *' '/^window_width/ {w = $2}
            /^window_height/ {h = $2} /^window_scale/ {s = $2} END {print w "," h "," s}')
        [ "$got" = "$size" ] && [ "$left" = "$kept" ] &&
            pass "at $dpi DPI, desktop.ini $file: a window of $got, kept as $left" ||
            fail "at $dpi DPI, desktop.ini $file: a window of $got ($size wanted), kept as $left ($kept wanted)"
    done <<'EOF'
96   none          960x720   960,720,100
120  none          960x720   960,720,125
144  none          960x720   960,720,150
192  none          960x720   960,720,200
192  640x480@100   1280x960  1280,960,200
96   1280x960@200  640x480   640,480,100
144  1280x960@100  1280x1024 1280,1024,150
192  640x480       640x480   640,480,200
EOF
    set_log_pixels 96
    cd "$before" || return
}
