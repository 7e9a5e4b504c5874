#!/usr/bin/env python3
"""Two builds of game_bench compared in adjacent pairs, pinned to one core.

    bench/pairs.py BEFORE AFTER [PAIRS] [CORE] [BENCHMARK-REGEX ...]

Each benchmark runs once in each build, side by side in time (the order alternating from
pair to pair), and the ratio after/before of the pair's CPU times is kept: on a machine
whose speed moves from minute to minute, the median of the pairs' ratios carries over
where the figures themselves do not. Prints, per benchmark, the medians of both builds,
the median ratio and the range of the ratios.
"""
import json
import statistics
import subprocess
import sys

DEFAULT = ['BM_WorldTick250Objects$', 'BM_ComposeBusyFrame$', 'BM_DrawBackground$',
           'BM_LoadDataFiles/', 'BM_DisplayRender/-1$']


def run(binary, core, name):
    out = subprocess.run(['taskset', '-c', core, binary, '--benchmark_filter=' + name,
                          '--benchmark_min_time=0.2', '--benchmark_format=json'],
                         capture_output=True, text=True, check=True).stdout
    b = json.loads(out)['benchmarks'][0]
    return b['cpu_time'], b['time_unit']


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    builds = {'before': sys.argv[1], 'after': sys.argv[2]}
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    core = sys.argv[4] if len(sys.argv) > 4 else '13'
    for name in sys.argv[5:] or DEFAULT:
        times = {'before': [], 'after': []}
        ratios = []
        for i in range(pairs):
            t = {}
            for side in (['before', 'after'] if i % 2 == 0 else ['after', 'before']):
                t[side], unit = run(builds[side], core, name)
                times[side].append(t[side])
            ratios.append(t['after'] / t['before'])
        print(f"{name:26s} before {statistics.median(times['before']):9.4g} "
              f"after {statistics.median(times['after']):9.4g} {unit:2s}  "
              f"ratio {statistics.median(ratios):.3f} "
              f"({min(ratios):.2f}..{max(ratios):.2f}, {pairs} pairs)", flush=True)


if __name__ == '__main__':
    main()
