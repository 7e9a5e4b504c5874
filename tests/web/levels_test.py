#!/usr/bin/env python3
"""The page keeps the levels and the keyboard safe, in a real browser: the pause, the
keyboard after the page's buttons, the levels replaced only with a way back, one editor
across tabs, the copy kept at closing, and the loading shown while the files arrive.

Usage: levels_test.py SITE_DIR pause|focus|undo|tabs|largest|loading
Exit code 77 (skipped) where the browser or the DevTools client is missing.
"""
import base64
import gzip
import json
import os
import random
import shutil
import struct
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import RECORD, Page, check, differing  # noqa: E402  (re-runs under the system python)
from browser import Browser, Site, find_browser  # noqa: E402


def stage_shot(page):
    """The picture as the browser paints it (its filter and all), as a JPEG."""
    r = page.b.evaluate('''(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
    })()''')
    data = page.b.call('Page.captureScreenshot', format='jpeg', quality=90,
                       clip={'x': r[0], 'y': r[1], 'width': r[2], 'height': r[3], 'scale': 0.25})
    return base64.b64decode(data['data'])


def hold_walks(page, seconds=0.8):
    """Holding Right in the game moves the view; the hero walks back after, so that the
    next walk has room too."""
    before = page.frame()
    page.hold('ArrowRight', seconds, key_code=39)
    time.sleep(0.3)
    walked = differing(before, page.frame(), range(190)) > 2000
    page.hold('ArrowLeft', seconds, key_code=37)
    return walked


def pause_key(page):
    page.b.key('Pause', True, key_code=19)
    page.b.key('Pause', False, key_code=19)


def mean_of_stage(page):
    """The mean brightness of the stage as shown, measured on a screenshot in the page."""
    shot = base64.b64encode(stage_shot(page)).decode()
    return page.b.evaluate(f'''(async () => {{
        const image = new Image();
        image.src = 'data:image/jpeg;base64,{shot}';
        await image.decode();
        const c = new OffscreenCanvas(image.width, image.height), g = c.getContext('2d');
        g.drawImage(image, 0, 0);
        const d = g.getImageData(0, 0, image.width, image.height).data;
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
        return sum / (d.length / 4) / 3;
    }})()''', await_promise=True)


def test_pause(page, _):
    page.open()
    page.b.call('Page.bringToFront')
    time.sleep(1.0)
    lit = mean_of_stage(page)
    pause_key(page)
    page.b.wait_for('gamePage.paused', 5, 'the pause')
    check(page.b.evaluate('!document.getElementById("paused").hidden && '
                          'document.getElementById("paused").textContent === "PAUSED" && '
                          'document.title.endsWith("PAUSED")'),
          'the Pause key shows "PAUSED" over the picture and in the title')
    time.sleep(0.3)
    dark = mean_of_stage(page)
    check(dark < lit * 0.6, f'the picture is darkened ({lit:.0f} -> {dark:.0f})')
    frames = page.b.evaluate('gamePage.state.frames')
    still = page.frame()
    page.hold('ArrowRight', 1.0, key_code=39)
    time.sleep(0.3)
    check(differing(still, page.frame(), range(240)) == 0 and
          page.b.evaluate('gamePage.state.frames') == frames,
          'paused, the picture stands still and a held key does nothing')
    # Right held across the end of the pause: the game hears it when the pause ends.
    page.b.key('ArrowRight', True, key_code=39)
    pause_key(page)
    page.b.wait_for('!gamePage.paused', 5, 'the end of the pause')
    time.sleep(1.0)
    page.b.key('ArrowRight', False, key_code=39)
    time.sleep(0.3)
    check(differing(still, page.frame(), range(190)) > 2000,
          'a second Pause goes on, and a key held meanwhile walks')
    check(mean_of_stage(page) > lit * 0.8, 'the picture is bright again')
    # The tab hidden pauses; shown again, the game goes on.
    page.b.call('Emulation.setFocusEmulationEnabled', enabled=False)
    page.b.evaluate('''Object.defineProperty(document, 'hidden', {configurable: true,
                         get: () => true});
                       document.dispatchEvent(new Event('visibilitychange'))''')
    check(page.b.evaluate('gamePage.paused'), 'the tab hidden pauses the game')
    page.b.evaluate('''Object.defineProperty(document, 'hidden', {configurable: true,
                         get: () => false});
                       document.dispatchEvent(new Event('visibilitychange'))''')
    check(not page.b.evaluate('gamePage.paused'), 'the tab shown again goes on')
    check(hold_walks(page), 'and the game walks again')
    check(not page.page_errors(), 'no error on the page')


