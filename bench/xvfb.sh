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

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
