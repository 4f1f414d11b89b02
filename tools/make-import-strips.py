#!/usr/bin/env python3
"""Strips of imported figures for the docs: for each animation of an imported
file, N frames spread over one play, drawn by quib-render on one canvas and
set side by side in one PNG.

    tools/make-import-strips.py QUIB_RENDER FILE.txt FIGURE OUT_DIR [--frames N] [--scale S]

Needs a display (quib-render draws with OpenGL). Writes OUT_DIR/FIGURE-ANIMATION.png.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour == 6, 'RGBA 8-bit pictures only'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))
    raw = b''.join(b'\x00' + row for row in rows)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    args = sys.argv[1:]
    count, scale = 8, '0.5'
    if '--frames' in args:
        i = args.index('--frames')
        count = int(args[i + 1])
        del args[i:i + 2]
    if '--scale' in args:
        i = args.index('--scale')
        scale = args[i + 1]
        del args[i:i + 2]
    render, anim_file, figure, out_dir = args
    names = []
    for line in open(anim_file):
        if line.startswith('SPRITESHEET_FILENAME,'):
            current = os.path.splitext(line.strip().split(',')[1])[0]
        elif line.startswith('ANIMATION_NAME,') and current == figure:
            names.append(line.strip().split(',')[1])
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            # One play drawn once, for its canvas and frame count.
            run = subprocess.run([render, anim_file, figure, name, '-o', os.path.join(tmp, 'all'),
                                  '--scale', scale], capture_output=True, text=True, check=True)
            match = re.search(r'(\d+) frame\(s\) of .* --canvas (\S+)', run.stdout + run.stderr)
            frames, canvas = int(match.group(1)), match.group(2)
            picked = sorted({1 + (frames - 1) * k // max(1, count - 1) for k in range(count)})
            pictures = []
            for frame in picked:
                out = os.path.join(tmp, '%d.png' % frame)
                subprocess.run([render, anim_file, figure, name, '-o', out, '--strip', '--scale', scale,
                                '--canvas', canvas, '--frames', '%d:%d' % (frame, frame)],
                               capture_output=True, check=True)
                pictures.append(read_png(out))
            width, height = sum(p[0] for p in pictures), pictures[0][1]
            rows = [b''.join(p[2][y] for p in pictures) for y in range(height)]
            write_png(os.path.join(out_dir, '%s-%s.png' % (figure, name)), width, height, rows)
            print('%s %s: frames %s' % (figure, name, picked))


main()