# ---- The keyboard after the page's buttons ----
def click_element(page, selector):
    """A person's click on the middle of an element of the page."""
    r = page.b.evaluate(f'''(() => {{
        const r = document.querySelector({selector!r}).getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    }})()''')
    page.b.mouse('mouseMoved', *r)
    page.b.mouse('mousePressed', *r, 'left', 1)
    page.b.mouse('mouseReleased', *r, 'left', 0)
    time.sleep(0.2)


def ring_shown(page):
    return page.b.evaluate('''document.activeElement === document.getElementById('stage') &&
        getComputedStyle(document.getElementById('stage'), '::after').borderTopWidth === '3px' ''')


def tab(page, back=False):
    for kind in ('rawKeyDown', 'keyUp'):
        page.b.call('Input.dispatchKeyEvent', type=kind, code='Tab', key='Tab',
                    windowsVirtualKeyCode=9, modifiers=8 if back else 0)
    time.sleep(0.1)


def test_focus(page, work):
    page.open()
    page.b.call('Page.bringToFront')
    page.b.call('Browser.setDownloadBehavior', behavior='allow', downloadPath=work)
    page.b.call('Page.setInterceptFileChooserDialog', enabled=True)
    deadline = time.time() + 5
    while not ring_shown(page) and time.time() < deadline:
        time.sleep(0.05)
    check(ring_shown(page), 'the picture has the keys and shows its focus ring')
    for button in ('#fullscreen', '#download', '#upload', '#status', '#status'):
        click_element(page, button)
        check(hold_walks(page), f'after a click on {button}, holding Right walks')
        if button == '#fullscreen':  # the picture fills the screen: Alt+Enter leaves
            for kind in ('rawKeyDown', 'keyUp'):
                page.b.call('Input.dispatchKeyEvent', type=kind, code='Enter', key='Enter',
                            windowsVirtualKeyCode=13, modifiers=1)
            page.b.wait_for('document.fullscreenElement === null', 5, 'the window again')
    # Tab takes the keys to the page's buttons and back; Enter works a button and the
    # keys come back to the picture.
    tab(page)
    check(not page.b.evaluate('document.activeElement === document.getElementById("stage")'),
          'Tab takes the keyboard from the picture')
    check(not ring_shown(page), 'and the focus ring goes')
    tab(page, back=True)
    check(ring_shown(page), 'Shift+Tab brings it back, with the ring')
    for _ in range(12):
        tab(page, back=True)
        if page.b.evaluate('document.activeElement.id') == 'download':
            break
    check(page.b.evaluate('document.activeElement.id') == 'download',
          'Shift+Tab walks back to the Download button')
    page.b.call('Input.dispatchKeyEvent', type='keyDown', code='Enter', key='Enter',
                windowsVirtualKeyCode=13, text='\r')
    page.b.call('Input.dispatchKeyEvent', type='keyUp', code='Enter', key='Enter',
                windowsVirtualKeyCode=13)
    page.b.wait_for('document.activeElement === document.getElementById("stage")', 5,
                    'the keys back on the picture')
    check(hold_walks(page), 'Enter on Download downloads and hands the keys back')
    check(os.path.exists(os.path.join(work, 'game.lvl')), 'the download came')
    # Shipped levels starts the page again with the message and its buttons.
    page.mark()
    click_element(page, '#shipped')
    page.starting_again()
    time.sleep(0.5)
    for button in ('#undo', '#dismiss'):
        page.b.wait_for(f'document.querySelector("{button}").offsetParent !== null', 10,
                        f'the {button} button')
        page.mark()
        click_element(page, button)
        if button == '#undo':
            page.starting_again()
            time.sleep(0.5)
        check(hold_walks(page), f'after {button}, holding Right walks')
    check(not page.page_errors(), 'no error on the page')


