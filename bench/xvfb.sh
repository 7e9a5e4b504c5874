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
