#!/usr/bin/env bash
# The whole game played by the scripted host gives the same world, frames and output on
# Windows (under wine) as on Linux, and the editor saves the same level file.
#
#   whole_game.sh LINUX-WHOLE-GAME WINDOWS-WHOLE-GAME.EXE DATA-DIR SCRIPTS-DIR
#
# Each build plays every level by its key script in a copy of DATA-DIR (tests/windows/
# whole_game/whole_game.cpp), then places a lamp in the editor and saves; the world traces,
# the frames (one a second), the players' records, the console output and the level files
# must be the same bytes. Exit code 77 (skipped) when wine is missing.
set -u
linux=${1:?Linux whole_game}
windows=${2:?Windows whole_game.exe}
data=${3:?data folder}
scripts=${4:?key scripts}

fail() {
    echo "FAIL: $*"
    exit 1
}
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is not installed"; exit 77; }
[ -x "$linux" ] || { echo "SKIP: no Linux build's whole_game at $linux"; exit 77; }
: "${WINEPREFIX:?the shared wine prefix}"
export WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for sys in linux windows; do
    mkdir "$work/$sys"
    cp "$data"/*.kvt "$data"/*.ibg "$data"/game.lvl "$work/$sys/"
done
"$linux" play "$work/linux" "$scripts" >"$work/linux.play" || fail "the Linux play ended with $?"
wine "$windows" play "$work/windows" "$scripts" >"$work/windows.play" ||
    fail "the Windows play ended with $?"
"$linux" edit "$work/linux" >"$work/linux.edit" || fail "the Linux editor ended with $?"
wine "$windows" edit "$work/windows" >"$work/windows.edit" || fail "the Windows editor ended with $?"

frames=$(ls "$work/linux/frames" | wc -l)
[ "$frames" -gt 100 ] || fail "only $frames frames from the Linux play"
[ "$(wc -l <"$work/linux/trace.txt")" -gt 1000 ] || fail "the Linux trace is short"
for f in trace.txt stats.bin game.lvl game.bak; do
    cmp -s "$work/linux/$f" "$work/windows/$f" || fail "$f differs between Linux and Windows"
done
diff -r -q "$work/linux/frames" "$work/windows/frames" >"$work/frames.diff" ||
    fail "the frames differ: $(head -n3 "$work/frames.diff")"
for run in play edit; do
    cmp -s "$work/linux.$run" "$work/windows.$run" || fail "the console output of the $run differs"
done
cmp -s "$work/linux/game.lvl" "$data/game.lvl" && fail "the editor saved no change"
echo "OK: $frames frames, $(wc -l <"$work/linux/trace.txt") world states, the output and the level file alike"
