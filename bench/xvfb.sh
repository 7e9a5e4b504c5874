# Shared by the whole-program measurements: sourced, never run. Takes the build directory
# and a default for the second argument from the caller's arguments, and starts a virtual
# X display (Xvfb) of its own on a free display number, removed again at exit with the
# temporary directory $work.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
game="$build/game"
[ -x "$game" ] || { echo "no game program in $build" >&2; exit 2; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
    [ -n "${gamePid:-}" ] && kill "$gamePid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it to the descriptor, so that
# measurements run side by side never share (or lose) a display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# startInWindow OUT PROGRAM [ARGS...]: starts PROGRAM in a fresh copy of data/ (so the
# editor's save leaves data/ as it is) with its output in OUT, waits for its window and
# gives it the focus; sets gamePid and win.
startInWindow() {
    local out="$1" program="$2"
    shift 2
    rm -rf "$work/data" && cp -r "$top/data" "$work/data"
    (cd "$work/data" && exec "$program" "$@" >"$out" 2>&1) &
    gamePid=$!
    win=""
    for _ in $(seq 200); do
        win="$(xdotool search --pid "$gamePid" 2>/dev/null | head -n1 || true)"
        [ -n "$win" ] && break
        sleep 0.05
    done
    [ -n "$win" ] || { echo "$program: no window" >&2; cat "$out" >&2; exit 1; }
    xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# endByEsc: holds Esc until the program has ended in order (the editor saves into the
# copy), and stops it should it not.
endByEsc() {
    xdotool keydown Escape
    for _ in $(seq 100); do kill -0 "$gamePid" 2>/dev/null || break; sleep 0.05; done
    xdotool keyup Escape
    if kill -0 "$gamePid" 2>/dev/null; then kill "$gamePid"; fi
    wait "$gamePid" 2>/dev/null || true
    gamePid=""
}

# A process's CPU time in clock ticks (user and system), 0 once it is gone.
ticks="$(getconf CLK_TCK)"
cpuTicks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The walk back and forth, in the background until stopped.
walker=""
startWalking() {
    (while :; do
        xdotool keydown Right; sleep 2.4; xdotool keyup Right
        xdotool keydown Left; sleep 2.4; xdotool keyup Left
    done) &
    walker=$!
}
stopWalking() {
    kill "$walker" 2>/dev/null || true
    wait "$walker" 2>/dev/null || true
    xdotool keyup Right keyup Left
}
