#!/usr/bin/env python3
"""The web page's figures, in a headless chromium on this machine, the site served from
loopback by the project's static server:

- the time from navigation to the first frame of the game (the page's own mark at the
  first picture it puts on the canvas), over several fresh loads with the cache off;
- what the page transfers on its first load (page, script, program, data), by file;
- the CPU of all the browser's processes for a stretch of seconds with Right held (the
  hero walks to the first lamp of level 0 and stands there), with the hero walking back
  and forth (Right and Left in turn, 2.4 s each), and with the editor left idle, and then,
  in the same run, the desktop program's figures for the same three from
  bench/window_cpu.sh;
- the browser's own share of each game stretch: a bare page (bench/page_floor/) that puts
  pictures of the same size on a canvas drawn the same way, as many a second as the game's
  page showed in the stretch, with no program behind it.

Usage: bench/web_page.py [SITE_DIR] [SECONDS] [NATIVE_BUILD_DIR] [SCRIPT]
       (defaults: build/web/site, 20, build; the native figures are left out when
       NATIVE_BUILD_DIR is "-"; SCRIPT, a line of JavaScript, runs in the page before each
       stretch, for experiments such as hiding the canvas)
       bench/web_page.py --pictures RATE[,RATE...] [SECONDS]
       (the bare page alone at each rate, 240 lines shown 640x480: the browser's cost of
       a picture)
"""
import os
import statistics
import subprocess
import sys
import time

SYSTEM_PYTHON = '/usr/bin/python3'
try:
    import websocket  # noqa: F401
except ImportError:
    if sys.executable != SYSTEM_PYTHON and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    sys.exit('python3-websocket is needed')

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
sys.path.insert(0, os.path.join(TOP, 'tests', 'web'))
from browser import Browser, Site  # noqa: E402

LOADS = 7


def browser_ticks(root):
    """User and system ticks of the browser's processes (root and all below it), by the
    kind of process (browser, renderer, gpu-process, utility, zygote)."""
    procs = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                args = f.read().replace(b'\0', b' ').split()
        except OSError:
            continue
        kind = next((a[7:].decode() for a in args if a.startswith(b'--type=')), 'browser')
        procs[int(pid)] = (int(fields[1]), kind, int(fields[11]) + int(fields[12]))
    kinds = {}
    for pid, (_, kind, ticks) in procs.items():
        up = pid
        while up in procs and up != root:
            up = procs[up][0]
        if up == root:
            kinds[kind] = kinds.get(kind, 0) + ticks
    return kinds


def first_frames(browser, url):
    browser.call('Network.enable')
    browser.call('Network.setCacheDisabled', cacheDisabled=True)
    times = []
    for _ in range(LOADS):
        browser.navigate('about:blank')
        time.sleep(0.2)
        browser.navigate(url)
        browser.wait_for('typeof gamePage !== "undefined" && gamePage.state.firstFrameMs !== null',
                         30)
        times.append(browser.evaluate(
            'performance.getEntriesByName("first-frame")[0].startTime'))
    return times


def transferred(browser):
    entries = browser.evaluate('''(() => {
        const nav = performance.getEntriesByType('navigation')[0];
        const all = [['(page) ' + new URL(nav.name).pathname, nav.encodedBodySize,
                      nav.transferSize]];
        for (const r of performance.getEntriesByType('resource'))
          all.push([new URL(r.name).pathname, r.encodedBodySize, r.transferSize]);
        return all;
    })()''')
    return entries


RIGHT, LEFT = ('ArrowRight', 39), ('ArrowLeft', 37)
LEG_SECONDS = 2.4  # a leg of the walk back and forth: from the start of level 0 to the lamp


def walk_back_and_forth(browser, seconds):
    """Right and Left in turn for the stretch, as bench/window_cpu.sh walks the hero."""
    end = time.time() + seconds
    leg = 0
    while time.time() < end:
        code, key_code = RIGHT if leg % 2 == 0 else LEFT
        browser.key(code, True, key_code=key_code)
        time.sleep(max(0.0, min(LEG_SECONDS, end - time.time())))
        browser.key(code, False, key_code=key_code)
        leg += 1


