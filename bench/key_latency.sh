#!/usr/bin/env bash
# Input latency in the window: from a key event reaching the window to the first shown frame
# that reflects it, read back from the X server by bench/probe/key_latency.cpp, over many
# presses at random moments.
#   - the game: Right and Left in turn, the hero's part of the screen watched; the rules
#     allow the next world update (up to 55 ms), the game's next shown frame (up to 33 ms,
#     a frame every other retrace) and the retrace that shows it (17 ms);
#   - the window's test pattern, which draws a key the moment it comes: what the host adds
#     (a retrace at most, 16.7 ms, and the time to send the picture).
#
#   bench/key_latency.sh [build directory] [presses]     (defaults: build, 200)
#
# Needs Xvfb, the X11 headers and libXtst (Debian packages xvfb, libx11-dev and libxtst6).
set -euo pipefail
presses="${2:-200}"
source "$(dirname "$0")/xvfb.sh"
c++ -O2 -o "$work/key_latency" "$top/bench/probe/key_latency.cpp" -lX11 \
    "$(ldconfig -p | awk '/libXtst\.so\.6 .*x86-64/ {print $NF; exit}')"

# run NAME PROGRAM KEY1 KEY2 X0 Y0 X1 Y1 [ARGS...]
run() {
    local name="$1" program="$2" k1="$3" k2="$4" x0="$5" y0="$6" x1="$7" y1="$8"
    shift 8
    startInWindow "$work/$name.out" "$program" "$@"
    sleep 1.5
    echo "$name: $("$work/key_latency" "$win" "$presses" "$k1" "$k2" "$x0" "$y0" "$x1" "$y1" |
        tail -n1)"
    endByEsc
}

run "game, Right and Left" "$game" Right Left 90 40 230 150
run "test pattern, A and B" "$build/test_pattern" a b 0 222 320 236
