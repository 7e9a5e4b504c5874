#!/usr/bin/env bash
# The Windows package as a person uses it: the zip unpacked into an empty folder, the
# program started from there under wine in a virtual X server and driven with xdotool.
#
#   wine_smoke.sh CASE ZIP [LINUX-PROGRAM]
#
# CASE is one of
#   layout    the zip holds brumlet.exe, the data files and README.txt and nothing else,
#             and the program imports only DLLs that every Windows has (objdump -p)
#   prefix    makes the wine prefix the other cases share (WINEPREFIX), once
#   game      the game: Right walks (F12's screenshots before and after differ), held Esc
#             ends it with the closing report on the console, the folder left as it was
#   editor    the editor places a lamp and held Esc saves game.lvl in the folder, the
#             levels it found kept in game.bak; a second run's save replaces game.lvl and
#             keeps the first run's levels in game.bak
#   errors    game.lvl a folder, and missing: the same messages and exit codes as the
#             Linux program (LINUX-PROGRAM) gives
#   appdata   started from an empty folder away from the data: the levels are in
#             %APPDATA%\Brumlet, seeded from the shipped game.lvl
# Exit code 77 (skipped) when wine, Xvfb or xdotool is missing.
set -u

case_name=${1:?case}
zip=${2:?zip}
linux_program=${3:-}

skip() { echo "SKIP: $*"; exit 77; }
fail() {
    echo "FAIL ($case_name): $*"
    for f in out err; do
        [ -s "$work/$f" ] && { echo "--- program std$f:"; tr -d '\r' <"$work/$f" | tail -30; }
    done
    exit 1
}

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
[ -f "$zip" ] || { echo "FAIL: no zip at $zip"; exit 1; }

if [ "$case_name" = layout ]; then
    listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
    want="README.txt ball.kvt beer.ibg brumlet.exe debhero.kvt fire.kvt game.lvl level1.kvt level1a.kvt sky.kvt "
    [ "$listed" = "$want" ] || fail "the zip holds: $listed"
    unzip -q "$zip" -d "$work/zip"
    imports=$(x86_64-w64-mingw32-objdump -p "$work/zip/brumlet.exe" | awk '/DLL Name:/ {print tolower($3)}')
    [ -n "$imports" ] || fail "objdump found no imports"
    # The system's own DLLs; no C++ run time, threads library, zlib or compiler support DLL.
    for dll in $imports; do
        case "$dll" in
            kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
                winmm.dll | msvcrt.dll | xinput1_4.dll | xinput9_1_0.dll) ;;
            *) fail "brumlet.exe imports $dll, which not every Windows has" ;;
        esac
    done
    tr -d '\r' <"$work/zip/README.txt" | grep -q SmartScreen || fail "README.txt says nothing of SmartScreen"
    grep -q $'\r$' "$work/zip/README.txt" || fail "README.txt has no Windows line ends"
    echo "OK ($case_name)"
    exit 0
fi

command -v wine >/dev/null 2>&1 || skip "wine is not installed"
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v xdotool >/dev/null 2>&1 || skip "xdotool is not installed"
: "${WINEPREFIX:?the shared wine prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The server picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

