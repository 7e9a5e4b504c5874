#!/usr/bin/env python3
"""The game's web page on a phone's screen and on small windows: headless Chromium with
touch emulation (390x844 upright and 844x390 lying, three device pixels to the page's
pixel), driven through DevTools as a finger would drive it.

Usage: touch_test.py SITE_DIR layout|play|level|editor
Exit code 77 (skipped) where the browser or the DevTools client is missing.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import Page, check, differing, run  # noqa: E402  (re-runs under the system python)

UPRIGHT = (390, 844)
LYING = (844, 390)
CONTROLS = ('Left', 'Right', 'Jump', 'End')
# The level's number in the score bar: "LEVEL: 0" on the second line of the bar.
LEVEL_DIGIT = (range(210, 218), range(44, 57))


class Phone:
    """The page on a touch screen of the given size, and the fingers on it."""

    def __init__(self, browser, site, size, scale=3):
        self.b = browser
        self.page = Page(browser, site)
        self.size = size
        self.fingers = {}
        self.b.call('Emulation.setDeviceMetricsOverride', width=size[0], height=size[1],
                    deviceScaleFactor=scale, mobile=True)
        self.b.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)

    def rect(self, selector):
        return rect(self.b, selector)

    def control(self, name):
        return self.rect(f'[aria-label="{name}"]')

    def centre(self, name):
        r = self.control(name)
        return r[0] + r[2] / 2, r[1] + r[3] / 2

    def _points(self, ids):
        return [{'x': self.fingers[i][0], 'y': self.fingers[i][1], 'id': i} for i in ids]

    def down(self, finger, x, y):
        self.fingers[finger] = (x, y)
        self.b.call('Input.dispatchTouchEvent', type='touchStart',
                    touchPoints=self._points(self.fingers))

    def move(self, finger, x, y):
        self.fingers[finger] = (x, y)
        self.b.call('Input.dispatchTouchEvent', type='touchMove',
                    touchPoints=self._points(self.fingers))

    def up(self, finger):
        self.b.call('Input.dispatchTouchEvent', type='touchEnd',
                    touchPoints=self._points([finger]))
        del self.fingers[finger]

    def press(self, finger, name):
        self.down(finger, *self.centre(name))

    def held(self):
        return self.b.evaluate('[...document.querySelectorAll(".controls .held")]'
                               '.map(e => e.getAttribute("aria-label")).sort()')

    def unmoved(self):
        """The page neither scrolled nor zoomed."""
        return self.b.evaluate('scrollX === 0 && scrollY === 0 && visualViewport.scale === 1 &&'
                               'visualViewport.offsetLeft === 0 && visualViewport.offsetTop === 0')


def rect(b, selector):
    """The place of the first element matching selector, in the page's pixels."""
    return b.evaluate(f'''(() => {{
        const e = document.querySelector({selector!r});
        if (!e) return null;
        const r = e.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
    }})()''')


def accessible_buttons(b):
    """The names of the page's buttons as its accessibility tree gives them."""
    names = set()
    for node in b.call('Accessibility.getFullAXTree')['nodes']:
        if node.get('ignored') or node.get('role', {}).get('value') != 'button':
            continue
        names.add(node.get('name', {}).get('value'))
    return names


def overlap(a, b):
    return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and
            b[1] < a[1] + a[3])


def check_geometry(phone, what):
    b = phone.b
    w, h = phone.size
    picture = phone.rect('#screen')
    check(abs(picture[2] * 3 - picture[3] * 4) <= 3, f'{what}: the picture is 4:3')
    if w < h:
        check(picture[2] >= w - 16, f'{what}: the picture spans the screen\'s width '
              f'({picture[2]:.0f} of {w} pixels)')
    else:
        check(picture[3] >= 0.8 * h, f'{what}: the picture is at least 80% of the screen\'s '
              f'height ({picture[3]:.0f} of {h} pixels)')
        check(abs(picture[3] * 3 % 240) < 0.5 or abs(picture[3] * 3 % 240 - 240) < 0.5,
              f'{what}: lying, the picture is a whole multiple in device pixels')
    names = accessible_buttons(b)
    check(all(n in names for n in CONTROLS), f'{what}: the controls are buttons named '
          f'{", ".join(CONTROLS)}')
    for name in CONTROLS:
        r = phone.control(name)
        check(r[2] >= 48 and r[3] >= 48, f'{what}: {name} is at least 48x48 ({r[2]:.0f}x{r[3]:.0f})')
        check(r[0] >= 0 and r[1] >= 0 and r[0] + r[2] <= w and r[1] + r[3] <= h,
              f'{what}: {name} is on the screen')
        check(not overlap(r, picture), f'{what}: {name} leaves the picture uncovered')
    check(b.evaluate('document.documentElement.scrollHeight <= innerHeight && '
                     'document.documentElement.scrollWidth <= innerWidth'),
          f'{what}: the page fits the screen, nothing to scroll')


