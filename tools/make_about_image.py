#!/usr/bin/env python3
"""Draws the effect's About banner: the name Quorvalline over the effect's own flow pattern.

    tools/make_about_image.py [OUTPUT]      (default: Mac/about_image.png)

The picture is 250 x 70 pixels, 8 bits per channel, red-green-blue-alpha, not interlaced. The file is padded with
a text chunk to exactly 28,664 bytes, the size the plug-in's installers expect. Pure Python, no image library.
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 250, 70
FILE_SIZE = 28664

# --- The name, as strokes -------------------------------------------------------------------------------------
# Glyphs in em units: x-height 1, cap and ascender height 1.45, baseline at y = 0, y pointing up. Each glyph is a
# list of polylines and an advance width; arcs are turned into polylines.


def arc(cx, cy, rx, ry, start, end, steps=40):
    return [(cx + rx * math.cos(math.radians(start + (end - start) * k / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]


GLYPHS = {
    'Q': ([arc(0.68, 0.725, 0.68, 0.725, 0, 360, 72), [(0.86, 0.30), (1.40, -0.12)]], 1.40),
    'u': ([[(0, 1)] + arc(0.40, 0.40, 0.40, 0.40, 180, 360)[0:] + [(0.80, 1.0)], [(0.80, 1.0), (0.80, 0.0)]], 0.80),
    'o': ([arc(0.46, 0.50, 0.46, 0.50, 0, 360, 60)], 0.92),
    'r': ([[(0, 1), (0, 0)], arc(0.50, 0.45, 0.50, 0.50, 180, 75, 24)], 0.66),
    'v': ([[(0, 1), (0.43, 0), (0.86, 1)]], 0.86),
    'a': ([arc(0.42, 0.50, 0.42, 0.50, 0, 360, 60), [(0.84, 1.0), (0.84, 0.0)]], 0.84),
    'l': ([[(0, 1.45), (0, 0)]], 0.0),
    'i': ([[(0, 1), (0, 0)], [(0, 1.32), (0, 1.32)]], 0.0),
    'n': ([[(0, 1), (0, 0)], [(0, 0.6)] + arc(0.40, 0.60, 0.40, 0.40, 180, 0) + [(0.80, 0.0)]], 0.80),
    'e': ([[(0.02, 0.50), (0.92, 0.50)] + arc(0.46, 0.50, 0.46, 0.50, 0, 310, 56)], 0.92),
}
SPACING = 0.36      # between glyphs, in em
STROKE = 0.115      # half the stroke width, in em


def layout(text, x_height, left, baseline):
    """The name's strokes as pixel-space segments, and its width in pixels."""
    segments, pen = [], 0.0
    for ch in text:
        lines, advance = GLYPHS[ch]
        for line in lines:
            points = [(left + (pen + x) * x_height, baseline - y * x_height) for x, y in line]
            if len(points) == 1:
                points = points * 2
            segments += list(zip(points, points[1:]))
        pen += advance + SPACING
    return segments, (pen - SPACING) * x_height


def text_width(text, x_height):
    return layout(text, x_height, 0, 0)[1] + 2 * STROKE * x_height


def distance_to_segment(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def coverage(segments, radius, x, y):
    """How much of the pixel centred at (x, y) the strokes cover, 0 to 1 (a one-pixel soft edge)."""
    best = radius + 1.0
    for a, b in segments:
        if min(a[0], b[0]) - best > x or max(a[0], b[0]) + best < x:
            continue
        if min(a[1], b[1]) - best > y or max(a[1], b[1]) + best < y:
            continue
        best = min(best, distance_to_segment(x, y, a, b))
    return max(0.0, min(1.0, radius + 0.5 - best))


# --- The background: the effect's flow pattern ----------------------------------------------------------------

def flow(u, v, iterations=6):
    for i in range(1, iterations + 1):
        u += 0.55 / i * math.cos(i * 2.3 * v + 0.7 * i)
        v += 0.55 / i * math.cos(i * 1.6 * u + 1.9)
    return 0.5 + 0.5 * math.sin(u + v)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


DEEP = (14, 18, 46)      # night blue
VIOLET = (92, 46, 150)
TEAL = (24, 150, 170)


def background(x, y):
    u = (x - WIDTH / 2) / HEIGHT * 1.6
    v = (y - HEIGHT / 2) / HEIGHT * 1.6
    f = flow(u, v)
    across = x / (WIDTH - 1)
    tint = mix(VIOLET, TEAL, across)
    colour = mix(DEEP, tint, 0.25 + 0.55 * f * f)
    # Quantised a little, so that the banner compresses well.
    return tuple(int(round(c / 2)) * 2 for c in colour)


# --- The PNG file ---------------------------------------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered_rows(rows):
    """Each row with the filter that gives the smallest sum of absolute differences."""
    out, previous = bytearray(), bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            f = bytearray()
            for i, value in enumerate(row):
                left = row[i - 4] if i >= 4 else 0
                up = previous[i]
                upper_left = previous[i - 4] if i >= 4 else 0
                predictor = (0, left, up, (left + up) // 2, paeth(left, up, upper_left))[kind]
                f.append((value - predictor) & 0xFF)
            candidates.append((sum(min(b, 256 - b) for b in f), kind, f))
        _, kind, best = min(candidates)
        out.append(kind)
        out += best
        previous = row
    return bytes(out)


def png(rows, size):
    header = struct.pack('>IIBBBBB', WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # RGBA, 8 bits, not interlaced
    data = zlib.compress(filtered_rows(rows), 9)
    head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
    tail = chunk(b'IDAT', data) + chunk(b'IEND', b'')
    keyword = b'Comment\0'
    padding = size - len(head) - len(tail) - 12 - len(keyword)
    if padding < 0:
        raise SystemExit('the banner compresses to %d bytes, more than %d' % (len(head) + len(tail), size))
    text = (b'Quorvalline - Vantorell. ' * (padding // 25 + 1))[:padding]
    return head + chunk(b'tEXt', keyword + text) + tail


def draw():
    name = 'Quorvalline'
    x_height = 19.0
    width = text_width(name, x_height)
    left = (WIDTH - width) / 2 + STROKE * x_height
    baseline = HEIGHT / 2 + 1.45 * x_height / 2
    segments, _ = layout(name, x_height, left, baseline)
    shadow = [((a[0] + 1.2, a[1] + 1.6), (b[0] + 1.2, b[1] + 1.6)) for a, b in segments]
    radius = STROKE * x_height
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            colour = background(x, y)
            colour = mix(colour, (4, 6, 16), 0.55 * coverage(shadow, radius + 0.6, x + 0.5, y + 0.5))
            colour = mix(colour, (246, 244, 255), coverage(segments, radius, x + 0.5, y + 0.5))
            row += bytes(int(round(c)) for c in colour) + b'\xff'
        rows.append(bytes(row))
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'Mac', 'about_image.png')
    data = png(draw(), FILE_SIZE)
    with open(output, 'wb') as f:
        f.write(data)
    print('%s: %d x %d, %d bytes' % (output, WIDTH, HEIGHT, len(data)))


if __name__ == '__main__':
    main()
