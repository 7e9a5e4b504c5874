#!/usr/bin/env bash
# Builds the game and starts it in data/; switches are passed on (-e for the editor).
# With --web [PORT]: builds the web page into build-web/ and serves build-web/site/ on
# 127.0.0.1:PORT (8080 when not given).
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = "--web" ]; then
  bash "$top/tools/deps.sh" web
  port="${2:-8080}"
  emcmake cmake -S "$top" -B "$top/build-web" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$top/build-web" -j"$(nproc)"
  echo "The game:   http://127.0.0.1:$port/"
  echo "The editor: http://127.0.0.1:$port/?args=-e"
  echo "(build-web/site/ can be served by any static web server; Ctrl+C stops this one)"
  exec python3 "$top/web/serve.py" "$top/build-web/site" "$port"
fi
bash "$top/tools/deps.sh" play
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target game
cd "$top/data"
exec "$top/build/game" "$@"