# ---- Levels replaced only with a way back ----
def check_quietly(condition, what):
    if not condition:
        raise AssertionError(what)



def record(objects=0, kind=0, bounds=(-200, -200, 200, 200)):
    """A level record as the editor writes one: its objects of one kind in a row."""
    r = bytearray(RECORD)
    struct.pack_into('<H', r, 1, objects)
    for i in range(min(objects, 251)):
        struct.pack_into('<BBhhBH', r, 3 + 9 * i, 0, 0, 20 * i, 0, kind, 0)
    struct.pack_into('<hhhhBhhhh', r, 2262, 160, 0, 50, 0, 8, *bounds)
    return bytes(r)


def upload_bytes(page, work, data, name='levels.lvl'):
    """Loads a file: None when the page started again with it, else the refusal."""
    path = os.path.join(work, name)
    with open(path, 'wb') as f:
        f.write(data)
    page.b.evaluate('document.getElementById("message").textContent = ""')
    page.mark()
    page.upload(path)
    page.b.wait_for('window.pageTestMark === undefined || '
                    'document.getElementById("message").textContent !== ""', 20,
                    'the file refused or loaded')
    if page.b.evaluate('window.pageTestMark === undefined'):
        page.starting_again()
        return None
    return page.message()


def notice(page):
    return page.b.evaluate('document.getElementById("notice").hidden ? null : '
                           'document.getElementById("notice-text").textContent')


def menu_waits(page):
    return page.b.evaluate('document.getElementById("menu").classList.contains("waiting")')


def undo(page):
    page.mark()
    page.b.evaluate('document.getElementById("undo").click()')
    page.starting_again()


def test_undo(page, work):
    page.open()
    shipped = page.download(work)
    count = len(shipped) // RECORD
    # What a closing tab left waiting, damaged in every way it can be: the page starts on
    # the stored levels and throws it away.
    for left in ('{', '{"length": 2279, "stamp": "x", "records": [[0, "!!"]]}',
                 '{"length": 2279, "stamp": "x", "records": [[5, ""]]}',
                 '{"length": -1}', '[1]', 'null'):
        page.b.evaluate(f'localStorage.setItem("brumlet: game.lvl records waiting for storage", '
                        f'{left!r})')
        page.reload()
        check_quietly(page.download(work) == shipped and page.b.evaluate(
            'localStorage.getItem("brumlet: game.lvl records waiting for storage") === null'),
            f'a damaged copy left at closing ({left}) is thrown away')
    check(True, 'damaged copies left at closing are thrown away, the levels kept')
    # Files no level can be read from, or that the game cannot reach, are refused with
    # the reason; nothing is replaced.
    refused = [
        (record(251), 'level record 0 claims 251 objects'),
        (record(3) + record(0) + struct.pack('<BH', 0, 300) + bytes(RECORD - 3),
         'level record 2 claims 300 objects'),
        (record(1, kind=22) + record(2, kind=200), 'not one of its records reads as a level'),
        (record(0, bounds=(10, 0, -10, 0)), 'not one of its records reads as a level'),
        (shipped[:RECORD] * 257, 'holds 257 level records'),
    ]
    for data, reason in refused:
        said = upload_bytes(page, work, data)
        check(said is not None and reason in said and 'Nothing was replaced' in said,
              f'refused: {reason}')
    check(page.download(work) == shipped, 'and the levels are as they were')
    said = upload_bytes(page, work, random.Random(22).randbytes(3 * RECORD))
    if said is None:  # it read as levels: Undo brings the old file back
        undo(page)
    check(page.download(work) == shipped, 'a random whole-record file replaces nothing for good')

    # A file that reads as levels: loaded, with a message that stays, and Undo.
    mine = b''.join(shipped[i * RECORD:(i + 1) * RECORD] for i in reversed(range(count)))
    check(upload_bytes(page, work, mine, 'mine.lvl') is None, 'a file of levels is loaded')
    check(page.download(work) == mine, 'and plays')
    time.sleep(3)
    text = notice(page)
    check(text and f'Loaded mine.lvl ({count} levels)' in text,
          f'the message says what replaced what: "{text}"')
    page.reload()
    check(notice(page) == text, 'it stays, after a reload too')
    check(menu_waits(page), 'and the menu button, where the panel folds away, says it waits')
    undo(page)
    check(page.download(work) == shipped, 'Undo puts the previous file back byte for byte')
    undo(page)
    check(page.download(work) == mine, 'and Undo again brings the loaded one back')
    page.mark()
    page.b.evaluate('document.getElementById("shipped").click()')
    page.starting_again()
    check(page.download(work) == shipped, 'Shipped levels puts the shipped levels in place')
    check('shipped levels' in notice(page), 'with the message')
    undo(page)
    check(page.download(work) == mine, 'and Undo brings the replaced levels back whole')
    page.b.evaluate('document.getElementById("dismiss").click()')
    page.reload()
    check(notice(page) is None, 'Dismiss takes the message away for good')
    check(not menu_waits(page), 'and the menu button no longer says a message waits')
    check(not page.page_errors(), 'no error on the page')


