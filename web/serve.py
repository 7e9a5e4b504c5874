#!/usr/bin/env python3
"""Serves a folder (the site, build-web/site/) on 127.0.0.1:PORT as a small static web
server: the files with the right type for the program's .wasm, sent compressed where the
folder holds a copy (.br, .gz beside the file) in an encoding the browser accepts.

Usage: serve.py FOLDER [PORT]   (PORT 0 picks a free one; the address is printed)
"""
import email.utils
import functools
import http.server
import os
import sys

# The encodings of the compressed copies, best first.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The encodings an Accept-Encoding header allows (a q of 0 refuses one)."""
    allowed = set()
    for item in (header or '').split(','):
        name, _, params = item.strip().partition(';')
        q = params.strip()
        if q.startswith('q=') and float(q[2:] or 0) == 0:
            continue
        allowed.add(name.strip().lower())
    return allowed


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.lvl': 'application/octet-stream',
        '.kvt': 'application/octet-stream',
        '.ibg': 'application/octet-stream',
        '.webmanifest': 'application/manifest+json',
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isfile(path):
            allowed = accepted(self.headers.get('Accept-Encoding'))
            for encoding, suffix in ENCODINGS:
                if (encoding in allowed or '*' in allowed) and os.path.isfile(path + suffix):
                    return self.send_copy(path, encoding, suffix)
        return super().send_head()

    def send_copy(self, path, encoding, suffix):
        """The compressed copy of path, as the file itself in that encoding."""
        f = open(path + suffix, 'rb')
        stat = os.fstat(f.fileno())
        if self.unchanged_since(stat.st_mtime):
            f.close()
            self.send_response(304)  # the browser's copy is still this file
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', encoding)
        self.send_header('Content-Length', str(stat.st_size))
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.end_headers()
        return f

    def unchanged_since(self, mtime):
        """Whether the browser asks with a date the file has not changed since."""
        since = self.headers.get('If-Modified-Since')
        if not since or self.headers.get('If-None-Match'):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError):
            return False
        return when is not None and when.tzinfo is not None and int(mtime) <= when.timestamp()

    def end_headers(self):
        # The page is rebuilt in place: the browser asks again rather than keep old files.
        self.send_header('Cache-Control', 'no-cache')
        # What is sent depends on the encodings the browser accepts.
        self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of a file is no fault of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    handler = functools.partial(Handler, directory=folder)
    with Server(('127.0.0.1', port), handler) as server:
        print(f'Serving {folder} at http://127.0.0.1:{server.server_address[1]}/', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
