#!/usr/bin/env python3
"""The game's web page in a real browser: headless Chromium driven through DevTools, the
site served from loopback by the project's static server.

Usage: page_test.py SITE_DIR game|editor|keys|files|pad [EDITOR_CLICKS DATA_DIR]
Exit code 77 (skipped) where the browser or the DevTools client is missing.
"""
import base64
import os
import shutil
import sys
import tempfile
import time

SYSTEM_PYTHON = '/usr/bin/python3'
try:
    import websocket  # noqa: F401  (the DevTools client)
except ImportError:
    if sys.executable != SYSTEM_PYTHON and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    print('skipped: python3-websocket is not installed')
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Site, find_browser  # noqa: E402

RECORD = 2279
WIDTH = 320


class Page:
    """The game's page in the browser, seen as a person sees it."""

    def __init__(self, browser, site):
        self.b = browser
        self.site = site

    def open(self, args=''):
        self.b.navigate(self.site.url + (f'?args={args}' if args else ''))
        self.wait_first_frame()

    def reload(self):
        self.mark()
        self.b.reload()
        self.starting_again()

    def mark(self):
        """Marks this document, so that starting_again can tell when a new one has come."""
        self.b.evaluate('window.pageTestMark = true')

    def starting_again(self):
        self.b.wait_for('window.pageTestMark === undefined && document.readyState === "complete"',
                        20, 'the page to start again')
        self.wait_first_frame()

    def wait_first_frame(self):
        self.b.wait_for('typeof gamePage !== "undefined" && gamePage.state.firstFrameMs !== null',
                        30, 'the first frame')

    def frame(self):
        """The canvas as rows of RGB triples."""
        data = self.b.evaluate('''(() => {
            const picture = gamePage.picture(), d = picture.data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000)
              s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return [picture.height, btoa(s)];
        })()''')
        lines, raw = data[0], base64.b64decode(data[1])
        return [[tuple(raw[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 3]) for x in range(WIDTH)]
                for y in range(lines)]

    def console(self):
        return self.b.evaluate('gamePage.consoleText()')

    def exit_code(self, timeout=20):
        self.b.wait_for('gamePage.exitCode !== null', timeout, 'the program to end')
        return self.b.evaluate('gamePage.exitCode')

    def hold(self, code, seconds, key_code=0):
        self.b.key(code, True, key_code=key_code)
        time.sleep(seconds)
        self.b.key(code, False, key_code=key_code)

    def screen_point(self, sx, sy):
        """The page position at the centre of screen pixel (sx, sy)."""
        r = self.b.evaluate('''(() => {
            const c = document.getElementById('screen'), r = c.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height, gamePage.picture().height];
        })()''')
        return r[0] + (sx + 0.5) * r[2] / WIDTH, r[1] + (sy + 0.5) * r[3] / r[4]

    def click(self, sx, sy):
        x, y = self.screen_point(sx, sy)
        self.b.mouse('mouseMoved', x, y)
        time.sleep(0.15)
        self.b.mouse('mousePressed', x, y, 'left', 1)
        time.sleep(0.15)
        self.b.mouse('mouseReleased', x, y, 'left', 0)
        time.sleep(0.2)
        # The arrow and the outline of the object to place go aside, out of the way.
        self.b.mouse('mouseMoved', *self.screen_point(300, 10))
        time.sleep(0.2)

    def message(self):
        return self.b.evaluate('document.getElementById("message").textContent')

    def download(self, folder):
        """game.lvl as the Download button saves it."""
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        self.b.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=folder)
        self.b.evaluate('document.getElementById("download").click()')
        path = os.path.join(folder, 'game.lvl')
        deadline = time.time() + 10
        while time.time() < deadline:
            partial = [n for n in os.listdir(folder) if n.endswith('.crdownload')]
            if os.path.exists(path) and not partial:
                with open(path, 'rb') as f:
                    return f.read()
            time.sleep(0.05)
        raise AssertionError('the download did not arrive')

    def upload(self, path):
        """Picks a file for the Load button, as its file dialog would."""
        document = self.b.call('DOM.getDocument')
        node = self.b.call('DOM.querySelector', nodeId=document['root']['nodeId'],
                           selector='#file')
        self.b.call('DOM.setFileInputFiles', files=[path], nodeId=node['nodeId'])

    def page_errors(self):
        return [e['params'] for e in self.b.events if e['method'] == 'Runtime.exceptionThrown']