def test_layout(browser, site):
    for size in (UPRIGHT, LYING):
        phone = Phone(browser, site, size)
        phone.page.open()
        check_geometry(phone, f'{size[0]}x{size[1]}')
        phone.page.open('-e')
        check_geometry(phone, f'{size[0]}x{size[1]}, the editor')
    # Windows without touch: the panel makes way, so the picture is the largest whole
    # multiple that fits the window.
    for (w, h), least in (((1024, 768), 640), ((640, 360), 320), ((1280, 800), 960)):
        browser.call('Emulation.setTouchEmulationEnabled', enabled=False)
        browser.call('Emulation.setDeviceMetricsOverride', width=w, height=h,
                     deviceScaleFactor=1, mobile=False)
        page = Page(browser, site)
        page.open()
        r = rect(browser, '#screen')
        check(r[2] >= least and r[2] % 320 == 0 and r[2] * 3 == r[3] * 4,
              f'{w}x{h}: the picture is a whole multiple, {r[2]:.0f}x{r[3]:.0f}')
        check(browser.evaluate('getComputedStyle(document.querySelector(".controls")).display')
              == 'none', f'{w}x{h}: no touch controls')


def hero_area_changes(page, before, seconds):
    """Whether the sky above the hero at the start changed within seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if differing(before, page.frame(), range(20, 75), range(140, 195)) > 30:
            return True
        time.sleep(0.05)
    return False


def test_play(browser, site):
    for size in (UPRIGHT, LYING):
        what = f'{size[0]}x{size[1]}'
        phone = Phone(browser, site, size)
        page = phone.page
        page.open()
        # The hero comes down on his start and stands: the sky above him stays as it is.
        deadline = time.time() + 10
        still = page.frame()
        while hero_area_changes(page, still, 0.4) and time.time() < deadline:
            still = page.frame()
        check(not hero_area_changes(page, still, 0.4), f'{what}: untouched, the hero stands')
        phone.press(1, 'Jump')
        time.sleep(0.2)
        phone.up(1)
        check(hero_area_changes(page, still, 1.0), f'{what}: Jump jumps')
        time.sleep(1.0)
        first = page.frame()
        phone.press(1, 'Right')
        time.sleep(1.5)
        check(phone.held() == ['Right'], f'{what}: Right shows it is held')
        check(differing(first, page.frame(), range(190)) > 2000,
              f'{what}: a touch held on Right walks the hero, the view moves')
        # A second finger jumps while the first walks; the first slides to Left.
        phone.press(2, 'Jump')
        time.sleep(0.1)
        check(phone.held() == ['Jump', 'Right'], f'{what}: walk and jump at once')
        phone.up(2)
        phone.move(1, *phone.centre('Left'))
        time.sleep(0.1)
        check(phone.held() == ['Left'], f'{what}: a finger slid from Right to Left switches')
        phone.up(1)
        time.sleep(0.1)
        check(phone.held() == [], f'{what}: lifting every finger releases everything')
        # A sideways drag and a pinch across the picture, as at the edge of a phone's screen.
        href = browser.evaluate('location.href')
        pic = phone.rect('#screen')
        y = pic[1] + pic[3] / 2
        phone.down(3, pic[0] + 5, y)
        for step in range(1, 11):
            phone.move(3, pic[0] + 5 + step * (pic[2] - 10) / 10, y)
            time.sleep(0.02)
        phone.up(3)
        cx, cy = pic[0] + pic[2] / 2, y
        phone.down(4, cx - 10, cy)
        phone.down(5, cx + 10, cy)
        for step in range(1, 11):
            phone.move(4, cx - 10 - step * 10, cy)
            phone.move(5, cx + 10 + step * 10, cy)
            time.sleep(0.02)
        phone.up(4)
        phone.up(5)
        time.sleep(0.5)
        check(browser.evaluate('location.href') == href and page.b.evaluate('gamePage.running'),
              f'{what}: a sideways drag across the picture does not go back')
        check(phone.unmoved(), f'{what}: the page has not scrolled or zoomed')
        check(browser.evaluate('document.activeElement.id') == 'stage',
              f'{what}: the keys stay with the picture')
    # End, held, ends the game as Esc held does.
    phone.press(1, 'End')
    code = page.exit_code(10)
    phone.up(1)
    check(code == 0, 'End held ends the game with exit code 0')
    check('Thanx for playing this game.' in page.console(), 'with the closing report')
    check(not page.page_errors(), 'no error on the page')


def region(page, rows, columns):
    """The red and green of a region of the picture, read in the page (a whole frame would
    take the test longer than a tap)."""
    return page.b.evaluate(f'''(() => {{
        const p = gamePage.picture(), d = p.data, out = [];
        for (const y of {list(rows)})
          for (const x of {list(columns)})
            out.push(d[(y * p.width + x) * 4], d[(y * p.width + x) * 4 + 1]);
        return out.join(',');
    }})()''')


def test_level(browser, site):
    """Level 0 played by touch alone, upright, as a player would: Right held, Jump tapped
    every 0.8 s, and where the view stands still (the hero against a lamp), the finger slid
    back to Left for a run-up and on to Right again."""
    phone = Phone(browser, site, UPRIGHT)
    page = phone.page
    page.open()
    time.sleep(1.0)  # the score bar drawn, the hero down on his start

    def level():
        return region(page, *LEVEL_DIGIT)

    def view():  # the scenery either side of the hero, every fourth pixel
        return region(page, range(10, 150, 4), list(range(0, 100, 4)) + list(range(240, 320, 4)))

    deadline = time.time() + 10
    start = level()
    while len(set(start.split(','))) <= 1 and time.time() < deadline:
        time.sleep(0.1)
        start = level()
    check(len(set(start.split(','))) > 1, 'the score bar shows the level\'s number')
    phone.press(1, 'Right')
    began = time.time()
    reached = False
    last, still, backs = view(), 0, 0
    while time.time() < began + 60 and not reached:
        phone.press(2, 'Jump')
        time.sleep(0.2)
        phone.up(2)
        time.sleep(0.6)
        reached = level() != start
        now = view()
        still = still + 1 if now == last else 0
        last = now
        if still >= 2:
            phone.move(1, *phone.centre('Left'))
            time.sleep(0.6)
            phone.move(1, *phone.centre('Right'))
            time.sleep(0.35)
            still = 0
            backs += 1
    phone.up(1)
    if not reached:  # for a person to look at
        browser.screenshot(os.path.abspath('touch_level_unfinished.png'))
        print(f'the page as the play stopped: {os.path.abspath("touch_level_unfinished.png")}')
    check(reached, f'level 0 played by touch alone reaches level 1 ({time.time() - began:.1f} s, '
          f'{backs} run-ups)')
    check(phone.unmoved(), 'the page has not scrolled or zoomed')
    check(not page.page_errors(), 'no error on the page')


def test_editor(browser, site):
    """The editor by touch, upright: a tap is a left click, a touch held still the right
    button."""
    phone = Phone(browser, site, UPRIGHT)
    page = phone.page
    page.open('-e')
    time.sleep(1.0)  # the editor's screen drawn whole

    def tap(sx, sy):
        phone.down(1, *page.screen_point(sx, sy))
        time.sleep(0.1)
        phone.up(1)
        time.sleep(0.3)

    def hold(sx, sy, seconds=0.8):
        phone.down(1, *page.screen_point(sx, sy))
        time.sleep(seconds)
        phone.up(1)
        time.sleep(0.3)

    def aside():
        """A finger slid from the corner carries the arrow out of the way, and clicks not."""
        x, y = page.screen_point(300, 10)
        phone.down(1, x, y)
        for step in range(1, 6):
            phone.move(1, x - 6 * step, y + 2 * step)
            time.sleep(0.03)
        phone.up(1)
        time.sleep(0.3)

    aside()
    before = page.frame()
    # Objects are looked at below and right of the point that placed them.
    kept, erased = ((60, 60), (range(80, 135), range(58, 90))), \
        ((200, 60), (range(80, 135), range(198, 230)))
    tap(*kept[0])
    aside()
    one = page.frame()
    check(differing(before, one, *kept[1]) > 20, 'a tap places an object')
    check(differing(before, one, *erased[1]) == 0, 'where it was tapped, and nowhere else')
    tap(*erased[0])
    aside()
    two = page.frame()
    check(differing(one, two, *erased[1]) > 20, 'a second tap places a second object')
    # Held still, twice on the same object: selected by the right button, then erased.
    inside = (erased[0][0] + 14, erased[0][1] + 45)
    hold(*inside)
    hold(*inside)
    aside()
    three = page.frame()
    check(differing(before, three, *erased[1]) == 0,
          'a touch held on an object, twice, erases it')
    check(differing(one, three, *kept[1]) == 0, 'and leaves the other one')
    phone.press(1, 'End')
    time.sleep(1.2)
    phone.up(1)
    check(page.exit_code(10) == 0, 'End held saves and ends the editor')
    page.reload()
    time.sleep(0.3)
    aside()
    again = page.frame()
    check(differing(one, again, *kept[1]) == 0 and differing(before, again, *erased[1]) == 0,
          'after a reload the editor shows the level as it was saved')
    check(phone.unmoved(), 'the page has not scrolled or zoomed')
    check(not page.page_errors(), 'no error on the page')


def main():
    tests = {'layout': test_layout, 'play': test_play, 'level': test_level,
             'editor': test_editor}
    run({name: lambda browser, site, _, test=test: test(browser, site)
         for name, test in tests.items()}, __doc__)


if __name__ == '__main__':
    main()
