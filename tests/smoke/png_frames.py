#!/usr/bin/env python3
"""Reads the window's screenshots back (8-bit RGB or RGBA PNG files) and compares them.

  png_frames.py size FILE           prints: WIDTH HEIGHT
  png_frames.py same FILE FILE      exit 0 when the two pictures have the same pixels
  png_frames.py scaled NATIVE BIG   exit 0 when BIG is NATIVE scaled to BIG's size, each of
                                    its pixels the native pixel under its centre
  png_frames.py ppm FILE OUT [dim]  writes the picture as a binary PPM file (the frame that
                                    window_matches compares a window with), with dim each
                                    colour channel halved, as the paused window shows it
  png_frames.py hero FILE...        prints the top row of the hero's red cap in each
  png_frames.py differ A B Y0 Y1    prints how many pixels of rows Y0 .. Y1 - 1 differ
"""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: no PNG file')
    at, idat, width, height, channels = 8, b'', 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            channels = {2: 3, 6: 4}.get(colour)
            if depth != 8 or channels is None or interlace:
                sys.exit(f'{path}: not an 8-bit RGB or RGBA picture')
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def scaled_from(native, big):
    """Whether each pixel of big is the native pixel under its centre."""
    nw, nh, n = native
    w, h, b = big
    return all(b[y][x] == n[(2 * y + 1) * nh // (2 * h)][(2 * x + 1) * nw // (2 * w)]
               for y in range(h) for x in range(w))


def hero_top(picture):
    """The topmost row of the hero's red cap: strong red in the middle columns."""
    w, h, rows = picture
    for y in range(h):
        for x in range(w // 2 - 40, w // 2 + 50):
            r, g, b = rows[y][x]
            if r > 150 and g < 100 and b < 100:
                return y
    return -1


def same_folders(a, b):
    names = sorted(n for n in os.listdir(a) if n.endswith('.png'))
    if names != sorted(n for n in os.listdir(b) if n.endswith('.png')):
        print(f'{a} and {b} do not hold the same files')
        return False
    for n in names:
        if read_png(os.path.join(a, n)) != read_png(os.path.join(b, n)):
            print(f'{n} differs')
            return False
    print(f'{len(names)} frames alike')
    return True


def main():
    mode, files = sys.argv[1], sys.argv[2:]
    if mode == 'folders':
        sys.exit(0 if same_folders(files[0], files[1]) else 1)
    if mode == 'ppm':
        files = files[:1]
    elif mode == 'differ':
        files = files[:2]
    pictures = [read_png(f) for f in files]
    if mode == 'size':
        print(pictures[0][0], pictures[0][1])
    elif mode == 'same':
        sys.exit(0 if pictures[0] == pictures[1] else 1)
    elif mode == 'differ':
        y0, y1 = int(sys.argv[4]), int(sys.argv[5])
        a, b = pictures[0][2], pictures[1][2]
        print(sum(1 for y in range(y0, y1) for x in range(len(a[y])) if a[y][x] != b[y][x]))
    elif mode == 'hero':
        print(' '.join(str(hero_top(p)) for p in pictures))
    elif mode == 'scaled':
        sys.exit(0 if scaled_from(pictures[0], pictures[1]) else 1)
    elif mode == 'ppm':
        w, h, rows = pictures[0]
        dim = len(sys.argv) > 4 and sys.argv[4] == 'dim'
        with open(sys.argv[3], 'wb') as out:
            out.write(b'P6 %d %d 255\n' % (w, h))
            out.write(bytes(v // 2 if dim else v for row in rows for px in row for v in px))


main()
