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
runs="${2:-10}"
source "$(dirname "$0")/xvfb.sh"

c++ -O2 -o "$work/first_frame" "$top/bench/probe/first_frame.cpp" -lX11

for mode in game editor; do
    args=()
    [ "$mode" = editor ] && args=(-e)
    : >"$work/$mode.times"
    for i in $(seq "$runs"); do
        rm -rf "$work/data" && cp -r "$top/data" "$work/data"
        line="$(cd "$work/data" && "$work/first_frame" "$game" "${args[@]}")"
        echo "$mode run $i: $line"
        echo "$line" | awk '{print $7}' >>"$work/$mode.times"
        sleep 0.3  # the window is gone before the next start
    done
    sort -n "$work/$mode.times" | awk -v m="$mode" '{v[NR] = $1} END {
        printf "%s: median first picture %.1f ms over %d runs (min %.1f, max %.1f)\n",
               m, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), NR, v[1], v[NR] }'
done
