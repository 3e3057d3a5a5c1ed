#!/usr/bin/env python3
"""Draws the power-up pictures of the "general" bundle: a small icon per power-up for the
HUD's buff bar ("<name>.png") and a larger picture for its activation cinematic
("<name> (Image).png"). Flat shapes in each power-up's colour with a light rim and a mark,
written as RGBA PNG with the standard library only, so the output is the same everywhere.

    tools/content/make_power_up_icons.py [content/general/sprites]
"""
import math
import os
import struct
import sys
import zlib

# Power-up name -> (fill colour, mark). Marks: a few shapes a small icon can carry.
POWER_UPS = {
    "T Rex": ((0x4c, 0xaf, 0x50), "tooth"),
    "Dancing Coffin": ((0x8d, 0x5a, 0x3b), "coffin"),
    "Hoverboard": ((0x29, 0x9d, 0xf0), "board"),
    "Samurai Dog": ((0xe5, 0x39, 0x35), "blade"),
    "Jetpack Dog": ((0xff, 0x98, 0x00), "flame"),
    "Magnet": ((0x9c, 0x27, 0xb0), "magnet"),
}


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside_mark(mark, u, v):
    """u, v in -1..1 from the picture's middle; True where the mark is drawn."""
    if mark == "tooth":
        return abs(u) < 0.45 * (1 - (v + 0.5) / 1.2) and -0.5 < v < 0.6
    if mark == "coffin":
        w = 0.3 + 0.15 * (1 - abs(v + 0.2) / 0.8)
        return abs(u) < w and -0.6 < v < 0.6
    if mark == "board":
        return abs(v) < 0.12 and abs(u) < 0.6 or (abs(v - 0.22) < 0.08 and abs(abs(u) - 0.35) < 0.08)
    if mark == "blade":
        return abs(u + v) < 0.14 and abs(u - v) < 1.1
    if mark == "flame":
        r = math.hypot(u, v + 0.15)
        return r < 0.35 or (abs(u) < 0.3 * (0.55 - v) and -0.1 < v < 0.55 and abs(u) < 0.3)
    if mark == "magnet":
        r = math.hypot(u, v + 0.1)
        arc = 0.28 < r < 0.55 and v > -0.1
        legs = 0.28 < abs(u) < 0.55 and -0.55 < v <= -0.1
        return arc or legs
    return False


def picture(size, colour, mark):
    px = bytearray(size * size * 4)
    half = size / 2
    for y in range(size):
        for x in range(size):
            u = (x + 0.5 - half) / half
            v = (half - y - 0.5) / half
            r = math.hypot(u, v)
            i = (y * size + x) * 4
            if r > 1:
                continue
            # Edge softened over one pixel.
            alpha = max(0.0, min(1.0, (1 - r) * half))
            c = colour
            if r > 0.86:
                c = tuple(min(255, int(ch * 0.6 + 255 * 0.4)) for ch in colour)
            elif inside_mark(mark, u, v):
                c = (0xfa, 0xfa, 0xf0)
            px[i:i + 4] = bytes((c[0], c[1], c[2], int(255 * alpha)))
    return png(size, size, px)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "content", "general", "sprites")
    os.makedirs(out, exist_ok=True)
    for name, (colour, mark) in POWER_UPS.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(picture(64, colour, mark))
        with open(os.path.join(out, name + " (Image).png"), "wb") as f:
            f.write(picture(192, colour, mark))


if __name__ == "__main__":
    main()
