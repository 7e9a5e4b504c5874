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

cp -r "$top/data" "$work/data"
# The stretch starts a second in, once the window is up and Right is held.
(cd "$work/data" && PACE_FROM=1.5 PACE_TO="$(awk -v s="$seconds" 'BEGIN {print s + 1.5}')" \
    exec "$pace" >"$work/out" 2>&1) &
gamePid=$!
win=""
for _ in $(seq 200); do
    win="$(xdotool search --pid "$gamePid" 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] && break
    sleep 0.05
done
[ -n "$win" ] || { echo "no window" >&2; cat "$work/out" >&2; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool keydown Right
sleep "$(awk -v s="$seconds" 'BEGIN {print s + 2.5}')"
xdotool keyup Right
xdotool keydown Escape
for _ in $(seq 100); do kill -0 "$gamePid" 2>/dev/null || break; sleep 0.05; done
xdotool keyup Escape
wait "$gamePid" || true
gamePid=""
sed -n '/^over /,$p' "$work/out" | tr -d '\r'
