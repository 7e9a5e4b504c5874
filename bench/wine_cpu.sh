#!/usr/bin/env bash
# CPU use of the Windows program under wine beside the Linux program, in one run on one
# virtual X display: the game with the hero walking back and forth (Right and Left in turn,
# 2.4 s each, the view scrolling all the time) and the editor left idle, each for a stretch
# of seconds. For the Windows program the process of brumlet.exe is counted apart from
# wine's own processes of the prefix (wineserver and the services it starts).
#
#   bench/wine_cpu.sh [build directory] [Windows build directory] [seconds]
#       (defaults: build, build-win, 20)
#
# Needs Xvfb, xdotool and wine; uses the Windows build's wine prefix (made by its tests,
# else here).
set -euo pipefail
seconds="${3:-20}"
winBuild="$(cd "${2:-$(dirname "$0")/../build-win}" && pwd)"
source "$(dirname "$0")/xvfb.sh"
exe="$winBuild/zip/brumlet.exe"
[ -f "$exe" ] || { echo "no brumlet.exe in $winBuild/zip" >&2; exit 2; }
export WINEPREFIX="${WINEPREFIX:-$winBuild/wineprefix}" WINEDEBUG=-all
[ -d "$WINEPREFIX/drive_c" ] || wineboot -i >/dev/null 2>&1
# One wine server for the whole run, so that the processes counted stay the same ones.
wineserver -p
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT

# The processes of the prefix other than the program: wineserver and wine's services.
wineOwn() {
    local pid
    for pid in $(pgrep -f 'wineserver|\.exe' || true); do
        [ "$pid" = "$gamePid" ] && continue
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}
# The summed CPU of the processes listed in $winePids (taken once a run is under way).
wineTicks() {
    local sum=0 pid
    for pid in $winePids; do sum=$((sum + $(cpuTicks "$pid"))); done
    echo "$sum"
}


# measure NAME WHAT PROGRAM ARGS...: WHAT is "walk" or "-" (idle).
measure() {
    local name="$1" what="$2"
    shift 2
    startInWindow "$work/out" "$@"
    sleep 2  # past the start-up
    [ "$what" = walk ] && startWalking
    winePids=""
    [ "$1" = wine ] && winePids="$(wineOwn)"
    local before after wb wa xb xa start end
    before="$(cpuTicks "$gamePid")"
    wb="$(wineTicks)"
    xb="$(cpuTicks "$xvfb")"
    start="$(date +%s.%N)"
    sleep "$seconds"
    after="$(cpuTicks "$gamePid")"
    wa="$(wineTicks)"
    xa="$(cpuTicks "$xvfb")"
    end="$(date +%s.%N)"
    [ "$what" = walk ] && stopWalking
    awk -v n="$name" -v b="$before" -v a="$after" -v wb="$wb" -v wa="$wa" -v xb="$xb" \
        -v xa="$xa" -v t="$ticks" -v s="$start" -v e="$end" 'BEGIN {
        wall = e - s
        printf "%s: %.2f%% of one core (wine'"'"'s own processes %.2f%%, the X server %.2f%%) over %.1f s\n",
               n, 100 * (a - b) / t / wall, 100 * (wa - wb) / t / wall, 100 * (xa - xb) / t / wall, wall }'
    endByEsc
}

winePids=""
measure "Linux game, walking" walk "$game"
measure "Windows game under wine, walking" walk wine "$exe"
measure "Linux editor, idle" - "$game" -e
measure "Windows editor under wine, idle" - wine "$exe" -e
