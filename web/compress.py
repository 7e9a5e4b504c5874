#!/usr/bin/env python3
"""Readies the site folder for any static web server: beside each file a gzip copy (.gz)
and, where the brotli program is installed, a brotli copy (.br), for servers that send a
file compressed when the browser accepts it; and files.json, each file's size as the page
counts the bytes that arrive while it loads.

Usage: compress.py SITE_DIR
"""
import gzip
import json
import os
import shutil
import subprocess
import sys

COPIES = ('.gz', '.br')
# Files the browser takes as they are: compressing them again gains nothing.
KEPT_AS_THEY_ARE = ('.png',)


def site_files(folder):
    for top, _, names in os.walk(folder):
        for name in sorted(names):
            # The service worker is written after this and lists this script's files.json:
            # it is neither counted nor copied (a stale copy would be served in its place).
            if not name.endswith(COPIES) and name not in ('files.json', 'sw.js'):
                yield os.path.join(top, name)


def fresh(copy, source):
    return os.path.exists(copy) and os.path.getmtime(copy) >= os.path.getmtime(source)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    brotli = shutil.which('brotli')
    sizes = {}
    for path in site_files(folder):
        sizes[os.path.relpath(path, folder).replace(os.sep, '/')] = os.path.getsize(path)
        if path.endswith(KEPT_AS_THEY_ARE):
            continue
        if not fresh(path + '.gz', path):
            with open(path, 'rb') as f:
                data = f.read()
            with open(path + '.gz', 'wb') as f:
                f.write(gzip.compress(data, 9, mtime=0))
        if brotli and not fresh(path + '.br', path):
            subprocess.run([brotli, '-f', '-q', '11', '-o', path + '.br', path], check=True)
    with open(os.path.join(folder, 'files.json'), 'w') as f:
        json.dump(sizes, f, indent=0, sort_keys=True)
        f.write('\n')


if __name__ == '__main__':
    main()
