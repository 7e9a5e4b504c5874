#!/usr/bin/env python3
"""The page keeps the levels and the keyboard safe, in a real browser: the pause, the
keyboard after the page's buttons, the levels replaced only with a way back, one editor
across tabs, the copy kept at closing, and the loading shown while the files arrive.

Usage: levels_test.py SITE_DIR pause|focus|undo|tabs|largest|loading
Exit code 77 (skipped) where the browser or the DevTools client is missing.
"""
import base64
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import Page, check, differing  # noqa: E402  (re-runs under the system python)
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


def hold_walks(page, seconds=1.0):
    """Holding Right in the game moves the view."""
    before = page.frame()
    page.hold('ArrowRight', seconds, key_code=39)
    time.sleep(0.3)
    return differing(before, page.frame(), range(190)) > 2000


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


def test_pause(page):
    page.open()
    page.b.call('Page.bringToFront')
    time.sleep(1.0)
    lit = mean_of_stage(page)
    pause_key(page)
    page.b.wait_for('gamePage.paused', 5, 'the pause')
    check(page.b.evaluate('!document.getElementById("paused").hidden && '
                          'document.getElementById("paused").textContent === "PAUSED"'),
          'the Pause key shows "PAUSED" over the picture')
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


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if find_browser() is None:
        print('skipped: no chromium')
        sys.exit(77)
    site_dir, case = sys.argv[1], sys.argv[2]
    tests = {'pause': test_pause}
    site = Site(site_dir)
    browser = Browser()
    try:
        tests[case](Page(browser, site))
    finally:
        browser.close()
        site.close()


if __name__ == '__main__':
    main()
