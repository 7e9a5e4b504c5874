#!/usr/bin/env bash
# Starts a real program in its window under a virtual X server, drives it with xdotool as a
# person would, and checks that it ends in order by itself.
#
#   xvfb_smoke.sh CASE PROGRAM DATA-DIR [HELPER]
#
# CASE is one of
#   pattern       the test pattern: keys, the pointer moved onto a known screen pixel, a
#                 key held while the focus goes away, Esc held; the pattern must report the
#                 key bytes (the held key let go once) and that pixel
#   game          the game: a key, a mouse move, Esc held; the closing report must follow,
#                 and the data folder must be left as it was
#   editor        the editor (-e) on a folder without game.lvl: Esc held; the level file
#                 must have been written
#   editor-close  the editor showing its help pages, ended by closing its window (the held
#                 Esc that stands for it must get through the pages and save the level)
#   editor-signal a lamp placed, the help pages shown, then SIGTERM: the editor must save
#                 the level with its lamp and end in order, within a few seconds
#   installed     PROGRAM is the installed command and DATA-DIR its installed data folder:
#                 the game started from an empty folder must play on the installed data
#                 and seed the user's data folder with the shipped level file
#   installed-editor  the same with -e, a stray Sky.KVT in the folder: the editor saves
#                 into the user's data folder
#   copied        a copy of the installed command with no data near it: it must report
#                 the missing image file and end with 0, as the build's program does
#   pattern-pixels, pattern-pixels-200
#                 the test pattern (240 lines, or 200 with -f) compared pixel by pixel with
#                 the frame it shows, read back from the X server, as it starts, after the
#                 cross has followed the pointer twice (a few lines change) and after a key
#   pause         the game paused by the Pause key in mid-jump: the world must stand still
#                 (the same frame after a while, the hero still in the air after going on,
#                 no owed updates), the window darkened with PAUSED in its title; pausing
#                 by the focus; F12's screenshots read back from the pictures folder that
#                 user-dirs.dirs names; Alt+Enter there and back leaves the picture fitting
#                 the window (HELPER: window_matches)
#   destroyed     the game's window destroyed from outside (HELPER: close_window), and
#   display-lost  the game's connection to the display cut: both must end the program
#                 through its fatal exit, with exit code 1
# The program runs in a copy of DATA-DIR in a temporary folder (an empty one for the
# installed cases, with its own XDG_DATA_HOME and HOME). Exit code 77 (skipped) when
# Xvfb or xdotool is missing, or when the game's data have not been made yet.
set -u

case_name=${1:?case}
program=${2:?program}
data=${3:?data folder}
closer=${4:-}

skip() { echo "SKIP: $*"; exit 77; }
fail() {
    echo "FAIL ($case_name): $*"
    for f in out err; do
        [ -s "$work/$f" ] && { echo "--- program std$f:"; tr -d '\r' <"$work/$f" | tail -40; }
    done
    exit 1
}

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
[ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }
case "$case_name" in
    pattern*) ;;
    *) compgen -G "$data/*.kvt" >/dev/null || skip "no game data in $data yet" ;;
esac
case "$case_name" in
    editor-close) [ -x "$closer" ] || skip "no window-closing helper" ;;
    pattern-pixels*) [ -x "$closer" ] || skip "no window-reading helper" ;;
    pause | destroyed) [ -x "$closer" ] || skip "no window helper" ;;
esac

work=$(mktemp -d)
xvfb_pid=""
prog_pid=""
cleanup() {
    [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

mkdir "$work/run"
args=()
case "$case_name" in
    installed* | copied)
        export XDG_DATA_HOME="$work/xdg" HOME="$work/home"
        mkdir "$HOME"
        ;;
    *) [ -d "$data" ] && cp -a "$data"/. "$work/run/" ;;
esac
if [ "$case_name" = pause ] || [[ "$case_name" == pad-* ]]; then
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
    unset XDG_PICTURES_DIR
    mkdir -p "$XDG_CONFIG_HOME"
    printf '# the desktop user folders\nXDG_PICTURES_DIR="$HOME/Shots"\n' \
        >"$XDG_CONFIG_HOME/user-dirs.dirs"
