#!/usr/bin/env bash
# Time from start to the first frame shown: the real program started in a copy of data/
# on a virtual X display (Xvfb), watched from outside by bench/probe/first_frame.cpp,
# which reads the window's pixels back from the X server until the first picture shows.
# Runs the game and the editor several times each and prints every run and the median.
#
#   bench/first_frame.sh [build directory] [runs]     (defaults: build, 10)
#
# Needs Xvfb and the X11 headers (Debian packages xvfb and libx11-dev).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
runs="${2:-10}"
game="$build/game"
[ -x "$game" ] || { echo "no game program in $build" >&2; exit 2; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

c++ -O2 -o "$work/first_frame" "$top/bench/probe/first_frame.cpp" -lX11

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

for mode in game editor; do
    args=()
    [ "$mode" = editor ] && args=(-e)
    : >"$work/$mode.times"
    for i in $(seq "$runs"); do
        rm -rf "$work/data" && cp -r "$top/data" "$work/data"
        line="$(cd "$work/data" && "$work/first_frame" "$game" "${args[@]}")"
        echo "$mode run $i: $line"
        echo "$line" | awk '{print $6}' >>"$work/$mode.times"
        sleep 0.3  # the window is gone before the next start
    done
    sort -n "$work/$mode.times" | awk -v m="$mode" '{v[NR] = $1} END {
        printf "%s: median first picture %.1f ms over %d runs (min %.1f, max %.1f)\n",
               m, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), NR, v[1], v[NR] }'
done
