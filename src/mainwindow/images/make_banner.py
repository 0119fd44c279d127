#!/usr/bin/env python3
"""Draws banner.png, the picture across the top of the about window: a dawn sky over a low
horizon with a cairn of stacked stones. Run it again after changing the drawing."""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 600, 100


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def sky(y):
    top, middle, bottom = (44, 62, 96), (120, 150, 180), (246, 200, 140)
    t = y / (HEIGHT * 0.78)
    return mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, bottom, min(1.0, (t - 0.6) / 0.4))


# Stones of the cairn: centre x, centre y, half width, half height, colour; bottom first.
STONES = [
    (500, 84, 46, 11, (92, 96, 104)),
    (497, 66, 36, 9, (110, 114, 120)),
    (503, 50, 27, 8, (128, 130, 134)),
    (499, 36, 19, 7, (146, 146, 148)),
    (501, 24, 12, 6, (164, 162, 160)),
]


def pixel(x, y):
    colour = sky(y)
    # The sun rising behind the hills.
    d = math.hypot(x - 150, y - 78)
    if d < 60:
        colour = mix(colour, (255, 236, 180), max(0.0, 1 - d / 60) ** 1.5)
    # Two ranges of low hills.
    far = 74 + 6 * math.sin(x / 55.0) + 3 * math.sin(x / 17.0)
    near = 84 + 5 * math.sin(x / 80.0 + 1.3) + 2 * math.sin(x / 23.0)
    if y > far:
        colour = (86, 110, 104)
    if y > near:
        colour = mix((60, 82, 70), (40, 56, 48), (y - near) / 20)
    for cx, cy, rx, ry, stone in STONES:
        e = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
        if e <= 1.0:
            # Light from the sun at the left: brighter on the upper left of each stone.
            shade = 1.15 - 0.35 * ((x - cx) / rx + (y - cy) / ry + 2) / 4
            colour = tuple(min(255, round(c * shade)) for c in stone)
            if e > 0.85:
                colour = mix(colour, (50, 50, 56), 0.5)
    return colour


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\x00" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "banner.png")
