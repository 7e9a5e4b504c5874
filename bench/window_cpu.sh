#!/usr/bin/env bash
# CPU use of the real program in a window on a virtual X display (Xvfb): the game with
# Right held for a stretch of seconds (the hero walks from the start of level 0 to the
# first lamp, about 3 s, and stands there), the game with the hero walking back and forth
# (Right and Left in turn, 2.4 s each: between the start and the lamp, the view scrolling
# all the time), and the editor left idle. Reads the process's user and system time from
# /proc/<pid>/stat before and after the stretch and prints them as a share of one core.
#
#   bench/window_cpu.sh [build directory] [seconds]     (defaults: build, 20)
#
# Needs Xvfb and xdotool (Debian packages xvfb and xdotool). The data files are copied to
# a temporary directory, so the editor's save at the end leaves data/ as it is.
set -euo pipefail
seconds="${2:-20}"
source "$(dirname "$0")/xvfb.sh"



# measure NAME KEY ARGS...: starts the program, waits for its window, holds KEY (nothing
# for "-", the walk back and forth for "walk"), and prints the CPU share over the stretch.
measure() {
    local name="$1" key="$2"
    shift 2
    startInWindow "$work/$name.out" "$game" "$@"
    sleep 1  # past the start-up
    case "$key" in
    -) ;;
    walk) startWalking ;;
    *) xdotool keydown "$key" ;;
    esac
    local before after xBefore xAfter start end
    before="$(cpuTicks "$gamePid")"
    xBefore="$(cpuTicks "$xvfb")"
    start="$(date +%s.%N)"
    sleep "$seconds"
    after="$(cpuTicks "$gamePid")"
    xAfter="$(cpuTicks "$xvfb")"
    end="$(date +%s.%N)"
    case "$key" in
    -) ;;
    walk) stopWalking ;;
    *) xdotool keyup "$key" ;;
    esac
    awk -v n="$name" -v b="$before" -v a="$after" -v xb="$xBefore" -v xa="$xAfter" -v t="$ticks" \
        -v s="$start" -v e="$end" 'BEGIN {
        cpu = (a - b) / t; x = (xa - xb) / t; wall = e - s;
        printf "%s: %.2f s of CPU in %.2f s: %.2f%% of one core (the X server: %.2f%%)\n",
               n, cpu, wall, 100 * cpu / wall, 100 * x / wall }'
    endByEsc
}

measure "game, Right held" Right
measure "game, walking back and forth" walk
measure "editor, idle" - -e