def differing(a, b, rows, columns=range(WIDTH)):
    return sum(1 for y in rows for x in columns if a[y][x] != b[y][x])


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print(f'ok: {what}')


def test_game(page, _):
    page.open()
    # The screen is cleared when graphics begin; the game's first frame follows.
    deadline = time.time() + 10
    while True:
        first = page.frame()
        colours = {px for row in first[:190] for px in row}
        if len(colours) > 16 or time.time() > deadline:
            break
        time.sleep(0.05)
    check(len(first) == 240 and len(colours) > 16, 'the first frame shows the level in 320x240')
    check('Loading KVT files... ' in page.console(), 'the console panel shows the report')
    page.b.call('Page.bringToFront')
    page.hold('ArrowRight', 1.5, key_code=39)
    time.sleep(0.3)
    walked = page.frame()
    check(differing(first, walked, range(190)) > 2000, 'holding Right changes the view')
    page.hold('Escape', 1.0, key_code=27)
    check(page.exit_code() == 0, 'holding Esc ends the game with exit code 0')
    text = page.console()
    check('Loading KVT files...  - OK' in text, 'the report line is completed by " - OK"')
    check('Thanx for playing this game.' in text and text.rstrip().endswith('terminated.'),
          'the page shows the closing report')
    check('\r' not in text, 'CR LF line ends become lines')
    check(page.b.evaluate('document.body.classList.contains("text")'),
          'back in text mode the canvas gives way to the report')
    check(not page.page_errors(), 'no error on the page')


def test_editor(page, args):
    clicks_tool, data_dir = args
    work = tempfile.mkdtemp(prefix='page-editor-')
    try:
        # A display of two device pixels to the page's pixel, where the picture's whole
        # multiple is counted in device pixels: the pointer is mapped back through them.
        page.b.call('Emulation.setDeviceMetricsOverride', width=1000, height=700,
                    deviceScaleFactor=2, mobile=False)
        page.open('-e')
        shipped = page.download(work)
        before = page.frame()
        # Each object is looked at below the arrow that clicked it, and away from the
        # outline that follows the arrow from the centre of the screen after a start.
        points = [(60, 60), (200, 100)]
        areas = [(range(80, 135), range(58, 90)), (range(120, 170), range(198, 230))]
        page.click(*points[0])
        time.sleep(0.3)
        placed = page.frame()
        check(differing(before, placed, *areas[0]) > 20, 'a click places an object')
        page.hold('Escape', 1.0, key_code=27)
        check(page.exit_code() == 0, 'holding Esc saves and ends the editor')
        saved = page.download(work)
        check(saved != shipped and len(saved) == len(shipped), 'the editor saved its level')
        page.reload()
        time.sleep(0.3)
        again = page.frame()
        check(differing(placed, again, *areas[0]) == 0,
              'after a reload the editor shows the object')
        # The page closing with the editor open saves as closing its window does.
        page.click(*points[1])
        time.sleep(0.3)
        second = page.frame()
        check(differing(again, second, *areas[1]) > 20, 'a second click places another object')
        page.reload()
        time.sleep(0.3)
        check(differing(second, page.frame(), *areas[1]) == 0,
              'reloading the tab in the editor loses nothing')
        page.hold('Escape', 1.0, key_code=27)
        page.exit_code()
        downloaded = page.download(work)
        # The desktop program, the same clicks, on the shipped levels.
        native = os.path.join(work, 'native')
        shutil.copytree(data_dir, native)
        import subprocess
        subprocess.run([clicks_tool, native] + [f'{x},{y}' for x, y in points], check=True)
        with open(os.path.join(native, 'game.lvl'), 'rb') as f:
            expected = f.read()
        check(downloaded == expected,
              'the downloaded game.lvl equals what the desktop program writes for the same clicks')
        check(not page.page_errors(), 'no error on the page')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_keys(page, _):
    page.open('-e')
    # Scroll Lock turns the keyboard mouse on: its light comes on beside the picture.
    page.hold('ScrollLock', 0.1, key_code=145)
    page.b.wait_for('document.getElementById("led-scroll").classList.contains("on")', 5,
                    'the Scroll Lock light')
    check(True, 'Scroll Lock lights its light beside the picture')
    # Right held moves the arrow, faster and faster; when the page loses the keyboard, the
    # key is let go and the arrow stops at once, though the browser never saw it come up.
    still = page.frame()
    page.b.key('ArrowRight', True, key_code=39)
    time.sleep(0.1)
    page.b.evaluate('document.getElementById("stage").blur()')
    time.sleep(0.1)
    a = page.frame()
    check(differing(still, a, range(0, 150)) > 0, 'a held arrow key moves the arrow')
    time.sleep(0.15)
    b = page.frame()
    check(differing(a, b, range(0, 150)) == 0, 'losing the focus lets go of the held key')
    page.b.key('ArrowRight', False, key_code=39)
    check(not page.page_errors(), 'no error on the page')


