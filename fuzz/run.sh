#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a while, seeded from the shipped data. Usage: fuzz/run.sh [seconds]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-20}"
build="$top/build-fuzz"
bash "$top/tools/deps.sh" fuzz
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DGAME_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_image_file fuzz_palette fuzz_background \
  fuzz_packed fuzz_level
work="$(mktemp -d /tmp/game-fuzz-run-XXXXXX)"
trap 'rm -rf "$work"' EXIT
seed() {  # target, files...
  local t="$1"; shift
  mkdir -p "$work/$t"
  for f in "$@"; do cp "$top/data/$f" "$work/$t/"; done
  # Regression inputs kept from earlier finds.
  if [ -d "$top/fuzz/regressions/$t" ]; then cp "$top/fuzz/regressions/$t"/* "$work/$t/" 2>/dev/null || true; fi
}
seed fuzz_image_file sky.kvt level1.kvt fire.kvt ball.kvt debhero.kvt level1a.kvt
seed fuzz_palette sky.kvt level1.kvt fire.kvt
seed fuzz_background beer.ibg
seed fuzz_level game.lvl
mkdir -p "$work/fuzz_packed"
status=0
for t in fuzz_image_file fuzz_palette fuzz_background fuzz_packed fuzz_level; do
  echo "== $t for ${secs}s"
  # Corpus and artifact paths are absolute: the targets work in a scratch directory.
  if ! "$build/$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=4096 -max_len=400000 \
      -artifact_prefix="$work/$t-" -print_final_stats=1 "$work/$t" >"$work/$t.log" 2>&1; then
    status=1
    tail -40 "$work/$t.log"
    mkdir -p "$top/fuzz/found"
    cp "$work/$t-"* "$top/fuzz/found/" 2>/dev/null || true
  fi
  grep -E "^(Done|stat::number_of_executed_units|stat::new_units_added)" "$work/$t.log" || true
done
exit $status
