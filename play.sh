#!/usr/bin/env bash
# Builds the game and starts it in data/; switches are passed on (-e for the editor).
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
bash "$top/tools/deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target game
cd "$top/data"
exec "$top/build/game" "$@"
