#!/usr/bin/env bash
# Builds the game and starts it in data/; switches are passed on (-e for the editor).
# With --web [PORT]: builds the web page into build-web/ and serves build-web/site/ on
# 127.0.0.1:PORT (8080 when not given).
# With --windows: cross-builds the Windows program into build-win/, packs
# build-win/brumlet-<version>-win64.zip and starts the game from it under wine, in
# build-win/play/ (switches after --windows are passed on).
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = "--windows" ]; then
  shift
  bash "$top/tools/deps.sh" windows
  cmake -S "$top" -B "$top/build-win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$top/build-win" -j"$(nproc)" --target win_zip
  zip=$(ls "$top"/build-win/brumlet-*-win64.zip)
  echo "The Windows package: $zip"
  # The zip unpacked afresh each time, but a game.lvl the editor saved there is kept.
  mkdir -p "$top/build-win/play"
  cd "$top/build-win/play"
  keep=()
  [ -f game.lvl ] && keep=(-x game.lvl)
  unzip -q -o "$zip" "${keep[@]}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  exec wine ./brumlet.exe "$@"
fi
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