def stretch_cpu(browser, seconds, walk=None, script='', counters=('frames', 'wakes'),
                page='gamePage'):
    """CPU of the browser's processes over a stretch of seconds, by kind of process, and
    how far the page's counters moved in it. walk: None, 'right' (Right held) or 'both'
    (the walk back and forth)."""
    browser.call('Page.bringToFront')
    browser.evaluate('document.getElementById("stage") && document.getElementById("stage").focus()')
    if script:
        browser.evaluate(script)
    time.sleep(3.0)  # past the start-up and the compiler's second pass over the program
    if walk == 'right':
        browser.key(RIGHT[0], True, key_code=RIGHT[1])
    ticks = os.sysconf('SC_CLK_TCK')
    root = browser.process.pid
    count = lambda: [browser.evaluate(f'{page}.state.{c}') for c in counters]
    first = count()
    before, start = browser_ticks(root), time.time()
    if walk == 'both':
        walk_back_and_forth(browser, seconds)
    else:
        time.sleep(seconds)
    after, end = browser_ticks(root), time.time()
    moved = [b - a for a, b in zip(first, count())]
    if walk == 'right':
        browser.key(RIGHT[0], False, key_code=RIGHT[1])
    kinds = {k: (after.get(k, 0) - before.get(k, 0)) / ticks for k in after}
    return sum(kinds.values()), end - start, kinds, moved


def report(name, cpu, wall, kinds, what):
    print(f'{name}: {cpu:.2f} s of CPU in {wall:.2f} s: {100 * cpu / wall:.2f}% of one core, all '
          f'browser processes ({what})')
    shares = sorted(kinds.items(), key=lambda i: -i[1])
    print('  by process: ' + ', '.join(f'{k} {100 * v / wall:.2f}%' for k, v in shares))


def pictures_alone(browser, floor_site, seconds, rate, width, height, lines, name=None):
    browser.navigate(floor_site.url +
                     f'?rate={rate:.2f}&lines={lines}&width={width}&height={height}')
    browser.wait_for('typeof floor !== "undefined" && floor.state.pictures > 0', 30)
    cpu, wall, kinds, (pictures,) = stretch_cpu(browser, seconds, counters=('pictures',),
                                                page='floor')
    report(name or f'pictures alone, {rate:g} a second', cpu, wall, kinds,
           f'{pictures / wall:.1f} pictures a second, {lines} lines shown {width:.0f}x'
           f'{height:.0f}, no program')


def rates_alone(rates, seconds):
    """The bare page alone at each of the rates: what the browser spends on a picture."""
    floor_site = Site(os.path.join(TOP, 'bench', 'page_floor'))
    browser = Browser()
    try:
        for rate in rates:
            pictures_alone(browser, floor_site, seconds, rate, 640, 480, 240)
    finally:
        browser.close()
        floor_site.close()


def main():
    if len(sys.argv) > 2 and sys.argv[1] == '--pictures':
        rates_alone([float(r) for r in sys.argv[2].split(',')],
                    float(sys.argv[3]) if len(sys.argv) > 3 else 20)
        return
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, 'build', 'web', 'site')
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    native = sys.argv[3] if len(sys.argv) > 3 else os.path.join(TOP, 'build')
    script = sys.argv[4] if len(sys.argv) > 4 else ''

    site = Site(site_dir)
    floor_site = Site(os.path.join(TOP, 'bench', 'page_floor'))
    browser = Browser()
    try:
        times = first_frames(browser, site.url)
        print(f'first frame after navigation, {LOADS} loads, cache off: median '
              f'{statistics.median(times):.0f} ms, fastest {min(times):.0f} ms, slowest '
              f'{max(times):.0f} ms')
        entries = transferred(browser)
        total = sum(e[1] for e in entries)
        print(f'first load transfers {total} bytes ({total / 1e6:.2f} MB) uncompressed:')
        for name, size, _ in sorted(entries, key=lambda e: -e[1]):
            print(f'  {size:8d}  {name}')
        browser.call('Network.setCacheDisabled', cacheDisabled=False)
        shown = []
        for name, args, walk in (('page, game, Right held', '', 'right'),
                                 ('page, game, walking back and forth', '', 'both'),
                                 ('page, editor, idle', '?args=-e', None)):
            browser.navigate(site.url + args)
            browser.wait_for('typeof gamePage !== "undefined" && '
                             'gamePage.state.firstFrameMs !== null', 30)
            cpu, wall, kinds, (frames, wakes) = stretch_cpu(browser, seconds, walk, script)
            report(name, cpu, wall, kinds, f'{frames / wall:.1f} pictures put on the canvas a '
                   f'second, the program woken {wakes / wall:.0f} times a second')
            if walk:
                box = browser.evaluate('(() => { const c = document.getElementById("screen"), '
                                       'r = c.getBoundingClientRect(); return [r.width, r.height, '
                                       'gamePage.picture ? gamePage.picture().height : c.height]; '
                                       '})()')
                shown.append((name[len('page, game, '):], frames / wall, box))
        for what, rate, box in shown:
            pictures_alone(browser, floor_site, seconds, rate, *box,
                           name=f'pictures alone, as many as the game showed ({what})')
    finally:
        browser.close()
        site.close()
        floor_site.close()
    if native != '-':
        subprocess.run(['bash', os.path.join(TOP, 'bench', 'window_cpu.sh'), native,
                        str(int(seconds))], check=True)


if __name__ == '__main__':
    main()
