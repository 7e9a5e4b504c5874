#!/usr/bin/env bash
# The game's pace in real time: the real game in a window on a virtual X display (Xvfb),
# Right held, built as game_pace, which notes the clock and the timer's counts at every
# retrace and prints the retraces, timer ticks and world updates per second of real time
# over the stretch, beside what the timer chip and the CRT timing make them.
#
#   bench/game_pace.sh [build directory] [seconds]     (defaults: build, 60)
#
# Needs Xvfb and xdotool (Debian packages xvfb and xdotool).
set -euo pipefail
seconds="${2:-60}"
source "$(dirname "$0")/xvfb.sh"
pace="$build/game_pace"
[ -x "$pace" ] || { echo "no game_pace in $build" >&2; exit 2; }

# The stretch starts a second in, once the window is up and Right is held.
export PACE_FROM=1.5 PACE_TO="$(awk -v s="$seconds" 'BEGIN {print s + 1.5}')"
startInWindow "$work/out" "$pace"
xdotool keydown Right
sleep "$(awk -v s="$seconds" 'BEGIN {print s + 2.5}')"
xdotool keyup Right
endByEsc
sed -n '/^over /,$p' "$work/out" | tr -d '\r'
