"""A headless Chromium driven through its DevTools protocol, and the site served beside it:
what the page tests and the page benchmark share.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, '..', '..', 'web', 'serve.py')


def find_browser():
    for name in ('chromium', 'chromium-browser'):
        path = shutil.which(name)
        if path:
            return path
    return None


class Site:
    """The static server on a free loopback port."""

    def __init__(self, folder):
        self.process = subprocess.Popen([sys.executable, SERVER, folder, '0'],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.url = line.split(' at ')[-1].strip()
        if not self.url.startswith('http'):
            raise RuntimeError(f'the server did not start: {line!r}')

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class Browser:
    """One headless browser with a fresh profile and one page, spoken to over DevTools."""

    def __init__(self, profile=None):
        self.profile = profile or tempfile.mkdtemp(prefix='page-profile-')
        args = [find_browser(), '--headless', '--disable-gpu', '--disable-quic',
                '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync',
                '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
                '--disable-backgrounding-occluded-windows', '--window-size=1280,800',
                f'--user-data-dir={self.profile}', '--remote-debugging-port=0', 'about:blank']
        if os.geteuid() == 0:
            args.insert(1, '--no-sandbox')  # the sandbox refuses to run as root
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        port = self._port()
        self.endpoint = f'http://127.0.0.1:{port}'
        self.connect(self._page_target())

    def connect(self, target):
        """Speaks to the page of a DevTools target from now on."""
        self.ws = websocket.create_connection(target['webSocketDebuggerUrl'], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.call('Page.enable')
        self.call('Runtime.enable')

    def _port(self):
        marker = os.path.join(self.profile, 'DevToolsActivePort')
        for _ in range(300):
            if os.path.exists(marker):
                with open(marker) as f:
                    lines = f.read().split()
                if lines:
                    return int(lines[0])
            if self.process.poll() is not None:
                raise RuntimeError('the browser ended at start')
            time.sleep(0.05)
        raise RuntimeError('the browser did not open its DevTools port')

    def _page_target(self):
        for _ in range(100):
            with urllib.request.urlopen(f'{self.endpoint}/json/list') as r:
                pages = [t for t in json.load(r) if t.get('type') == 'page']
            if pages:
                return pages[0]
            time.sleep(0.05)
        raise RuntimeError('the browser shows no page')

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({'id': mine, 'method': method, 'params': params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get('id') == mine:
                if 'error' in message:
                    raise RuntimeError(f'{method}: {message["error"]}')
                return message.get('result', {})
            if 'method' in message:
                self.events.append(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, timeout=20.0, what=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f'timed out waiting for {what or expression}')

    def navigate(self, url):
        self.events.clear()
        self.call('Page.navigate', url=url)

    def reload(self):
        self.events.clear()
        self.call('Page.reload')

    def key(self, code, down, key=None, key_code=0):
        self.call('Input.dispatchKeyEvent', type='rawKeyDown' if down else 'keyUp', code=code,
                  key=key or code, windowsVirtualKeyCode=key_code)

    def mouse(self, kind, x, y, button='none', buttons=0):
        self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button=button,
                  buttons=buttons, clickCount=1 if kind != 'mouseMoved' else 0)

    def screenshot(self, path):
        data = self.call('Page.captureScreenshot', format='png')['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
        shutil.rmtree(self.profile, ignore_errors=True)