fi
case "$case_name" in
    pad-*)
        # The pad's script, a line at a time, to the program that works its virtual pad.
        mkfifo "$work/pad"
        args=("$work/pad")
        [ "$case_name" = pad-editor ] && args+=(-e) && rm -f "$work/run/game.lvl"
        ;;
    editor | editor-close | editor-signal)
        args=(-e)
        rm -f "$work/run/game.lvl" "$work/run/game.old"
        ;;
    installed-editor)
        # A stray file named like a data file does not make the folder a data folder.
        args=(-e)
        printf 'not a picture' >"$work/run/Sky.KVT"
        ;;
    copied)
        mkdir "$work/elsewhere"
        cp "$program" "$work/elsewhere/"
        program="$work/elsewhere/$(basename "$program")"
        ;;
    pattern-pixels) args=(-w "$work/frame.ppm") ;;
    pattern-pixels-200) args=(-f -w "$work/frame.ppm") ;;
esac
snapshot() { (cd "${1:-$work/run}" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }
before=$(snapshot)
shipped_before=$(snapshot "$data")

(cd "$work/run" && exec "$program" "${args[@]}") >"$work/out" 2>"$work/err" </dev/null &
prog_pid=$!
if [[ "$case_name" == pad-* ]]; then
    exec 5<>"$work/pad"  # read and write: the opening never waits for the other side
    pad() { echo "$*" >&5; }
fi

if [ "$case_name" = copied ]; then
    # Without its data the program shows its window only for a moment: it must end by itself.
    for _ in $(seq 300); do
        kill -0 "$prog_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$prog_pid" 2>/dev/null && fail "the copied program did not end by itself"
    wait "$prog_pid"
    rc=$?
    prog_pid=""
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
    out=$(tr -d '\r' <"$work/out")
    grep -qx 'Loading KVT files...  - ERROR (not enough memory)!' <<<"$out" ||
        fail "no report of the image files that could not be loaded"
    grep -qx 'ERROR: Cannot open KVT file. ' <<<"$out" || fail "not the loader's error"
    [ ! -e "$XDG_DATA_HOME" ] || fail "the copied program made a user's data folder"
    echo "OK ($case_name)"
    exit 0
fi

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brumlet' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window appeared"
title() { xdotool getwindowname "$window"; }
# Whether the title comes to match (or, with !, to stop matching) a pattern within 2 s: the
# window system hears of a new title at the program's next exchange with it.
title_shows() {
    local want=yes pattern=$1
    [ "$1" = "!" ] && want=no pattern=$2
    for _ in $(seq 20); do
        if [[ "$(title)" == $pattern ]]; then [ $want = yes ] && return 0
        else [ $want = no ] && return 0; fi
        sleep 0.1
    done
    return 1
}
# A window that never had the focus is not paused.
[[ "$(title)" != *PAUSED* ]] || fail "the window is paused before it had the focus"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5

# The window's place of screen pixel (sx, sy): the picture is the largest whole multiple of
# 320x240 that fits, centred.
read -r win_w win_h < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}')
window_point() {  # sx sy lines -> wx wy
    awk -v w="$win_w" -v h="$win_h" -v sx="$1" -v sy="$2" -v lines="$3" 'BEGIN {
        k = int(w / 320); if (int(h / 240) < k) k = int(h / 240)
        ox = int((w - 320 * k) / 2); oy = int((h - 240 * k) / 2)
        printf "%d %d\n", ox + (sx + 0.5) * 320 * k / 320, oy + (sy + 0.5) * 240 * k / lines }'
}

# point_at SX SY [LINES]: the pointer to the window's place of screen pixel (SX, SY) of a
# LINES-line screen (240 when not given), which wx and wy then hold.
point_at() {
    read -r wx wy < <(window_point "$1" "$2" "${3:-240}")
    xdotool mousemove --window "$window" "$wx" "$wy"
}

# The root window into $SMOKE_CAPTURE, when asked for and ImageMagick's import is there.
capture() {
    if [ -n "${SMOKE_CAPTURE:-}" ] && command -v import >/dev/null 2>&1; then
        import -window root "$SMOKE_CAPTURE"
    fi
}