# ---- Tabs ----
class Tab(Browser):
    """One more tab of the same browser."""

    def __init__(self, browser):  # pylint: disable=super-init-not-called (no new browser)
        self.endpoint = browser.endpoint
        self.owner = browser
        self.target = browser.call('Target.createTarget', url='about:blank')['targetId']
        with urllib.request.urlopen(f'{self.endpoint}/json/list') as r:
            self.connect(next(t for t in json.load(r) if t['id'] == self.target))

    def close(self):
        """Closes the tab as a person does: the page hears it go."""
        try:
            self.ws.close()
        except Exception:
            pass
        self.owner.call('Target.closeTarget', targetId=self.target)
        time.sleep(0.5)


def objects_in_level0(page, work):
    return struct.unpack_from('<H', page.download(work), 1)[0]


def objects_saved(page, work):
    """The objects of level 0 in the levels a fresh start of the game tab finds."""
    page.reload()
    return objects_in_level0(page, work)


def editor_tab(page):
    tab = Page(Tab(page.b), page.site)
    tab.b.navigate(page.site.url + '?args=-e')
    return tab


def waits(tab):
    tab.b.wait_for('typeof gamePage !== "undefined" && document.getElementById("cover")'
                   '.getBoundingClientRect().height > 100 && document.getElementById('
                   '"cover-text").textContent.includes("open in another tab")', 20,
                   'the second editor to wait')
    return not tab.b.evaluate('gamePage.running')


def test_tabs(page, work):
    page.open()
    before = objects_in_level0(page, work)
    # A has the editor and places an object; B's editor waits. A closes: B goes on from
    # A's save, places its own and closes.
    a = editor_tab(page)
    a.wait_first_frame()
    a.click(60, 60)
    b = editor_tab(page)
    check(waits(b), 'a second editor tab waits while the first has the editor')
    check(b.b.evaluate('document.querySelectorAll("#cover-buttons button").length') == 2,
          'and offers to take over or to play instead')
    a.b.close()
    b.wait_first_frame()
    check(True, 'when the first closes, the second opens the editor')
    b.click(200, 100)
    b.b.close()
    check(objects_saved(page, work) == before + 2,
          'both objects are saved, the first tab closed first')
    # B takes over while A is open: A saves and gives the editor up.
    a = editor_tab(page)
    a.wait_first_frame()
    a.click(100, 140)
    b = editor_tab(page)
    waits(b)
    b.b.evaluate('document.querySelector("#cover-buttons button").click()')
    b.wait_first_frame()
    check(a.b.evaluate('gamePage.exitCode') == 0 and 'went to another tab' in a.message(),
          'Take over: the first tab saves, ends and says so')
    b.click(160, 40)
    b.b.close()
    a.b.close()
    check(objects_saved(page, work) == before + 4,
          'no object is lost, the second tab closed first')
    # The game beside an editor is fine; its Load waits for the editor to close.
    a = editor_tab(page)
    a.wait_first_frame()
    said = upload_bytes(page, work, page.download(work))
    check(said is not None and 'editor is open in another tab' in said,
          "a game tab does not replace the levels under another tab's editor")
    # Levels stored behind the editor's back (as by a browser without locks): its next save
    # keeps them as the previous levels and says so.
    theirs = page.download(work)[:RECORD]
    page.b.evaluate(f'''new Promise((done) => {{
        const r = indexedDB.open('brumlet');
        r.onsuccess = () => {{
          const bytes = Uint8Array.from(atob('{base64.b64encode(theirs).decode()}'),
                                        (c) => c.charCodeAt(0));
          const tx = r.result.transaction('files', 'readwrite');
          tx.objectStore('files').put({{bytes, stamp: 'another tab'}}, 'game.lvl');
          tx.oncomplete = () => {{ r.result.close(); done(); }};
        }};
    }})''', await_promise=True)
    a.click(120, 60)
    a.hold('Escape', 1.0, key_code=27)
    a.exit_code()
    a.b.wait_for('document.getElementById("notice-text").textContent.includes("Another tab")',
                 5, 'the message')
    check(True, 'a save over levels another tab stored says so')
    a.mark()
    a.b.evaluate('document.getElementById("undo").click()')
    a.starting_again()
    a.b.close()
    page.reload()
    check(page.download(work) == theirs, 'and Undo puts those levels back')
    check(not page.page_errors(), 'no error on the page')