# A pad with the browser's standard mapping, standing in for navigator.getGamepads (the
# browser has no pad of its own to emulate): the test presses its buttons by number.
TEST_PAD = '''(() => {
  const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
               axes: [0, 0, 0, 0],
               buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
  Object.defineProperty(navigator, 'getGamepads', {value: () => [pad, null, null, null]});
  window.testPad = {
    press(i, down) {
      Object.assign(pad.buttons[i], {pressed: down, touched: down, value: down ? 1 : 0});
      pad.timestamp = performance.now();
    },
    plug() { window.dispatchEvent(new Event('gamepadconnected')); },
  };
})()'''
PAD_A, PAD_START, PAD_RIGHT = 0, 9, 15


def hero_top(frame):
    """The topmost row of the hero's red cap: strong red in the middle columns."""
    for y, row in enumerate(frame):
        for x in range(WIDTH // 2 - 40, WIDTH // 2 + 50):
            r, g, b = row[x]
            if r > 150 and g < 100 and b < 100:
                return y
    return -1


def settled(page):
    """The frame once the hero has come down at the level's start and nothing moves."""
    deadline, last = time.time() + 10, page.frame()
    while time.time() < deadline:
        time.sleep(0.3)
        now = page.frame()
        if differing(last, now, range(190)) == 0:
            return now
        last = now
    raise AssertionError('the picture did not settle')


def test_pad(page, _):
    page.b.call('Page.addScriptToEvaluateOnNewDocument', source=TEST_PAD)
    page.open()
    time.sleep(0.5)

    def hold(button, seconds):
        page.b.evaluate(f'testPad.press({button}, true)')
        time.sleep(seconds)
        page.b.evaluate(f'testPad.press({button}, false)')

    # Until its Gamepad button is on, the page does not listen for pads at all.
    check(page.b.evaluate('document.getElementById("gamepad").getAttribute("aria-pressed")')
          == 'false', 'the Gamepad button starts off')
    page.b.evaluate('testPad.plug()')
    first = settled(page)
    hold(PAD_RIGHT, 0.5)
    time.sleep(0.2)
    still = differing(first, page.frame(), range(190))
    check(still < 2000, f'and a pad does nothing meanwhile ({still} pixels changed)')
    # On, and remembered by the next visit.
    page.b.evaluate('document.getElementById("gamepad").click()')
    page.reload()
    check(page.b.evaluate('document.getElementById("gamepad").getAttribute("aria-pressed")')
          == 'true', 'the Gamepad button, once on, is on at the next visit')
    page.b.evaluate('testPad.plug()')
    first = settled(page)
    ground = hero_top(first)
    check(ground > 0, 'the hero stands in the first frame')

    hold(PAD_RIGHT, 1.5)
    time.sleep(0.3)
    walked = page.frame()
    check(differing(first, walked, range(190)) > 2000, 'the d-pad held right walks: the view moves')
    standing = hero_top(walked)
    page.b.evaluate(f'testPad.press({PAD_A}, true)')
    time.sleep(0.3)
    jumping = hero_top(page.frame())
    page.b.evaluate(f'testPad.press({PAD_A}, false)')
    check(0 < jumping < standing - 4, f'A jumps (the cap at row {jumping}, on the ground {standing})')
    time.sleep(1.5)
    landed = hero_top(page.frame())
    check(abs(landed - standing) <= 2, f'and the hero comes down again (the cap at row {landed})')
    # Start is the page's pause, as the Pause key is; never a key the program hears.
    hold(PAD_START, 0.2)
    page.b.wait_for('gamePage.paused', 5, 'the pause')
    check(True, 'Start pauses the page')
    time.sleep(0.2)  # the pad is read at each frame: a press shorter than one goes unseen
    hold(PAD_START, 0.2)
    page.b.wait_for('!gamePage.paused', 5, 'the end of the pause')
    check(not page.b.evaluate('document.getElementById("led-num").classList.contains("on")'),
          'and goes on again; the program never heard a Pause key (Num Lock stays off)')
    check(not page.page_errors(), 'no error on the page')


def test_files(page, _):
    work = tempfile.mkdtemp(prefix='page-files-')
    try:
        page.open()
        shipped = page.download(work)
        cut = os.path.join(work, 'cut.lvl')
        with open(cut, 'wb') as f:
            f.write(shipped[:RECORD + 1000])
        page.upload(cut)
        page.b.wait_for('document.getElementById("message").textContent.startsWith("Refused")', 10)
        check('whole number of 2279-byte' in page.message(), 'a cut level file is refused clearly')
        check(page.download(work) == shipped, 'and nothing is replaced')
        check(page.b.evaluate('gamePage.running'), 'the game goes on')

        # A record of nonsense, whole: refused as damaged, with the reason.
        damaged = os.path.join(work, 'damaged.lvl')
        with open(damaged, 'wb') as f:
            f.write(bytes([0xFF]) * RECORD)
        page.b.evaluate('document.getElementById("message").textContent = ""')
        page.upload(damaged)
        page.b.wait_for('document.getElementById("message").textContent.startsWith("Refused")', 10)
        check('damaged: level record 0 claims 65535 objects' in page.message(),
              'a whole record of nonsense is refused as damaged')
        check(page.download(work) == shipped and page.b.evaluate('gamePage.running'),
              'and nothing is replaced')
        check(not page.page_errors(), 'no error on the page')

        page.mark()
        page.b.evaluate('document.getElementById("shipped").click()')
        page.starting_again()
        check(page.download(work) == shipped, 'the shipped levels come back')
        check(not page.page_errors(), 'no error on the page')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(tests, usage):
    """Runs the case named on the command line (SITE_DIR CASE [ARGS...]) with a browser and
    the site served: tests[case](browser, site, args)."""
    if len(sys.argv) < 3 or sys.argv[2] not in tests:
        sys.exit(usage)
    if find_browser() is None:
        print('skipped: no chromium')
        sys.exit(77)
    site = Site(sys.argv[1])
    browser = Browser()
    try:
        tests[sys.argv[2]](browser, site, sys.argv[3:])
    finally:
        browser.close()
        site.close()


def main():
    tests = {'game': test_game, 'editor': test_editor, 'keys': test_keys, 'files': test_files,
             'pad': test_pad}
    run({name: lambda browser, site, args, test=test: test(Page(browser, site), args)
         for name, test in tests.items()}, __doc__)


if __name__ == '__main__':
    main()