# F12's screenshots, in the pictures folder that the pause and pad cases give the program.
frames="python3 $(dirname "$0")/png_frames.py"
shots=${HOME:-}/Shots
shot() {  # the newest screenshot pair after pressing F12: NATIVE WINDOWED
    local before_count
    before_count=$(ls "$shots" 2>/dev/null | wc -l)
    xdotool key F12
    for _ in $(seq 50); do
        [ "$(ls "$shots" 2>/dev/null | wc -l)" -ge $((before_count + 2)) ] && break
        sleep 0.1
    done
    local native
    native=$(ls -t "$shots"/*.png | grep -v -- '-[0-9]*x[0-9]*\.png$' | head -n1)
    echo "$native" "$(ls -t "$shots"/*x*.png | head -n1)"
}

hold_esc() {
    xdotool keydown Escape
    sleep 1
    xdotool keyup Escape
}

case "$case_name" in
    pattern)
        xdotool key Right
        xdotool key a
        # Pause and F12 belong to the window (pause, screenshot): Pause twice goes on again.
        for k in Pause Pause KP_Enter Home KP_Divide F11 Alt_R; do xdotool key "$k"; done
        read -r wx wy < <(window_point 100 50 240)
        xdotool mousemove --window "$window" $((wx - 40)) $((wy + 30))
        sleep 0.3
        xdotool mousemove --window "$window" "$wx" "$wy"
        sleep 0.5
        capture
        # B held while the focus goes elsewhere (the pointer off the window, the focus to
        # the root window): the window must let it go; its release goes to the root.
        xdotool keydown b
        sleep 0.1
        xdotool mousemove 1 1
        xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '')"
        sleep 0.3
        xdotool keyup b
        xdotool mousemove --window "$window" "$wx" "$wy"
        xdotool windowfocus --sync "$window"
        sleep 0.3
        hold_esc
        ;;
    pattern-pixels*)
        lines=240
        [ "$case_name" = pattern-pixels-200 ] && lines=200
        # The window and the frame it was last shown (written after each change has been
        # shown) must agree once nothing moves any more.
        matches() {
            sleep 0.7
            [ -s "$work/frame.ppm" ] || fail "no frame written ($1)"
            "$closer" "$window" "$work/frame.ppm" >"$work/match" ||
                fail "the window does not show the frame $1: $(head -n6 "$work/match")"
        }
        matches "at the start"
        point_at 100 50 "$lines"
        matches "with the cross at 100,50"
        point_at 230 170 "$lines"
        matches "with the cross moved to 230,170"
        xdotool key a
        matches "after a key"
        hold_esc
        ;;
    game | installed | installed-editor)
        xdotool key Right
        point_at 200 100
        sleep 1
        capture
        hold_esc
        ;;
    editor)
        point_at 120 60
        xdotool key a
        sleep 1
        capture
        hold_esc
        ;;
    pause)
        read -r ground _ < <(shot)
        [ -n "$ground" ] || fail "F12 wrote no screenshot into the pictures folder $shots"
        [[ "$(basename "$ground")" =~ ^brumlet-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(-[0-9]+)?\.png$ ]] ||
            fail "the screenshot is named $(basename "$ground"), not by the date and time"
        title_shows '*screenshot*' || fail "the title does not tell of the screenshot: $(title)"
        # Jump, and pause in mid-air.
        xdotool keydown Up
        sleep 0.25
        xdotool key Pause
        xdotool keyup Up
        sleep 0.3
        title_shows '*PAUSED*' || fail "no PAUSED in the title: $(title)"
        read -r paused1 paused1_big < <(shot)
        $frames ppm "$paused1" "$work/dark.ppm" dim
        "$closer" "$window" "$work/dark.ppm" >"$work/match" ||
            fail "the paused window is not the frame darkened: $(cat "$work/match")"
        sleep 1.5
        read -r paused2 _ < <(shot)
        $frames same "$paused1" "$paused2" || fail "the picture changed while paused"
        read -r h_ground h_paused < <($frames hero "$ground" "$paused1")
        [ "$h_paused" -lt $((h_ground - 4)) ] ||
            fail "the hero is not in the air when paused (top $h_paused, on the ground $h_ground)"
        [ "$($frames size "$paused1")" = "320 240" ] || fail "the screenshot is not 320x240"
        [ "$($frames size "$paused1_big")" = "$win_w $win_h" ] ||
            fail "the window's screenshot is $($frames size "$paused1_big"), not ${win_w}x$win_h"
        $frames scaled "$paused1" "$paused1_big" || fail "the window's screenshot is not the frame scaled"
        # Fullscreen there and back without a window manager: the picture fits the window.
        for toggle in 1 2; do
            xdotool key alt+Return
            sleep 0.5
            "$closer" "$window" "$work/dark.ppm" >"$work/match" ||
                fail "after Alt+Enter ($toggle) the picture does not fit the window: $(cat "$work/match")"
        done
        # Going on: the world goes on from where it stood, without the updates of the pause.
        xdotool key Pause
        sleep 0.1
        xdotool key Pause
        read -r resumed _ < <(shot)
        read -r h_resumed < <($frames hero "$resumed")
        [ "$h_resumed" -lt $((h_ground - 4)) ] ||
            fail "the hero landed at once after the pause (top $h_resumed): the paused time was made up"
        xdotool key Pause
        sleep 1.5
        title_shows ! '*PAUSED*' || fail "still PAUSED after the Pause key"
        read -r landed _ < <(shot)
        read -r h_landed < <($frames hero "$landed")
        [ "$h_landed" -eq "$h_ground" ] || fail "the game did not go on (hero top $h_landed)"
        # The focus: lost, the game pauses; back, it goes on.
        xdotool mousemove 1 1
        xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '')"
        sleep 0.3
        title_shows '*PAUSED*' || fail "losing the focus did not pause"
        xdotool windowfocus --sync "$window"
        sleep 0.3
        title_shows ! '*PAUSED*' || fail "the focus came back and the game stayed paused"
        hold_esc
        ;;
    pad-game)
        # Level 0 with the pad alone: the stick held right walks and A held jumps again at
        # each landing, over the lamp, the fir-tree and the second lamp, at whatever pace
        # the machine runs (jumps timed to the wall clock miss on a busy machine). A jump
        # may carry the hero over the finish flag to the level's end: then he goes back
        # and forth over it until he touches it. The bar's LEVEL line must change; then
        # Back held ends the game.
        pad plug
        sleep 0.5
        read -r level0 _ < <(shot)
        t0=$(date +%s%N)
        pad stick 32767 0
        pad press a
        next=""
        for second in $(seq 30); do
            sleep 1
            read -r now _ < <(shot)
            if [ "$($frames differ "$level0" "$now" 205 215)" -gt 0 ]; then next=$now; break; fi
            if [ "$second" -ge 10 ]; then
                case $((second % 3)) in
                    0) pad stick -32768 0 ;;
                    1) pad stick 32767 0 ;;
                esac
            fi
        done
        [ -n "$next" ] || fail "level 0 was not finished with the pad"
        echo "level 0 finished after $((($(date +%s%N) - t0) / 1000000)) ms"
        [ -n "${SMOKE_CAPTURE:-}" ] && cp "$next" "$SMOKE_CAPTURE"
        pad stick 0 0
        pad release a
        pad press back
        sleep 1
        pad release back
        ;;
    pad-unplug)
        # Unplugged mid-walk, the pad lets go of Right: the hero stops (on the flat ground
        # before the first slab, which he would reach after a second, where the view then
        # settles on the higher step for a while).
        pad plug
        sleep 0.5
        read -r a _ < <(shot)
        pad stick 32767 0
        sleep 0.4
        pad unplug
        sleep 1
        read -r b _ < <(shot)
        sleep 0.5
        read -r c _ < <(shot)
        walked=$($frames differ "$a" "$b" 0 191)
        stood=$($frames differ "$b" "$c" 0 191)
        echo "pixels changed: by the walk $walked, in half a second unplugged $stood"
        [ "$walked" -gt 2000 ] || fail "the stick did not walk the hero ($walked pixels changed)"
        [ "$stood" -lt $((walked / 10)) ] ||
            fail "the hero walked on after the pad was unplugged ($stood pixels changed)"
        hold_esc
        ;;
    pad-editor)
        # The keyboard mouse from the pad: Y is Scroll Lock, the stick moves the pointer,
        # A places an object where it points, Back held saves and ends.
        pad plug
        sleep 0.5
        pad press y
        sleep 0.1
        pad release y
        lit=""
        for _ in $(seq 20); do
            title | grep -qF '[*] Scroll Lock' && { lit=yes; break; }
            sleep 0.1
        done
        [ -n "$lit" ] || fail "Y did not light Scroll Lock: $(title)"
        pad stick 32767 0
        sleep 0.7
        pad stick 0 0
        sleep 0.3
        pad press a
        sleep 0.15
        pad release a
        sleep 0.5
        pad press back
        sleep 1
        pad release back
        ;;
    destroyed) "$closer" --destroy "$window" || fail "the window could not be destroyed" ;;
    display-lost) xdotool windowkill "$window" || fail "the connection could not be cut" ;;
    editor-close)
        # On the help pages (the HELP button of the bar), where Esc turns the page: closing
        # must still get through every page and end the editor.
        point_at 185 212
        sleep 0.3
        xdotool click 1
        sleep 1
        capture
        "$closer" "$window" || fail "the window could not be asked to close"
        ;;
    editor-signal)
        point_at 120 60
        sleep 0.3
        xdotool click 1
        sleep 0.5
        point_at 185 212
        sleep 0.3
        xdotool click 1
        sleep 1
        kill -TERM "$prog_pid"
        ;;
    *)
        echo "FAIL: unknown case $case_name"
        exit 1
        ;;
esac

# The program must end by itself (after a signal within a second or so; 3 s here).
tenths=300
[ "$case_name" = editor-signal ] && tenths=30
for _ in $(seq "$tenths"); do
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$prog_pid" 2>/dev/null; then
    fail "the program did not end within $((tenths / 10)) s"
fi
wait "$prog_pid"
rc=$?
prog_pid=""
case "$case_name" in
    destroyed | display-lost)
        [ "$rc" -eq 1 ] || fail "exit code $rc, expected 1"
        out=$(tr -d '\r' <"$work/out")
        grep -qx 'Error while running this program.' <<<"$out" || fail "no fatal-exit block"
        grep -qx 'Mouse..Keyboard..Timer..Himem..' <<<"$out" || fail "the devices were not given back"
        grep -q 'game: the' "$work/err" || fail "no word of the lost window on standard error"
        grep -q 'X Error\|X connection' "$work/err" && fail "the window library spoke: $(cat "$work/err")"
        echo "OK ($case_name)"
        exit 0
        ;;
esac
[ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"

out=$(tr -d '\r' <"$work/out")
grep -q $'\r$' "$work/out" || fail "console lines are not ended by CR LF"

case "$case_name" in
    pattern)
        grep -qx 'pointer 100 50' <<<"$out" ||
            fail "the pattern saw the pointer at $(grep '^pointer' <<<"$out"), expected 100 50"
        keys=$(grep '^keys' <<<"$out")
        # Set-1 make and break codes (break = make + 0x80): the grey keys with their E0
        # prefix, F11 beyond the old ten; the Pause key's sequence never reaches the program.
        for seq in 'E0 4D E0 CD' '1E 9E' 'E0 1C E0 9C' 'E0 47 E0 C7' \
            'E0 35 E0 B5' '57 D7' 'E0 38' '01 81'; do
            grep -q " $seq" <<<"$keys" || fail "key bytes '$seq' missing in: $keys"
        done
        grep -q 'E1' <<<"$keys" && fail "the Pause key reached the program: $keys"
        grep -Eq ' 30( 30)* B0' <<<"$keys" || fail "B was not let go when the focus went: $keys"
        [ "$(grep -o 'B0' <<<"$keys" | wc -l)" -eq 1 ] || fail "B let go more than once: $keys"
        ;;
    game | editor | editor-close | editor-signal | installed | installed-editor | pause | pad-*)
        grep -qx 'Loading KVT files...  - OK' <<<"$out" ||
            fail "no ' - OK' completing the 'Loading KVT files... ' line"
        tail_lines=$(awk '/^Loading KVT files\.\.\.  - OK$/ {found=1} found' <<<"$out")
        grep -qx 'Thanx for playing this game.' <<<"$tail_lines" ||
            fail "no closing report after the OK line"
        last=$(tail -n1 <<<"$out")
        [[ "$last" == "***************************** "*" terminated." ]] ||
            fail "the output does not end with the terminated line: '$last'"
        ;;
esac

case "$case_name" in
    game | pause | pad-game | pad-unplug)
        [ "$(snapshot)" = "$before" ] || fail "the game changed its data folder"
        ;;
    installed | installed-editor)
        [ "$(snapshot)" = "$before" ] || fail "the installed program wrote where it was started"
        [ "$(snapshot "$data")" = "$shipped_before" ] || fail "the installed data changed"
        ;;&
    installed)
        levels=$XDG_DATA_HOME/$(basename "$program")/game.lvl
        cmp -s "$levels" "$data/game.lvl" ||
            fail "the user's data folder holds no copy of the shipped game.lvl"
        ;;
    editor | editor-close | editor-signal | installed-editor | pad-editor)
        levels=$work/run/game.lvl
        [ "$case_name" = installed-editor ] && levels=$XDG_DATA_HOME/$(basename "$program")/game.lvl
        [ -f "$levels" ] || fail "the editor wrote no game.lvl"
        size=$(stat -c %s "$levels")
        { [ "$size" -gt 0 ] && [ $((size % 2279)) -eq 0 ]; } ||
            fail "game.lvl has $size bytes, not whole 2279-byte records"
        ;;&
    editor-signal | pad-editor)
        count=$(od -An -tu2 -j1 -N2 "$levels" | tr -d ' ')
        [ "$count" = 1 ] || fail "level 0 was saved with $count objects, not with its lamp"
        ;;&
    pad-editor)
        # The arrow starts at the centre (159); the stick carried it to the right.
        x=$(od -An -td2 -j5 -N2 "$levels" | tr -d ' ')
        echo "the pad placed its object at x $x"
        [ "$x" -gt 175 ] || fail "the object is at x $x: the stick did not move the pointer"
        ;;
esac

echo "OK ($case_name)"
exit 0