# ---- The largest file the page accepts ----
def test_largest(page, work):
    # Levels an earlier page kept in its file system's own database come along.
    page.b.navigate(page.site.url + 'files.json')
    page.b.wait_for('document.readyState === "complete"', 10)
    page.b.evaluate('''new Promise((done) => {
        const r = indexedDB.open('/store', 21);
        r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA');
        r.onsuccess = () => {
          const contents = new Uint8Array(2279 * 2);
          contents.set([0, 1, 0], 2279);  // level 1 holds one object
          const tx = r.result.transaction('FILE_DATA', 'readwrite');
          tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33206, contents},
                                          '/store/game.lvl');
          tx.oncomplete = () => { r.result.close(); done(); };
        };
    })''', await_promise=True)
    page.open()
    earlier = page.download(work)
    check(len(earlier) == 2 * RECORD and earlier[RECORD + 1] == 1,
          "the levels an earlier page kept are this page's levels")
    page.mark()
    page.b.evaluate('document.getElementById("shipped").click()')
    page.starting_again()
    shipped = page.download(work)
    count = len(shipped) // RECORD
    largest = b''.join(shipped[(i % count) * RECORD:(i % count + 1) * RECORD]
                       for i in range(256))
    check(upload_bytes(page, work, largest, 'largest.lvl') is None,
          'a file of 256 level records is accepted')
    objects = struct.unpack_from('<H', largest, 1)[0]
    # Closed once as it is, and once with the database's writes failing at the closing (as
    # when the browser ends the page before its write is through): the changed record kept
    # beside it is put in place at the next start.
    for cut_short in (False, True):
        a = editor_tab(page)
        a.wait_first_frame()
        a.click(60, 60 + 40 * cut_short)
        if cut_short:
            a.b.evaluate('IDBObjectStore.prototype.put = () => { throw new Error("gone"); }')
        a.b.close()
        page.reload()
        saved = page.download(work)
        objects += 1
        check(len(saved) == len(largest) and saved[RECORD:] == largest[RECORD:] and
              struct.unpack_from('<H', saved, 1)[0] == objects,
              'an edit in it survives the tab closing' +
              (', its write cut short,' if cut_short else '') + ' and the rest is as it was')
    check(not page.page_errors(), 'no error on the page')


# ---- Loading ----
def cover_says(page, text):
    """Waits for the picture's box to say text (in a new document, once it has the box)."""
    page.b.wait_for(f'document.getElementById("cover-text") !== null && '
                    f'document.getElementById("cover").getBoundingClientRect().height > 100 && '
                    f'document.getElementById("cover-text").textContent.includes({text!r})', 20,
                    f'the picture\'s box to say "{text}"')


