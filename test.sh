#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
bash "$top/tools/deps.sh" test
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
cd "$top/build"
ctest --output-on-failure -j"$(nproc)"
