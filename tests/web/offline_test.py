#!/usr/bin/env python3
"""The game's web page as an installed app: its manifest as Chromium reads it, a start with
the server stopped, and a new build taken whole, with the levels in the browser's storage
untouched. Each case serves a copy of the site, which it can stop or rebuild.

Usage: offline_test.py SITE_DIR manifest|start|update
Exit code 77 (skipped) where the browser or the DevTools client is missing.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import Page, check, differing, run  # noqa: E402  (re-runs under the system python)
from browser import Site  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
WORKER_SCRIPT = os.path.join(TOP, 'web', 'service_worker.cmake')
WORKER_TEMPLATE = os.path.join(TOP, 'web', 'service_worker.js')
COMPRESS_SCRIPT = os.path.join(TOP, 'web', 'compress.py')


def kept_site(site_dir):
    folder = tempfile.mkdtemp(prefix='page-site-')
    shutil.copytree(site_dir, folder, dirs_exist_ok=True)
    return folder


def rebuild(folder):
    """What the build does last: the compressed copies, and the service worker written for
    the site as it now is."""
    subprocess.run([sys.executable, COMPRESS_SCRIPT, folder], check=True)
    subprocess.run(['cmake', f'-DSITE_DIR={folder}', f'-DTEMPLATE={WORKER_TEMPLATE}', '-P',
                    WORKER_SCRIPT], check=True)


def mark_build(folder, mark, page=True, script=True):
    """Marks the site's page (its title) and its script (a global) with a build's mark."""
    if page:
        path = os.path.join(folder, 'index.html')
        with open(path) as f:
            text = f.read()
        head, _, rest = text.partition('<title>')
        _, _, tail = rest.partition('</title>')
        with open(path, 'w') as f:
            f.write(f'{head}<title>Brumlet {mark}</title>{tail}')
    if script:
        with open(os.path.join(folder, 'page.js'), 'a') as f:
            f.write(f'\nwindow.buildMark = {mark!r};\n')


def marks(page):
    return page.b.evaluate('[document.title, window.buildMark || null]')


def wait_controlled(page):
    page.b.wait_for('navigator.serviceWorker.controller !== null', 20,
                    'the service worker to keep the page')


def site_caches(page):
    return page.b.evaluate('caches.keys()', await_promise=True)


def try_update(page):
    """Asks the browser to look for a new build now; how its install ended ('none' when
    there was nothing new to install)."""
    return page.b.evaluate('''navigator.serviceWorker.getRegistration()
        .then((r) => r.update().then(() => r))
        .then((r) => {
          const w = r.installing;
          if (!w) return 'none';
          return new Promise((done) => {
            const seen = () => { if (w.state !== 'installing') done(w.state); };
            w.addEventListener('statechange', seen);
            seen();
          });
        })''', await_promise=True)


def png_size(data):
    check(data[:8] == b'\x89PNG\r\n\x1a\n', 'an icon is a PNG file')
    return struct.unpack('>II', data[16:24])


def test_manifest(page, site):
    page.open()
    wait_controlled(page)
    result = page.b.call('Page.getAppManifest')
    check(result.get('errors') == [], f'Chromium reads the manifest with no errors '
          f'({result.get("errors")})')
    check(result.get('url', '').endswith('/manifest.webmanifest'), 'the page links its manifest')
    manifest = json.loads(result['data'])
    check(manifest['name'] == 'Brumlet' and manifest['short_name'] == 'Brumlet',
          'it names the game')
    check(manifest['display'] in ('fullscreen', 'standalone') and
          manifest['orientation'].startswith('landscape'), 'it opens on its own, lying')
    sizes = {}
    for icon in manifest['icons']:
        with urllib.request.urlopen(site.url + icon['src']) as r:
            w, h = png_size(r.read())
        check(icon['sizes'] == f'{w}x{h}', f'{icon["src"]} is {icon["sizes"]}')
        sizes.setdefault(icon.get('purpose', 'any'), set()).add(w)
    check({192, 512} <= sizes.get('any', set()) and sizes.get('maskable'),
          'icons at 192 and 512 pixels, and a maskable one')
    errors = page.b.call('Page.getInstallabilityErrors').get('installabilityErrors')
    check(errors == [], f'Chromium finds the page installable ({errors})')
    check(not page.page_errors(), 'no error on the page')


def test_start(page, site):
    page.open()
    wait_controlled(page)
    site.close()  # no server from here on
    page.reload()
    check(True, 'with the server stopped, a reload shows the game\'s first frame')
    first = page.frame()
    page.b.call('Page.bringToFront')
    page.hold('ArrowRight', 1.5, key_code=39)
    time.sleep(0.3)
    check(differing(first, page.frame(), range(190)) > 2000, 'and the game plays')
    page.open('-e')
    check(True, 'the editor starts with no server too')
    check(not page.page_errors(), 'no error on the page')


def test_update(page, site):
    folder = site.folder
    work = tempfile.mkdtemp(prefix='page-update-')
    try:
        mark_build(folder, 'build 1')
        rebuild(folder)
        page.open('-e')
        wait_controlled(page)
        check(marks(page) == ['Brumlet build 1', 'build 1'], 'the first build runs')
        # A level saved in the first build.
        before = page.frame()
        page.click(60, 60)
        time.sleep(0.3)
        placed = page.frame()
        area = (range(80, 135), range(58, 90))
        check(differing(before, placed, *area) > 20, 'a click places an object')
        page.hold('Escape', 1.0, key_code=27)
        check(page.exit_code() == 0, 'the editor saves and ends')
        saved = page.download(work)

        # A new build: the page and its script changed. The next visit takes it over, whole.
        mark_build(folder, 'build 2')
        rebuild(folder)
        page.mark()
        page.b.reload()
        page.b.wait_for('document.title === "Brumlet build 2"', 30, 'the new build')
        page.wait_first_frame()
        time.sleep(0.5)
        check(marks(page) == ['Brumlet build 2', 'build 2'],
              'after a rebuild the page shows the new build, page and script')
        version = page.b.evaluate('fetch("sw.js").then(r => r.text())', await_promise=True)
        kept = site_caches(page)
        check(len(kept) == 1 and kept[0].split('-')[-1] in version,
              f'the browser keeps the new build\'s files alone ({kept})')
        check(differing(placed, page.frame(), *area) == 0,
              'the level saved before the update is still there')
        check(page.download(work) == saved, 'the levels in the browser\'s storage are untouched')

        # A rebuild caught half copied: its worker lists a script the site does not hold yet
        # (the old script, without its compressed copies).
        mark_build(folder, 'build 3')
        rebuild(folder)
        script = os.path.join(folder, 'page.js')
        with open(script) as f:
            whole = f.read()
        with open(script, 'w') as f:
            f.write(whole.replace("'build 3'", "'build 2'"))
        for copy in ('.gz', '.br'):
            if os.path.exists(script + copy):
                os.remove(script + copy)
        page.reload()
        check(try_update(page) in ('redundant', 'none'), 'its worker is refused')
        check(marks(page) == ['Brumlet build 2', 'build 2'] and site_caches(page) == kept,
              'a half-copied build is not taken: the page stays whole on the last one')
        with open(script, 'w') as f:
            f.write(whole)
        subprocess.run([sys.executable, COMPRESS_SCRIPT, folder], check=True)
        page.mark()
        page.b.reload()
        page.b.wait_for('window.buildMark === "build 3"', 30, 'the finished build')
        check(marks(page) == ['Brumlet build 3', 'build 3'], 'once copied whole, it is taken')
        check(not page.page_errors(), 'no error on the page')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    def with_copy(test):
        def case(browser, site, _):
            # The case's own server on its own copy of the site, which it may stop or change.
            site.close()
            folder = kept_site(sys.argv[1])
            own = Site(folder)
            own.folder = folder
            try:
                test(Page(browser, own), own)
            finally:
                if own.process.poll() is None:
                    own.close()
                shutil.rmtree(folder, ignore_errors=True)
        return case

    run({'manifest': with_copy(test_manifest), 'start': with_copy(test_start),
         'update': with_copy(test_update)}, __doc__)


if __name__ == '__main__':
    main()
