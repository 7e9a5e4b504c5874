#!/usr/bin/env python3
"""Serves a folder (the site, build-web/site/) on 127.0.0.1:PORT as a small static web
server: the files as they are, with the right type for the program's .wasm.

Usage: serve.py FOLDER [PORT]   (PORT 0 picks a free one; the address is printed)
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.lvl': 'application/octet-stream',
        '.kvt': 'application/octet-stream',
        '.ibg': 'application/octet-stream',
    }

    def end_headers(self):
        # The page is rebuilt in place: the browser asks again rather than keep old files.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'Serving {folder} at http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