if [ "$case_name" = prefix ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >"$work/out" 2>"$work/err" || fail "wineboot failed"
    wineserver -w
    [ -d "$WINEPREFIX/drive_c" ] || fail "no prefix made at $WINEPREFIX"
    echo "OK ($case_name)"
    exit 0
fi

mkdir "$work/run"
(cd "$work/run" && unzip -q "$zip") || fail "the zip cannot be unpacked"
snapshot() { (cd "$work/run" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }

# start DIR [SWITCHES...]: brumlet.exe started in DIR, its output in out and err.
start() {
    local dir=$1
    shift
    (cd "$dir" && exec wine "$work/run/brumlet.exe" "$@") >"$work/out" 2>"$work/err" </dev/null &
    prog_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brumlet' 2>/dev/null | head -n1)
    [ -n "$window" ] || fail "no window appeared"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 0.5
}
# point_at SX SY: the pointer on screen pixel (SX, SY) of the 240-line picture.
point_at() {
    local w h
    read -r w h < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}')
    read -r wx wy < <(awk -v w="$w" -v h="$h" -v sx="$1" -v sy="$2" 'BEGIN {
        k = int(w / 320); if (int(h / 240) < k) k = int(h / 240)
        printf "%d %d\n", int((w - 320 * k) / 2) + (sx + 0.5) * k, int((h - 240 * k) / 2) + (sy + 0.5) * k }')
    xdotool mousemove --window "$window" "$wx" "$wy"
}
hold() {  # KEY SECONDS
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}
# ends: the program must end by itself within 10 s; rc holds its exit code.
ends() {
    for _ in $(seq 100); do
        kill -0 "$prog_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$prog_pid" 2>/dev/null && fail "the program did not end within 10 s"
    wait "$prog_pid"
    rc=$?
    prog_pid=""
}
ended_in_order() {
    [ "$rc" -eq 0 ] || fail "exit code $rc, expected 0"
    grep -q $'\r$' "$work/out" || fail "console lines are not ended by CR LF"
    grep -q $'\r\r' "$work/out" && fail "console lines end in CR CR LF"
    local out
    out=$(tr -d '\r' <"$work/out")
    grep -qx 'Loading KVT files...  - OK' <<<"$out" || fail "the image files did not load"
    grep -qx 'Thanx for playing this game.' <<<"$out" || fail "no closing report"
    [[ "$(tail -n1 <<<"$out")" == "***************************** "*"brumlet.exe terminated." ]] ||
        fail "the output does not end with the terminated line"
}
# The newest screenshot in the user's Pictures folder after F12.
pictures=$(winepath -u "$(wine cmd /c echo '%USERPROFILE%\Pictures' 2>/dev/null | tr -d '\r')" 2>/dev/null)
shot() {
    local before
    before=$(ls "$pictures" 2>/dev/null | wc -l)
    xdotool key F12
    for _ in $(seq 50); do
        [ "$(ls "$pictures" 2>/dev/null | wc -l)" -ge $((before + 2)) ] && break
        sleep 0.1
    done
    ls -t "$pictures"/brumlet-*.png 2>/dev/null | grep -v -- '-[0-9]*x[0-9]*\.png$' | head -n1
}
level0_objects() { od -An -tu2 -j1 -N2 "$1" | tr -d ' '; }

case "$case_name" in
    game)
        before=$(snapshot)
        start "$work/run"
        first=$(shot)
        [ -n "$first" ] || fail "F12 wrote no screenshot into $pictures"
        hold Right 1.5
        second=$(shot)
        [ -n "$second" ] && [ "$second" != "$first" ] || fail "no second screenshot"
        cmp -s "$first" "$second" && fail "the view did not move while Right was held"
        hold Escape 1
        ends
        ended_in_order
        [ "$(snapshot)" = "$before" ] || fail "the game changed its folder"
        ;;
    editor)
        shipped=$(level0_objects "$work/run/game.lvl")
        cp "$work/run/game.lvl" "$work/shipped.lvl"
        for run in 1 2; do
            start "$work/run" -e
            point_at 120 60
            sleep 0.3
            xdotool click 1
            sleep 0.5
            hold Escape 1
            ends
            ended_in_order
            [ ! -e "$work/run/game.old" ] || fail "run $run left game.old behind"
            count=$(level0_objects "$work/run/game.lvl")
            [ "$count" = $((shipped + run)) ] ||
                fail "run $run saved level 0 with $count objects, not $((shipped + run))"
            if [ "$run" = 1 ]; then
                cmp -s "$work/run/game.bak" "$work/shipped.lvl" || fail "game.bak is not the shipped file"
                cp "$work/run/game.lvl" "$work/first.lvl"
            else
                cmp -s "$work/run/game.bak" "$work/first.lvl" || fail "game.bak is not the first run's file"
            fi
        done
        ;;
    errors)
        [ -x "$linux_program" ] || skip "no Linux program to compare with (LINUX_PROGRAM)"
        mkdir "$work/linux"
        cp "$work/run"/*.kvt "$work/run"/*.ibg "$work/linux/"
        for kind in folder missing; do
            rm -rf "$work/run/game.lvl" "$work/linux/game.lvl"
            [ "$kind" = folder ] && mkdir "$work/run/game.lvl" "$work/linux/game.lvl"
            (cd "$work/run" && wine ./brumlet.exe) >"$work/out" 2>"$work/err" </dev/null
            win_rc=$?
            (cd "$work/linux" && SDL_VIDEODRIVER=x11 "$linux_program") >"$work/linux.out" 2>/dev/null </dev/null
            linux_rc=$?
            [ "$win_rc" = "$linux_rc" ] || fail "game.lvl $kind: exit code $win_rc, on Linux $linux_rc"
            # The first line names the program file, which differs.
            diff <(tr -d '\r' <"$work/out" | sed 1,2d) <(tr -d '\r' <"$work/linux.out" | sed 1,2d) \
                >"$work/diff" || fail "game.lvl $kind: the output differs from Linux: $(cat "$work/diff")"
            grep -q 'Cannot open level file GAME.LVL' "$work/out" || fail "game.lvl $kind: no message"
        done
        ;;
    appdata)
        appdata=$(winepath -u "$(wine cmd /c echo '%APPDATA%' 2>/dev/null | tr -d '\r')" 2>/dev/null)
        [ -n "$appdata" ] || fail "wine names no %APPDATA%"
        rm -rf "$appdata/Brumlet"
        mkdir "$work/empty"
        start "$work/empty"
        hold Right 0.5
        hold Escape 1
        ends
        ended_in_order
        cmp -s "$appdata/Brumlet/game.lvl" "$work/run/game.lvl" ||
            fail "%APPDATA%\\Brumlet holds no copy of the shipped game.lvl"
        [ -z "$(ls -A "$work/empty")" ] || fail "the program wrote where it was started"
        rm -rf "$appdata/Brumlet"
        ;;
    *) fail "unknown case" ;;
esac
echo "OK ($case_name)"
exit 0