def test_loading(page, _):
    site = page.site.url
    folder = page.site_dir
    # Every file of the site has its compressed copies, and the server sends them.
    bare = [os.path.join(top, name) for top, _, names in os.walk(folder) for name in names
            if not name.endswith(('.gz', '.br', '.png')) and name not in ('files.json', 'sw.js')]
    check(bare and all(os.path.exists(p + '.gz') and os.path.exists(p + '.br') for p in bare),
          f'each of the {len(bare)} files of the site has a .gz and a .br copy beside it')
    with open(os.path.join(folder, 'data', 'beer.ibg'), 'rb') as f:
        beer = f.read()
    for encoding in ('gzip', 'br', 'identity'):
        request = urllib.request.Request(site + 'data/beer.ibg',
                                         headers={'Accept-Encoding': encoding})
        with urllib.request.urlopen(request) as r:
            body, sent = r.read(), r.headers.get('Content-Encoding')
            right = (r.headers.get('Vary') == 'Accept-Encoding' and
                     r.headers.get('Content-Type') == 'application/octet-stream' and
                     int(r.headers.get('Content-Length')) == len(body))
        if encoding == 'identity':
            check(right and sent is None and body == beer, 'a client that accepts none gets the file')
        else:
            check(right and sent == encoding and len(body) < len(beer) // 10 and
                  (encoding != 'gzip' or gzip.decompress(body) == beer),
                  f'the {encoding} copy is sent with its headers')
    # On a slow line the bar shows what is loading and advances.
    page.b.call('Network.enable')
    page.b.call('Network.setCacheDisabled', cacheDisabled=True)
    page.b.call('Network.emulateNetworkConditions', offline=False, latency=40,
                downloadThroughput=200000, uploadThroughput=100000)
    page.b.navigate(site)
    seen = []
    deadline = time.time() + 60
    while time.time() < deadline:
        state = page.b.evaluate('''(() => {
            if (typeof gamePage === 'undefined') return null;
            const p = document.getElementById('progress');
            const shown = !p.hidden && p.getBoundingClientRect().width > 100;
            return [gamePage.state.firstFrameMs !== null, shown ? p.value : null, p.max,
                    document.getElementById('cover-text').textContent];
        })()''')
        if state and state[0]:
            break
        if state and state[1] is not None and (not seen or seen[-1][0] != state[1]):
            seen.append((state[1], state[2], state[3]))
        time.sleep(0.1)
    print(f'   the bar: {[(v, m) for v, m, _ in seen]}')
    check(len(seen) >= 3 and all(b[0] >= a[0] for a, b in zip(seen, seen[1:])),
          'the progress bar shows and advances while the files arrive')
    check(any('Loading' in t and 'game.wasm' in t and 'KB' in t for _, _, t in seen),
          'it says what is loading and how much')
    page.wait_first_frame()
    check(True, 'then the game starts')
    # A file that cannot be fetched: a clear message and a button that tries again.
    page.b.call('Network.emulateNetworkConditions', offline=False, latency=0,
                downloadThroughput=-1, uploadThroughput=-1)
    page.b.call('Network.setBlockedURLs', urls=['*/game.wasm'])
    page.b.navigate(site)
    cover_says(page, 'could not be loaded')
    check(page.b.evaluate('document.querySelector("#cover-buttons button").textContent')
          == 'Try again', 'a failed fetch says so, with a button to try again')
    page.b.call('Network.setBlockedURLs', urls=[])
    page.b.evaluate('document.querySelector("#cover-buttons button").click()')
    page.wait_first_frame()
    check(True, 'Try again loads the game')
    page.b.call('Network.setBlockedURLs', urls=['*/game.js'])
    page.b.navigate(site)
    cover_says(page, 'game.js')
    check(True, "the program's script missing says so too")
    check(not page.page_errors(), 'no error on the page')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if find_browser() is None:
        print('skipped: no chromium')
        sys.exit(77)
    site_dir, case = sys.argv[1], sys.argv[2]
    tests = {'pause': test_pause, 'focus': test_focus, 'undo': test_undo, 'tabs': test_tabs,
             'largest': test_largest, 'loading': test_loading}
    site = Site(site_dir)
    browser = Browser()
    work = tempfile.mkdtemp(prefix=f'page-{case}-')
    try:
        page = Page(browser, site)
        page.site_dir = site_dir
        tests[case](page, work)
    finally:
        browser.close()
        site.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
