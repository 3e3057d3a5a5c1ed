#!/usr/bin/env python3
"""Writes the art of the five zones and the backdrop, and points the templates at it.

Pictures: content/<zone>/sprites/ (what only that zone shows) and content/scene/sprites/
("Backdrop ..." pictures every zone and the transition share). Templates: every flat shape of
the zone blocks, the transition and the backdrop becomes a sprite of the same size and place.
Only renderers change; names, order, positions, colliders, bodies and layers stay as they are,
so runs stay the same.

Run from the repository root: python3 tools/art/make_zones.py. The output is the same on every
run (variants are picked from the object's path, never from a random source).
"""

import json
import os
import re
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
ZONES = ["city", "park", "cemetery", "industrial", "military"]
U = 100  # art units per world unit
OUTLINE = "#1b1612"

# ---------------------------------------------------------------------------------------------
# SVG helpers


def fmt(v):
    if isinstance(v, float):
        s = f"{v:.1f}"
        return s[:-2] if s.endswith(".0") else s
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{fmt(v)}"')
    return " ".join(out)


def rect(x, y, w, h, fill, rx=None, **kw):
    return f"<rect {attrs(x=x, y=y, width=w, height=h, rx=rx, fill=fill, **kw)}/>"


def circle(cx, cy, r, fill, **kw):
    return f"<circle {attrs(cx=cx, cy=cy, r=r, fill=fill, **kw)}/>"


def ellipse(cx, cy, rx, ry, fill, **kw):
    return f"<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, **kw)}/>"


def poly(points, fill, **kw):
    pts = " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return f'<polygon points="{pts}" {attrs(fill=fill, **kw)}/>'


def path(d, fill, **kw):
    return f'<path d="{d}" {attrs(fill=fill, **kw)}/>'


def line(x1, y1, x2, y2, stroke, width, **kw):
    return f"<line {attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=width, stroke_linecap='round', **kw)}/>"


class Doc:
    """One picture: its size in art units and its gradients (user-space, as the reader wants)."""

    def __init__(self, w, h):
        self.w, self.h = int(round(w)), int(round(h))
        self.defs = []
        self.body = []
        self.n = 0

    def linear(self, x1, y1, x2, y2, stops):
        self.n += 1
        gid = f"g{self.n}"
        s = "".join(self._stop(o, c) for o, c in stops)
        self.defs.append(
            f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" '
            f'x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}">{s}</linearGradient>')
        return f"url(#{gid})"

    def radial(self, cx, cy, r, stops):
        self.n += 1
        gid = f"g{self.n}"
        s = "".join(self._stop(o, c) for o, c in stops)
        self.defs.append(
            f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" '
            f'cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}">{s}</radialGradient>')
        return f"url(#{gid})"

    @staticmethod
    def _stop(offset, colour):
        op = ""
        if len(colour) == 9:
            op = f' stop-opacity="{int(colour[7:], 16) / 255:.2f}"'
            colour = colour[:7]
        return f'<stop offset="{offset}" stop-color="{colour}"{op}/>'

    def add(self, *items):
        self.body.extend(items)

    def text(self):
        defs = f"<defs>{''.join(self.defs)}</defs>\n" if self.defs else ""
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">\n{defs}' + "\n".join(self.body) + "\n</svg>\n")


def shade(c, f):
    """Colour c lighter (f > 1) or darker (f < 1)."""
    r, g, b = int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)
    if f >= 1:
        r, g, b = (int(v + (255 - v) * (f - 1)) for v in (r, g, b))
    else:
        r, g, b = (int(v * f) for v in (r, g, b))
    return "#%02x%02x%02x" % tuple(max(0, min(255, v)) for v in (r, g, b))


def mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(x + (y - x) * t) for x, y in zip(ca, cb))


class Pick:
    """A small deterministic sequence for scattering details inside one picture."""

    def __init__(self, seed):
        self.s = zlib.crc32(seed.encode()) or 1

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s / 0x7FFFFFFF

    def range(self, a, b):
        return a + (b - a) * self.next()


def outlined(d, fill, w=6):
    return path(d, fill, stroke=OUTLINE, stroke_width=w, stroke_linejoin="round")


# ---------------------------------------------------------------------------------------------
# Zone looks. Skies stay dusky and low in contrast so the runner and the hazards read in front.

SKY = {
    "city": ("#3d3a5c", "#8a5f6e", "#c98e74", "#4a4660", "#5b5670"),
    "park": ("#2f4f66", "#4f7a86", "#8fb3a0", "#3b5a4a", "#4d6e55"),
    "cemetery": ("#1d1a2e", "#3a3152", "#5d4f6e", "#262236", "#332c44"),
    "industrial": ("#3a2e2a", "#6a4d38", "#a37a4e", "#3f3430", "#52423a"),
    "military": ("#3a3e30", "#5e6446", "#95926a", "#41452f", "#50553a"),
}


def sky_far_shapes(zone, doc, base, col_far, col_mid):
    """Two bands of silhouettes that repeat across the tile's edges without a seam."""
    W = doc.w
    p = Pick("sky " + zone)
    far, mid = [], []
    if zone == "city":
        x = 0
        while x < W - 60:
            w = p.range(90, 200)
            h = p.range(180, 480)
            w = min(w, W - x)
            far.append(rect(x, base - h, w, h + 10, col_far))
            if p.next() < 0.4:
                far.append(rect(x + w / 2 - 6, base - h - 60, 12, 60, col_far))
            x += w + p.range(0, 30)
        x = 30
        while x < W - 200:
            w = p.range(140, 260)
            h = p.range(120, 300)
            mid.append(rect(x, base - h, w, h + 10, col_mid))
            for wy in range(int(base - h + 30), int(base - 20), 55):
                for wx in range(int(x + 20), int(x + w - 30), 45):
                    if p.next() < 0.35:
                        mid.append(rect(wx, wy, 18, 24, shade(col_mid, 1.45), opacity=0.55))
            x += w + p.range(60, 160)
    elif zone == "park":
        pts = [(0, base - 260)]
        for i in range(1, 9):
            pts.append((W * i / 8, base - 260 + (60 if i % 2 else -80) + p.range(-30, 30)))
        pts[-1] = (W, base - 260)
        d = f"M0,{fmt(base + 10)} " + " ".join(f"L{fmt(x)},{fmt(y)}" for x, y in pts) + f" L{W},{fmt(base + 10)} Z"
        far.append(path(d, col_far))
        x = 40
        while x < W - 80:
            r = p.range(45, 90)
            mid.append(rect(x + r - 8, base - r * 1.4, 16, r * 1.4 + 10, shade(col_mid, 0.8)))
            mid.append(circle(x + r, base - r * 1.6, r, col_mid))
            x += r * 2 + p.range(10, 60)
    elif zone == "cemetery":
        pts = [(0, base - 160)]
        for i in range(1, 6):
            pts.append((W * i / 5, base - 160 + p.range(-90, 60)))
        pts[-1] = (W, base - 160)
        d = f"M0,{fmt(base + 10)} " + " ".join(f"L{fmt(x)},{fmt(y)}" for x, y in pts) + f" L{W},{fmt(base + 10)} Z"
        far.append(path(d, col_far))
        # a chapel on the hill
        cx = 1300
        far.append(rect(cx, base - 420, 220, 420, col_far))
        far.append(poly([(cx - 20, base - 420), (cx + 110, base - 560), (cx + 240, base - 420)], col_far))
        far.append(rect(cx + 150, base - 700, 60, 300, col_far))
        far.append(poly([(cx + 140, base - 700), (cx + 180, base - 800), (cx + 220, base - 700)], col_far))
        # an iron fence in the middle distance
        mid.append(rect(0, base - 110, W, 10, col_mid))
        mid.append(rect(0, base - 30, W, 10, col_mid))
        for x in range(10, W, 40):
            mid.append(rect(x, base - 150, 8, 150, col_mid))
            mid.append(poly([(x - 6, base - 150), (x + 4, base - 172), (x + 14, base - 150)], col_mid))
        for x in (180, 520, 860, 1640):
            mid.append(rect(x, base - 120, 70, 120, col_mid, rx=30))
    elif zone == "industrial":
        x = 0
        while x < W - 100:
            w = p.range(200, 340)
            h = p.range(160, 300)
            far.append(rect(x, base - h, w, h + 10, col_far))
            teeth = int(w // 70)
            for t in range(teeth):
                tx = x + t * 70
                far.append(poly([(tx, base - h), (tx + 70, base - h - 50), (tx + 70, base - h)], col_far))
            if p.next() < 0.7:
                cw = p.range(30, 50)
                cx = x + p.range(20, w - cw - 20)
                ch = p.range(250, 480)
                far.append(rect(cx, base - h - ch, cw, ch, col_far))
                for k in range(3):
                    far.append(circle(cx + cw / 2 + k * 40, base - h - ch - 40 - k * 50, 30 + k * 14,
                                      shade(col_far, 1.25), opacity=0.35 - k * 0.08))
            x += w + p.range(20, 80)
        # tanks and a gantry
        for x in (260, 900, 1500):
            mid.append(rect(x, base - 180, 170, 190, col_mid, rx=40))
            mid.append(ellipse(x + 85, base - 180, 85, 26, shade(col_mid, 1.15)))
        mid.append(rect(0, base - 240, W, 14, col_mid))
        for x in range(60, W, 240):
            mid.append(rect(x, base - 240, 14, 240, col_mid))
    elif zone == "military":
        pts = [(0, base - 200)]
        for i in range(1, 7):
            pts.append((W * i / 6, base - 200 + p.range(-110, 50)))
        pts[-1] = (W, base - 200)
        d = f"M0,{fmt(base + 10)} " + " ".join(f"L{fmt(x)},{fmt(y)}" for x, y in pts) + f" L{W},{fmt(base + 10)} Z"
        far.append(path(d, col_far))
        # radar dish and a hangar
        far.append(rect(520, base - 520, 16, 360, col_far))
        far.append(path("M430,%s Q528,%s 626,%s Z" % (base - 560, base - 430, base - 560), col_far))
        mid.append(path("M1100,%s Q1300,%s 1500,%s Z" % (base + 5, base - 330, base + 5), col_mid))
        # barbed-wire fence
        mid.append(line(0, base - 100, W, base - 100, col_mid, 5))
        mid.append(line(0, base - 60, W, base - 60, col_mid, 5))
        for x in range(20, W, 160):
            mid.append(rect(x, base - 140, 12, 140, col_mid))
        for x in range(0, W, 24):
            mid.append(line(x, base - 108, x + 12, base - 92, col_mid, 3))
    doc.add(*far)
    doc.add(*mid)


def make_sky(zone, w, h):
    top, middle, low, far, near = SKY[zone]
    d = Doc(w * U, h * U)
    grad = d.linear(0, 0, 0, d.h, [(0, top), (0.55, middle), (0.8, low), (1, low)])
    d.add(rect(0, 0, d.w, d.h, grad))
    base = d.h - 3 * U  # the ground's top (world y = 0) in this picture
    p = Pick("deco " + zone)
    if zone in ("cemetery", "park", "city"):
        for _ in range(40 if zone == "cemetery" else 14):
            d.add(circle(p.range(20, d.w - 20), p.range(30, d.h * 0.45), p.range(2, 5), "#fff6e0",
                         opacity=round(p.range(0.25, 0.6), 2)))
    if zone == "cemetery":
        moon = d.radial(1500, 300, 240, [(0, "#e8e2c8aa"), (0.3, "#c8c0d055"), (1, "#3a315200")])
        d.add(circle(1500, 300, 240, moon), circle(1500, 300, 80, "#d8d2bc", opacity=0.85))
    # soft clouds
    for _ in range(4):
        cx, cy = p.range(200, d.w - 300), p.range(150, d.h * 0.4)
        for k in range(3):
            d.add(ellipse(cx + k * 90, cy - (k % 2) * 30, 140, 45, shade(middle, 1.18), opacity=0.22))
    sky_far_shapes(zone, d, base, far, near)
    d.add(rect(0, base, d.w, d.h - base, shade(near, 0.8)))
    return d


GROUND = {
    "city": ("#4a3a30", "#5e4a3c", "#6e6a66"),
    "park": ("#4b3420", "#5e4228", "#4f9a3e"),
    "cemetery": ("#2e2a28", "#3c3632", "#56563f"),
    "industrial": ("#2c2c30", "#3a3a40", "#c9a227"),
    "military": ("#443d22", "#57502e", "#6f7036"),
}


def make_ground(zone, w, h):
    deep, soil, top = GROUND[zone]
    d = Doc(w * U, h * U)
    g = d.linear(0, 0, 0, d.h, [(0, soil), (1, deep)])
    d.add(rect(0, 0, d.w, d.h, g))
    p = Pick("ground " + zone + str(d.w))
    if zone == "industrial":
        for y in (60, 150, 240):
            d.add(rect(0, y, d.w, 6, shade(soil, 0.75)))
        for x in range(40, d.w - 20, 110):
            for y in (100, 190):
                d.add(circle(x, y, 7, shade(soil, 1.3)))
    elif zone == "city":
        for row, y in enumerate(range(30, d.h, 60)):
            d.add(rect(0, y, d.w, 5, shade(soil, 0.7)))
            off = 0 if row % 2 else 60
            for x in range(off, d.w, 120):
                d.add(rect(x, y - 55, 5, 55, shade(soil, 0.7)))
    else:
        n = int(d.w / 60)
        for _ in range(n):
            x = p.range(30, d.w - 30)
            y = p.range(50, d.h - 20)
            r = p.range(8, 22)
            d.add(ellipse(x, y, r * 1.4, r, shade(soil, 1.25 if zone != "military" else 1.2), opacity=0.6))
    d.add(rect(0, 0, d.w, 26, shade(soil, 0.6), opacity=0.5))
    return d


def make_ground_top(zone, w, h):
    deep, soil, top = GROUND[zone]
    d = Doc(w * U, max(h * U, 8))
    if zone == "industrial":
        d.add(rect(0, 0, d.w, d.h, "#1e1e22"))
        for x in range(-20, d.w, 60):
            d.add(poly([(x, d.h), (x + 30, d.h), (x + 50, 0), (x + 20, 0)], top))
    elif zone == "park":
        d.add(rect(0, 0, d.w, d.h, top))
        for x in range(0, d.w, 14):
            d.add(poly([(x, d.h), (x + 7, 0), (x + 14, d.h)], shade(top, 0.78)))
    elif zone == "city":
        g = d.linear(0, 0, 0, d.h, [(0, shade(top, 1.25)), (1, shade(top, 0.8))])
        d.add(rect(0, 0, d.w, d.h, g))
        for x in range(0, d.w, 100):
            d.add(rect(x, 0, 4, d.h, shade(top, 0.6)))
    else:
        g = d.linear(0, 0, 0, d.h, [(0, shade(top, 1.15)), (1, shade(top, 0.75))])
        d.add(rect(0, 0, d.w, d.h, g))
        p = Pick("top " + zone)
        for _ in range(int(d.w / 25)):
            d.add(circle(p.range(0, d.w), p.range(2, d.h - 2), p.range(2, 5), shade(top, 0.7)))
    return d


# ---------------------------------------------------------------------------------------------
# Objects

CITY_WALLS = ["#9a5a44", "#6d7a88", "#a0724e", "#7a5f70"]
PARK_LEAVES = ["#3f8a3a", "#4f9a44", "#357a3c"]


def make_house(wall, w, h):
    d = Doc(w * U, h * U)
    g = d.linear(0, 0, d.w, 0, [(0, shade(wall, 1.12)), (1, shade(wall, 0.8))])
    d.add(rect(3, 30, d.w - 6, d.h - 33, g, stroke=OUTLINE, stroke_width=6))
    d.add(rect(0, 0, d.w, 40, shade(wall, 0.6), stroke=OUTLINE, stroke_width=6))
    for y in range(90, d.h - 60, 40):
        d.add(rect(6, y, d.w - 12, 3, shade(wall, 0.85), opacity=0.6))
    d.add(rect(d.w / 2 - 40, d.h - 110, 80, 110, shade(wall, 0.45), stroke=OUTLINE, stroke_width=5))
    d.add(rect(d.w / 2 - 55, d.h - 124, 110, 16, shade(wall, 0.6)))
    return d


def make_window(w, h, lit=True):
    d = Doc(w * U, h * U)
    if lit:
        glass = d.linear(0, 0, 0, d.h, [(0, "#f0d690"), (1, "#c98a4e")])
    else:  # a dark pane with a faint reflection, so that the street is not a wall of light
        glass = d.linear(0, 0, d.w, d.h, [(0, "#4a5670"), (0.5, "#323a4e"), (1, "#262c3c")])
    d.add(rect(4, 4, d.w - 8, d.h - 8, glass, stroke="#2a201a", stroke_width=7))
    d.add(rect(d.w / 2 - 3, 4, 6, d.h - 8, "#2a201a"))
    d.add(rect(4, d.h - 12, d.w - 8, 8, "#5a4a3a"))
    return d


def make_pole(colour, w, h, head=None):
    d = Doc(max(w * U, 10), h * U)
    g = d.linear(0, 0, d.w, 0, [(0, shade(colour, 1.5)), (1, shade(colour, 0.7))])
    d.add(rect(2, 0, d.w - 4, d.h, g, stroke=OUTLINE, stroke_width=3))
    d.add(rect(0, d.h - 24, d.w, 24, shade(colour, 0.8)))
    return d


def make_glow(w, h, core=False):
    d = Doc(w * U, h * U)
    r = d.w / 2
    if core:
        g = d.radial(r * 0.8, r * 0.8, r, [(0, "#ffffff"), (0.6, "#f4f4f4"), (1, "#d8d8d8")])
        d.add(circle(r, r, r - 4, g, stroke="#3a3a3a", stroke_width=4))
    else:
        g = d.radial(r, r, r, [(0, "#ffffffff"), (0.4, "#ffffff99"), (1, "#ffffff00")])
        d.add(circle(r, r, r, g))
    return d


def make_burst(w, h):
    d = Doc(w * U, h * U)
    r = d.w / 2
    pts = []
    for i in range(24):
        a = i * 3.14159265 * 2 / 24
        rr = r * (0.98 if i % 2 == 0 else 0.62)
        import math
        pts.append((r + rr * math.cos(a), r + rr * math.sin(a)))
    g = d.radial(r, r, r, [(0, "#ffffff"), (0.5, "#fff0c0"), (1, "#ffb060")])
    d.add(poly(pts, g))
    return d


def make_obstacle(zone, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    if zone == "city":  # a road barrier with red and white boards
        d.add(rect(12, 20, 18, H - 20, "#5a5a5a", stroke=OUTLINE, stroke_width=5))
        d.add(rect(W - 30, 20, 18, H - 20, "#5a5a5a", stroke=OUTLINE, stroke_width=5))
        for y in (8, H / 2 - 4):
            d.add(rect(4, y, W - 8, H * 0.3, "#f4f0e8", stroke=OUTLINE, stroke_width=6))
            for x in range(10, W - 20, 36):
                d.add(poly([(x, y + 3), (x + 18, y + 3), (x + 2, y + H * 0.3 - 3), (x - 16, y + H * 0.3 - 3)], "#d8402a"))
    elif zone == "park":  # a park bench
        wood = "#9a6a3a"
        d.add(rect(14, H * 0.55, 14, H * 0.45, "#3a3a3a", stroke=OUTLINE, stroke_width=4))
        d.add(rect(W - 28, H * 0.55, 14, H * 0.45, "#3a3a3a", stroke=OUTLINE, stroke_width=4))
        for i, y in enumerate((6, 22)):
            d.add(rect(6, y, W - 12, 13, shade(wood, 1.1 - i * 0.1), rx=4, stroke=OUTLINE, stroke_width=5))
        d.add(rect(0, H * 0.5, W, 16, shade(wood, 1.15), rx=5, stroke=OUTLINE, stroke_width=5))
        d.add(rect(20, 28, 10, H * 0.24, "#3a3a3a"))
        d.add(rect(W - 30, 28, 10, H * 0.24, "#3a3a3a"))
    elif zone == "cemetery":  # a rounded headstone
        stone = d.linear(0, 0, W, 0, [(0, "#a8a8b0"), (1, "#6a6a76")])
        d.add(outlined(f"M6,{H} L6,{W / 2} A{W / 2 - 6},{W / 2 - 6} 0 0 1 {W - 6},{W / 2} L{W - 6},{H} Z", stone))
        d.add(rect(W / 2 - 5, 28, 10, 34, "#4a4a56"))
        d.add(rect(W / 2 - 16, 38, 32, 9, "#4a4a56"))
        d.add(ellipse(W * 0.3, H - 8, W * 0.25, 10, "#4a7a3a", opacity=0.8))
    elif zone == "industrial":  # a yellow oil drum
        body = d.linear(0, 0, W, 0, [(0, "#a37c12"), (0.35, "#f0c83a"), (1, "#8a6a10")])
        d.add(rect(6, 6, W - 12, H - 12, body, rx=10, stroke=OUTLINE, stroke_width=6))
        for y in (H * 0.3, H * 0.7):
            d.add(rect(6, y - 5, W - 12, 10, "#6a5010"))
        d.add(ellipse(W / 2, 10, W / 2 - 10, 6, "#c9a227"))
    else:  # military: a wooden ammunition crate
        wood = d.linear(0, 0, 0, H, [(0, "#7a8a4a"), (1, "#4e5a2e")])
        d.add(rect(4, 4, W - 8, H - 8, wood, rx=4, stroke=OUTLINE, stroke_width=6))
        d.add(rect(4, 4, W - 8, 12, "#3e4824"))
        d.add(rect(4, H - 16, W - 8, 12, "#3e4824"))
        for x in (W * 0.25, W * 0.75):
            d.add(rect(x - 8, 14, 16, H - 28, "#3e4824"))
        d.add(rect(W / 2 - 30, H / 2 - 9, 60, 18, "#d8d0a0", opacity=0.85))
    return d


def make_band(zone, w, h):
    d = Doc(w * U, max(h * U, 6))
    colours = {"city": "#ffd23a", "park": "#6a4a2a", "cemetery": "#4f7a3a", "industrial": "#2a2a2a",
               "military": "#2e3520"}
    d.add(rect(0, 0, d.w, d.h, colours[zone], rx=2, opacity=0.85))
    return d


def make_bin(zone, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    col = {"city": "#5a6a72", "park": "#3e7a40", "cemetery": "#6a6a74", "industrial": "#a04a2a",
           "military": "#5e6a38"}[zone]
    g = d.linear(0, 0, W, 0, [(0, shade(col, 1.25)), (1, shade(col, 0.7))])
    if zone == "cemetery":  # a stone urn
        d.add(outlined(f"M{W * 0.25},{H} L{W * 0.35},{H * 0.7} Q{W * 0.05},{H * 0.5} {W * 0.2},{H * 0.25} "
                       f"L{W * 0.8},{H * 0.25} Q{W * 0.95},{H * 0.5} {W * 0.65},{H * 0.7} L{W * 0.75},{H} Z", g))
        d.add(rect(W * 0.12, H * 0.18, W * 0.76, H * 0.08, shade(col, 0.8), stroke=OUTLINE, stroke_width=4))
        d.add(ellipse(W * 0.5, H * 0.17, W * 0.3, H * 0.08, "#5a8a44"))
    else:
        d.add(rect(W * 0.08, H * 0.15, W * 0.84, H * 0.83, g, rx=8, stroke=OUTLINE, stroke_width=6))
        d.add(rect(W * 0.02, H * 0.08, W * 0.96, H * 0.1, shade(col, 0.8), rx=5, stroke=OUTLINE, stroke_width=5))
        for x in (0.3, 0.5, 0.7):
            d.add(rect(W * x - 3, H * 0.28, 6, H * 0.58, shade(col, 0.75)))
        if zone == "industrial":
            d.add(rect(W * 0.08, H * 0.45, W * 0.84, H * 0.1, "#f0c83a"))
    return d


def make_crates(zone, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    if zone == "park":  # a flower planter
        d.add(rect(4, H * 0.45, W - 8, H * 0.55 - 4, "#8a5a3a", rx=6, stroke=OUTLINE, stroke_width=6))
        p = Pick("planter")
        for i in range(9):
            x = 16 + i * (W - 32) / 8
            d.add(circle(x, H * 0.4 - p.range(0, 14), 13, "#3f8a3a"))
        for i in range(7):
            x = 26 + i * (W - 52) / 6
            d.add(circle(x, H * 0.28 - p.range(0, 10), 8, ["#e85a6a", "#f0d040", "#f0f0f0"][i % 3]))
        return d
    if zone == "cemetery":  # a stone tomb chest
        g = d.linear(0, 0, 0, H, [(0, "#8a8a92"), (1, "#5a5a62")])
        d.add(rect(4, H * 0.2, W - 8, H * 0.8 - 4, g, stroke=OUTLINE, stroke_width=6))
        d.add(rect(0, H * 0.12, W, H * 0.16, "#9a9aa2", rx=4, stroke=OUTLINE, stroke_width=5))
        d.add(rect(W / 2 - 5, H * 0.38, 10, H * 0.4, "#4a4a52"))
        d.add(rect(W / 2 - 18, H * 0.48, 36, 9, "#4a4a52"))
        return d
    wood = {"city": "#b08a5a", "industrial": "#8a6a44", "military": "#6a7440"}[zone]
    # two boxes side by side and one on top
    boxes = [(4, H * 0.4, W * 0.48, H * 0.6 - 4), (W * 0.52, H * 0.4, W * 0.48 - 4, H * 0.6 - 4),
             (W * 0.24, 4, W * 0.44, H * 0.4 - 4)]
    for i, (x, y, bw, bh) in enumerate(boxes):
        c = shade(wood, 1.0 - 0.1 * i)
        d.add(rect(x, y, bw, bh, c, stroke=OUTLINE, stroke_width=6))
        if zone == "city":
            d.add(rect(x + bw / 2 - 6, y, 12, bh, shade(c, 1.3), opacity=0.7))
        else:
            d.add(line(x + 8, y + 8, x + bw - 8, y + bh - 8, shade(c, 0.7), 8))
            d.add(line(x + bw - 8, y + 8, x + 8, y + bh - 8, shade(c, 0.7), 8))
    return d


def make_post(zone, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    col = {"city": "#6a7078", "park": "#4a3a2a", "cemetery": "#2a2a30", "industrial": "#3a3a40",
           "military": "#5a4a30"}[zone]
    g = d.linear(0, 0, W, 0, [(0, shade(col, 1.5)), (1, shade(col, 0.7))])
    d.add(rect(2, 12, W - 4, H - 12, g, stroke=OUTLINE, stroke_width=3))
    if zone == "cemetery":
        d.add(poly([(0, 16), (W / 2, 0), (W, 16)], col))
    elif zone == "industrial":
        for y in range(40, H - 20, 60):
            d.add(rect(2, y, W - 4, 26, "#f0c83a"))
    elif zone == "military":
        for y in (50, 90, 130):
            d.add(line(0, y, W, y + 12, "#8a8a8a", 3))
    else:
        d.add(rect(0, 6, W, 14, shade(col, 0.8)))
    return d


def make_pebble(zone, w, h):
    d = Doc(w * U, h * U)
    col = {"city": "#7a7a7a", "park": "#4a9a3e", "cemetery": "#5a5448", "industrial": "#5a5a60",
           "military": "#8a7a3a"}[zone]
    if zone == "park":  # a tuft of grass
        for i in range(6):
            x = 3 + i * (d.w - 6) / 5
            d.add(poly([(x - 4, d.h), (x + (i % 3 - 1) * 3, 2), (x + 4, d.h)], shade(col, 0.9 + 0.05 * (i % 3))))
    else:
        d.add(ellipse(d.w / 2, d.h * 0.62, d.w / 2 - 2, d.h * 0.36, col, stroke=OUTLINE, stroke_width=3))
        d.add(ellipse(d.w * 0.4, d.h * 0.5, d.w * 0.15, d.h * 0.1, shade(col, 1.35)))
    return d


def make_stain(w, h):
    d = Doc(w * U, max(h * U, 6))
    d.add(ellipse(d.w / 2, d.h / 2, d.w / 2, d.h / 2, "#2a201a", opacity=0.75))
    return d


def make_platform(zone, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    if zone == "city":  # a brick wall
        d.add(rect(0, 0, W, H, "#7d5a48", stroke=OUTLINE, stroke_width=6))
        for row, y in enumerate(range(0, H, 30)):
            d.add(rect(0, y, W, 4, "#5a3e32"))
            for x in range(0 if row % 2 else 35, W, 70):
                d.add(rect(x, y, 4, 30, "#5a3e32"))
    elif zone == "park":  # an earth mound
        g = d.linear(0, 0, 0, H, [(0, "#7a5a34"), (1, "#4b3420")])
        d.add(rect(0, 0, W, H, g, rx=20, stroke=OUTLINE, stroke_width=6))
        p = Pick("mound")
        for _ in range(int(W / 50)):
            d.add(ellipse(p.range(20, W - 20), p.range(30, H - 20), 14, 9, "#8a6a44", opacity=0.6))
    elif zone == "cemetery":  # a crypt wall
        d.add(rect(0, 0, W, H, "#5a5650", stroke=OUTLINE, stroke_width=6))
        for x in range(60, W - 60, 140):
            d.add(path(f"M{x},{H} L{x},{H * 0.45} A40,40 0 0 1 {x + 80},{H * 0.45} L{x + 80},{H} Z", "#2a2628"))
    elif zone == "industrial":  # a steel deck on girders
        d.add(rect(0, 0, W, H, "#4a4f55", stroke=OUTLINE, stroke_width=6))
        for x in range(0, W - 60, 120):
            d.add(line(x + 10, 30, x + 110, H - 10, "#33373c", 12))
            d.add(line(x + 110, 30, x + 10, H - 10, "#33373c", 12))
        d.add(rect(0, 0, W, 30, "#5e646a"))
    else:
        d.add(rect(0, 0, W, H, "#5b5430", stroke=OUTLINE, stroke_width=6))
    return d


def make_platform_top(zone, w, h):
    d = Doc(w * U, max(h * U, 8))
    if zone == "industrial":
        d.add(rect(0, 0, d.w, d.h, "#1e1e22"))
        for x in range(-20, d.w, 50):
            d.add(poly([(x, d.h), (x + 25, d.h), (x + 45, 0), (x + 20, 0)], "#e0b830"))
    elif zone == "park":
        d.add(rect(0, 0, d.w, d.h, "#5fb84a", rx=6))
        for x in range(0, d.w, 12):
            d.add(poly([(x, d.h), (x + 6, 0), (x + 12, d.h)], "#4a9a3a"))
    else:
        c = {"city": "#a8a8a8", "cemetery": "#6a6a56", "military": "#7a7a3a"}[zone]
        d.add(rect(0, 0, d.w, d.h, c, stroke=OUTLINE, stroke_width=3))
    return d


def make_chimney(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, W, 0, [(0, "#7a5e50"), (1, "#4a3a34")])
    d.add(poly([(8, H), (18, 20), (W - 18, 20), (W - 8, H)], g, stroke=OUTLINE, stroke_width=6))
    d.add(rect(8, 0, W - 16, 30, "#3a2e2a", stroke=OUTLINE, stroke_width=6))
    for y in range(60, H, 50):
        d.add(rect(18, y, W - 36, 3, "#3e302a", opacity=0.7))
    return d


def make_hazard_band(w, h):
    d = Doc(w * U, max(h * U, 8))
    d.add(rect(0, 0, d.w, d.h, "#1e1e22"))
    for x in range(-20, d.w, 30):
        d.add(poly([(x, d.h), (x + 15, d.h), (x + 30, 0), (x + 15, 0)], "#e0b830"))
    return d


def make_pipe(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, 0, H, [(0, "#8a939c"), (0.45, "#5a6168"), (1, "#33383d")])
    d.add(rect(0, 4, W, H - 8, g, stroke=OUTLINE, stroke_width=5))
    for x in (12, W / 2 - 10, W - 32):
        d.add(rect(x, 0, 20, H, "#4a5056", rx=3, stroke=OUTLINE, stroke_width=4))
    return d


def make_tree_trunk(w, h, dead=False):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    col = "#2e2622" if dead else "#6b4423"
    g = d.linear(0, 0, W, 0, [(0, shade(col, 1.3)), (1, shade(col, 0.7))])
    if dead:  # a snapped top
        top = [(W * 0.18, H * 0.1), (W * 0.5, 0), (W * 0.82, H * 0.1)]
    else:  # a fork that the crown hides
        top = [(W * 0.15, 0), (W * 0.4, H * 0.1), (W * 0.6, H * 0.1), (W * 0.85, 0)]
    d.add(poly([(0, H)] + top + [(W, H)], g, stroke=OUTLINE, stroke_width=5, stroke_linejoin="round"))
    for y in range(40, H - 20, 70):
        d.add(line(W * 0.35, y, W * 0.45, y + 30, shade(col, 0.6), 4))
    return d


def make_crown(shades, w, h):
    d = Doc(w * U, h * U)
    r = d.w / 2
    base, dark, light = shades
    d.add(circle(r, r, r - 6, dark, stroke=OUTLINE, stroke_width=6))
    for dx, dy, rr in ((-0.35, 0.1, 0.45), (0.35, 0.05, 0.45), (0, -0.3, 0.5), (0, 0.3, 0.45)):
        d.add(circle(r + dx * r, r + dy * r, rr * r, base))
    d.add(circle(r - 0.25 * r, r - 0.35 * r, 0.22 * r, light, opacity=0.8))
    return d


def make_bush(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    d.add(path(f"M4,{H} Q0,{H * 0.4} {W * 0.25},{H * 0.35} Q{W * 0.35},0 {W * 0.55},{H * 0.2} "
               f"Q{W * 0.8},{H * 0.05} {W * 0.85},{H * 0.45} Q{W},{H * 0.55} {W - 4},{H} Z",
               "#3f8a3a", stroke=OUTLINE, stroke_width=6, stroke_linejoin="round"))
    d.add(ellipse(W * 0.4, H * 0.45, W * 0.14, H * 0.12, "#5aa84a", opacity=0.8))
    for x, c in ((0.3, "#e85a6a"), (0.6, "#f0d040"), (0.75, "#e85a6a")):
        d.add(circle(W * x, H * 0.6, 6, c))
    return d


def make_branch(w, h):
    d = Doc(w * U, max(h * U, 10))
    W, H = d.w, d.h
    d.add(poly([(0, H * 0.2), (W * 0.7, H * 0.35), (W, 0), (W * 0.75, H * 0.7), (0, H * 0.85)], "#2e2622",
               stroke=OUTLINE, stroke_width=3))
    return d


def make_tomb(w, h, arm=False):
    d = Doc(w * U, max(h * U, 10))
    W, H = d.w, d.h
    g = d.linear(0, 0, W, 0, [(0, "#a4a4ac"), (1, "#6a6a74")])
    if arm:  # the cross-piece
        d.add(rect(3, 3, W - 6, H - 6, g, rx=4, stroke=OUTLINE, stroke_width=6))
    else:  # the upright, a narrow post on a plinth
        d.add(rect(W * 0.36, 3, W * 0.28, H - 30, g, rx=4, stroke=OUTLINE, stroke_width=6))
        d.add(rect(3, H - 34, W - 6, 31, "#7a7a84", rx=3, stroke=OUTLINE, stroke_width=6))
        d.add(ellipse(W * 0.7, H - 8, W * 0.22, 8, "#4a7a3a", opacity=0.8))
    return d


def make_sandbags(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    rows = 3
    bh = H / rows
    for r in range(rows):
        y = H - (r + 1) * bh
        n = 4 - r % 2
        bw = W / 4
        x0 = 0 if r % 2 == 0 else bw / 2
        for i in range(n):
            x = x0 + i * bw
            if x + bw > W + 1:
                break
            c = "#b8a070" if (i + r) % 2 else "#a8905e"
            d.add(rect(x + 3, y + 3, bw - 6, bh - 4, c, rx=bh * 0.4, stroke=OUTLINE, stroke_width=5))
            d.add(line(x + bw * 0.5, y + 8, x + bw * 0.5, y + bh - 8, shade(c, 0.8), 3))
    return d


def make_tent(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, W, 0, [(0, "#7a8248"), (1, "#4e5430")])
    d.add(poly([(4, H - 2), (W * 0.2, H * 0.18), (W * 0.8, H * 0.18), (W - 4, H - 2)], g,
               stroke=OUTLINE, stroke_width=6, stroke_linejoin="round"))
    d.add(rect(W * 0.18, H * 0.14, W * 0.64, 14, "#5a6036", stroke=OUTLINE, stroke_width=4))
    d.add(line(W * 0.5, H * 0.18, W * 0.5, 4, "#3a3a2a", 6))
    return d


def make_tent_door(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    d.add(poly([(W * 0.5, 0), (W, H), (0, H)], "#2a301c", stroke=OUTLINE, stroke_width=4))
    d.add(poly([(W * 0.5, 0), (W * 0.75, H), (W * 0.62, H)], "#4e5430"))
    return d


def make_tower(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    col = "#5a4a30"
    d.add(rect(4, 0, 14, H, col, stroke=OUTLINE, stroke_width=4))
    d.add(rect(W - 18, 0, 14, H, col, stroke=OUTLINE, stroke_width=4))
    for y in range(0, H - 60, 90):
        d.add(line(12, y, W - 12, y + 90, shade(col, 0.8), 6))
        d.add(line(W - 12, y, 12, y + 90, shade(col, 0.8), 6))
    return d


def make_cabin(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    d.add(rect(10, H * 0.3, W - 20, H * 0.7 - 4, "#6a6a3a", stroke=OUTLINE, stroke_width=6))
    d.add(poly([(0, H * 0.32), (W / 2, 4), (W, H * 0.32)], "#4a4a28", stroke=OUTLINE, stroke_width=6))
    d.add(rect(W * 0.25, H * 0.45, W * 0.5, H * 0.22, "#e8c070", stroke=OUTLINE, stroke_width=4))
    d.add(rect(10, H - 20, W - 20, 16, "#4a4a28"))
    return d


def make_mine(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, 0, H, [(0, "#5a5a52"), (1, "#2a2a26")])
    d.add(path(f"M4,{H - 2} Q{W * 0.1},4 {W / 2},4 Q{W * 0.9},4 {W - 4},{H - 2} Z", g,
               stroke=OUTLINE, stroke_width=6))
    for x in (0.25, 0.5, 0.75):
        d.add(circle(W * x, H * 0.6, 5, "#1e1e1a"))
    return d


def make_fountain(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, 0, H, [(0, "#e8b83a"), (1, "#8a5a10")])
    d.add(rect(6, 6, W - 12, H - 12, g, rx=10, stroke=OUTLINE, stroke_width=6))
    d.add(rect(W / 2 - 10, H * 0.3, 20, H * 0.4, "#5a3a08"))
    return d


def make_rim(w, h):
    d = Doc(w * U, max(h * U, 8))
    g = d.linear(0, 0, 0, d.h, [(0, "#fff0a0"), (1, "#d8a828")])
    d.add(rect(0, 0, d.w, d.h, g, rx=4, stroke=OUTLINE, stroke_width=3))
    return d


def make_trampoline_bed(w, h):
    d = Doc(w * U, max(h * U, 8))
    g = d.linear(0, 0, 0, d.h, [(0, "#6af08a"), (1, "#1f9a40")])
    d.add(rect(0, 0, d.w, d.h, g, rx=d.h / 2, stroke=OUTLINE, stroke_width=4))
    return d


def make_leg(w, h):
    d = Doc(max(w * U, 8), h * U)
    d.add(rect(0, 0, d.w, d.h, "#d8d8d8", stroke=OUTLINE, stroke_width=2))
    return d


# ---------------------------------------------------------------------------------------------
# Backdrop (shared) art


def make_backdrop_far(w, h):
    d = Doc(w * U / 4, h * U / 4)  # a soft gradient; a quarter of the size keeps it small
    g = d.linear(0, 0, 0, d.h, [(0, "#2e2a44"), (0.6, "#6a4e5e"), (1, "#b07e6a")])
    d.add(rect(0, 0, d.w, d.h, g))
    return d


def make_sun(w, h):
    d = Doc(w * U, h * U)
    r = d.w / 2
    g = d.radial(r, r, r, [(0, "#fff8dc"), (0.45, "#ffe8a8"), (0.7, "#ffd08088"), (1, "#ffc06000")])
    d.add(circle(r, r, r, g))
    return d


def make_dead_zone(w, h):
    d = Doc(w * U / 4, h * U / 4)
    g = d.linear(0, 0, 0, d.h, [(0, "#3a5a2a"), (0.12, "#1e2a16"), (1, "#0e0a08")])
    d.add(rect(0, 0, d.w, d.h, g))
    p = Pick("dead zone")
    for _ in range(60):
        d.add(circle(p.range(0, d.w), p.range(2, 14), p.range(2, 6), "#7fd06a", opacity=0.5))
    return d


def make_transition_sky(w, h):
    d = Doc(w * U, h * U)
    # between two zones: the colours all the zones' skies share, towers thinning into hills, so
    # the far layer hands over from a street to open ground whichever zones it joins
    g = d.linear(0, 0, 0, d.h, [(0, "#2a2640"), (0.55, "#4a4260"), (0.8, "#6e5a68"), (1, "#6e5a68")])
    d.add(rect(0, 0, d.w, d.h, g))
    base = d.h - 3 * U
    far, mid = "#3e3a52", "#4a4660"
    p = Pick("transition sky")
    for _ in range(20):
        d.add(circle(p.range(20, d.w - 20), p.range(30, d.h * 0.45), p.range(2, 4), "#fff6e0",
                     opacity=round(p.range(0.2, 0.5), 2)))
    x = 0
    while x < d.w * 0.5:
        tw = p.range(90, 170)
        th = p.range(380, 120) * (1 - x / d.w)
        d.add(rect(x, base - th, tw, th + 10, far))
        x += tw + p.range(10, 40)
    hill = (f"M{fmt(d.w * 0.35)},{fmt(base + 10)} Q{fmt(d.w * 0.6)},{fmt(base - 260)} {fmt(d.w * 0.8)},"
            f"{fmt(base - 180)} Q{fmt(d.w * 0.92)},{fmt(base - 140)} {d.w},{fmt(base - 160)} L{d.w},{fmt(base + 10)} Z")
    d.add(path(hill, far))
    for x in range(int(d.w * 0.55), d.w - 60, 130):
        r = p.range(40, 70)
        d.add(circle(x, base - r * 0.8, r, mid))
    d.add(rect(0, base, d.w, d.h - base, shade(mid, 0.8)))
    return d


def make_sign_board(emblem, colour, w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    d.add(rect(4, 4, W - 8, H - 8, colour, rx=12, stroke=OUTLINE, stroke_width=6))
    cx, cy = W / 2, H / 2
    ink = "#2a2018"
    if emblem == "city":
        for i, (bw, bh) in enumerate(((50, 70), (60, 100), (50, 55))):
            x = cx - 85 + i * 58
            d.add(rect(x, cy + 45 - bh, bw, bh, ink))
    elif emblem == "park":
        d.add(rect(cx - 6, cy, 12, 45, ink))
        d.add(circle(cx, cy - 10, 38, ink))
    elif emblem == "cemetery":
        d.add(rect(cx - 8, cy - 50, 16, 100, ink))
        d.add(rect(cx - 32, cy - 25, 64, 16, ink))
    elif emblem == "industrial":
        d.add(rect(cx - 70, cy, 140, 45, ink))
        d.add(rect(cx + 20, cy - 55, 24, 60, ink))
        d.add(poly([(cx - 70, cy), (cx - 35, cy - 25), (cx - 35, cy), (cx, cy - 25), (cx, cy)], ink))
    elif emblem == "military":
        import math
        pts = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            rr = 50 if i % 2 == 0 else 20
            pts.append((cx + rr * math.cos(a), cy + 4 + rr * math.sin(a)))
        d.add(poly(pts, ink))
    else:  # the fair: a ferris wheel
        d.add(circle(cx, cy - 5, 42, "none", stroke=ink, stroke_width=8))
        for k in range(4):
            import math
            a = k * math.pi / 4
            d.add(line(cx - 42 * math.cos(a), cy - 5 - 42 * math.sin(a), cx + 42 * math.cos(a),
                       cy - 5 + 42 * math.sin(a), ink, 5))
        d.add(poly([(cx - 30, cy + 50), (cx, cy - 5), (cx + 30, cy + 50)], "none", stroke=ink, stroke_width=7))
    return d


def make_sign_edge(w, h):
    d = Doc(w * U, h * U)
    d.add(rect(3, 3, d.w - 6, d.h - 6, "#2a2018", rx=16))
    return d


def make_gate_pillar(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, W, 0, [(0, "#6a6470"), (1, "#36323c")])
    d.add(rect(3, 20, W - 6, H - 20, g, stroke=OUTLINE, stroke_width=6))
    d.add(rect(0, 0, W, 30, "#4a4650", stroke=OUTLINE, stroke_width=6))
    for y in range(70, H, 80):
        d.add(rect(8, y, W - 16, 4, "#2a2630"))
    return d


def make_gate_beam(w, h):
    d = Doc(w * U, h * U)
    W, H = d.w, d.h
    g = d.linear(0, 0, 0, H, [(0, "#6a6470"), (1, "#36323c")])
    d.add(rect(0, 3, W, H - 6, g, stroke=OUTLINE, stroke_width=6))
    for x in range(30, W - 20, 60):
        d.add(circle(x, H / 2, 8, "#ffd860"))
    return d


# ---------------------------------------------------------------------------------------------
# Which picture each flat shape becomes


ZONE_TITLE = {z: z.capitalize() for z in ZONES}
OURS = "^(Backdrop|" + "|".join(ZONE_TITLE.values()) + ") "


def variant(key, n):
    return zlib.crc32(key.encode()) % n


def role_of(path, zone, size, file_key):
    """(sprite name, bundle, maker, keep colour) for the renderer at `path`, or None."""
    Z = ZONE_TITLE.get(zone, "Backdrop")
    w, h = size
    p = re.sub(r"\d+", "#", path)
    last = p.split("/")[-1]
    parent = p.split("/")[-2] if p.count("/") >= 1 else ""

    if p.endswith("Model/Floor/Slice #"):
        return (f"{Z} Ground", zone, lambda: make_ground(zone, w, h), False)
    if p.endswith("Model/Floor/Slice #/Top"):
        return (f"{Z} Ground Top", zone, lambda: make_ground_top(zone, w, h), False)
    if p.endswith("Scenery/Sky"):
        return (f"{Z} Sky", zone, lambda: make_sky(zone, w, h), False)
    if "Obstacle Group" in p or "Obstacle" in parent:
        if last == "Body":
            return (f"{Z} Obstacle", zone, lambda: make_obstacle(zone, w, h), False)
        if last == "Band":
            return (f"{Z} Obstacle Band", zone, lambda: make_band(zone, w, h), False)
    if p.endswith("Colliders/Platform #"):
        return (f"{Z} Platform", zone, lambda: make_platform(zone, w, h), False)
    if p.endswith("Colliders/Platform #/Top"):
        return (f"{Z} Platform Top", zone, lambda: make_platform_top(zone, w, h), False)
    if p.endswith("Colliders/Slice #/Prop"):
        return (f"{Z} Pebble", zone, lambda: make_pebble(zone, w, h), False)
    if p.endswith("Props/Bin"):
        return (f"{Z} Bin", zone, lambda: make_bin(zone, w, h), False)
    if p.endswith("Props/Crates"):
        return (f"{Z} Crates", zone, lambda: make_crates(zone, w, h), False)
    if p.endswith("Props/Post"):
        return (f"{Z} Post", zone, lambda: make_post(zone, w, h), False)
    if p.endswith("Stains/Stain"):
        return ("Backdrop Stain", "scene", lambda: make_stain(w, h), False)
    if p.endswith("Fountains/Fountain #"):
        return ("Backdrop Fountain", "scene", lambda: make_fountain(w, h), False)
    if p.endswith("Fountains/Fountain #/Rim"):
        return ("Backdrop Fountain Rim", "scene", lambda: make_rim(w, h), False)
    if p.endswith("Lights/Lamp #") or p.endswith("Scenery/Lamp #"):
        return (f"{Z} Lamp Post", zone, lambda: make_pole({"city": "#3a3a3a", "park": "#33402a",
                                                           "cemetery": "#2a2420", "industrial": "#2a2a2e",
                                                           "military": "#2e3520"}.get(zone, "#3a3a3a"), w, h), False)
    if last == "Glow":
        return ("Backdrop Glow", "scene", lambda: make_glow(1.6, 1.6), True)
    if last.startswith("Light") and ("Lights/" in p or "Lamp" in p or "Mine" in p):
        return ("Backdrop Lamp", "scene", lambda: make_glow(0.7, 0.7, core=True), True)
    if p.endswith("Mine #/Body"):
        return ("Backdrop Mine", "scene", lambda: make_mine(w, h), False)
    if p.endswith("Mine #/Blast"):
        return ("Backdrop Blast", "scene", lambda: make_burst(w, h), True)
    if p.endswith("Trampoline #/Bed"):
        return ("Backdrop Trampoline", "scene", lambda: make_trampoline_bed(w, h), False)
    if p.endswith("Trampoline #/Leg #"):
        return ("Backdrop Trampoline Leg", "scene", lambda: make_leg(w, h), False)
    # zone scenery
    if p.endswith("Scenery/House #"):
        v = variant(file_key + path, len(CITY_WALLS))
        return (f"{Z} House {v + 1}", zone, lambda: make_house(CITY_WALLS[v], w, h), False)
    if p.endswith("Scenery/House #/Window #"):
        lit = variant(file_key + path, 5) < 3
        return (f"{Z} Window" + ("" if lit else " Dark"), zone, lambda: make_window(w, h, lit), False)
    if p.endswith("Scenery/Tree #"):
        return (f"{Z} Tree Trunk", zone, lambda: make_tree_trunk(w, h), False)
    if p.endswith("Scenery/Tree #/Crown"):
        v = variant(file_key + path, len(PARK_LEAVES))
        leaf = PARK_LEAVES[v]
        return (f"{Z} Tree Crown {v + 1}", zone,
                lambda: make_crown((leaf, shade(leaf, 0.7), shade(leaf, 1.35)), w, h), False)
    if p.endswith("Scenery/Bush #"):
        return (f"{Z} Bush", zone, lambda: make_bush(w, h), False)
    if p.endswith("Scenery/Dead Tree #"):
        return (f"{Z} Dead Tree", zone, lambda: make_tree_trunk(w, h, dead=True), False)
    if p.endswith("Scenery/Dead Tree #/Branch"):
        return (f"{Z} Branch", zone, lambda: make_branch(w, h), False)
    if p.endswith("Scenery/Tomb #"):
        return (f"{Z} Cross", zone, lambda: make_tomb(w, h), False)
    if p.endswith("Scenery/Tomb #/Arm"):
        return (f"{Z} Cross Arm", zone, lambda: make_tomb(w, h, arm=True), False)
    if p.endswith("Scenery/Chimney #"):
        return (f"{Z} Chimney", zone, lambda: make_chimney(w, h), False)
    if p.endswith("Scenery/Chimney #/Band"):
        return (f"{Z} Chimney Band", zone, lambda: make_hazard_band(w, h), False)
    if p.endswith("Scenery/Pipe #"):
        return (f"{Z} Pipe", zone, lambda: make_pipe(w, h), False)
    if p.endswith("Scenery/Sandbags #"):
        return (f"{Z} Sandbags", zone, lambda: make_sandbags(w, h), False)
    if p.endswith("Scenery/Tent #"):
        return (f"{Z} Tent", zone, lambda: make_tent(w, h), False)
    if p.endswith("Scenery/Tent #/Door"):
        return (f"{Z} Tent Door", zone, lambda: make_tent_door(w, h), False)
    if p.endswith("Scenery/Tower #"):
        return (f"{Z} Watchtower", zone, lambda: make_tower(w, h), False)
    if p.endswith("Scenery/Tower #/Cabin"):
        return (f"{Z} Watchtower Cabin", zone, lambda: make_cabin(w, h), False)
    return None


def transition_role(path, size):
    w, h = size
    p = re.sub(r"\d+", "#", path)
    last = p.split("/")[-1]
    if p.endswith("Model/Floor/Slice #"):
        return ("Backdrop Ground", "scene", lambda: make_ground("city", w, h), False)
    if p.endswith("Model/Floor/Slice #/Top"):
        return ("Backdrop Ground Top", "scene", lambda: make_ground_top("city", w, h), False)
    if p.endswith("Scenery/Sky"):
        return ("Backdrop Transition Sky", "scene", lambda: make_transition_sky(w, h), False)
    if p.endswith("Scenery/House #"):
        v = variant("transition" + path, len(CITY_WALLS))
        return (f"Backdrop House {v + 1}", "scene", lambda: make_house(CITY_WALLS[v], w, h), False)
    if p.endswith("Scenery/House #/Window #"):
        lit = variant("transition" + path, 5) < 3
        return ("Backdrop Window" + ("" if lit else " Dark"), "scene", lambda: make_window(w, h, lit), False)
    if p.endswith("Scenery/Lamp #"):
        return ("Backdrop Lamp Post", "scene", lambda: make_pole("#3a3a3a", w, h), False)
    if last == "Light":
        return ("Backdrop Lamp", "scene", lambda: make_glow(0.7, 0.7, core=True), True)
    m = re.search(r"Signs_Model/Cartel_(\w+)$", path)
    if m:
        return ("Backdrop Sign Post", "scene", lambda: make_pole("#4a3a2a", w, h), False)
    m = re.search(r"Signs_Model/Cartel_(\w+)/Board$", path)
    if m:
        zone = m.group(1)
        col = {"city": "#b0b0b0", "park": "#6fc85a", "cemetery": "#8a8a7a", "industrial": "#d8b230",
               "military": "#8a8a4a", "fair": "#e86ab0"}.get(zone, "#b0b0b0")
        return (f"Backdrop Sign {zone.capitalize()}", "scene", lambda: make_sign_board(zone, col, w, h), False)
    if p.endswith("/Board/Edge"):
        return ("Backdrop Sign Edge", "scene", lambda: make_sign_edge(w, h), False)
    if p.endswith("Gate Left") or p.endswith("Gate Right"):
        return ("Backdrop Gate Pillar", "scene", lambda: make_gate_pillar(w, h), False)
    if p.endswith("Gate Top"):
        return ("Backdrop Gate Beam", "scene", lambda: make_gate_beam(w, h), False)
    if p.endswith("Colliders/Slice #/Prop"):
        return ("Backdrop Pebble", "scene", lambda: make_pebble("city", w, h), False)
    return None


# ---------------------------------------------------------------------------------------------
# Template rewriting


class Writer:
    def __init__(self):
        self.pictures = {}  # (bundle, name) -> svg text
        self.sizes = {}     # (bundle, name) -> size it was made for

    def want(self, bundle, name, size, maker):
        key = (bundle, name)
        if key in self.pictures:
            return name
        if maker is None:
            return name
        self.pictures[key] = maker().text()
        self.sizes[key] = size
        return name


# The sizes most blocks use; a picture of another size carries its size in its name.
PLAIN_SIZES = {" Sky": (20, 15), " Ground": (20.02, 3), " Ground Top": (20.02, 0.2)}


def size_text(size):
    return "x".join(f"{round(float(v), 3):g}" for v in size)


def sprite_renderer(old, name, keep_colour):
    new = {"type": "SpriteRenderer", "sprite": name, "size": old["size"]}
    colour = old.get("color", "#ffffff")
    if keep_colour:
        new["color"] = colour
    elif len(colour) == 9 and colour.lower() != colour[:7].lower() + "ff":
        new["color"] = "#ffffff" + colour[7:]
    # whatever else the renderer carried (queue, order, material, visibility) stays
    for k, v in old.items():
        if k not in ("type", "shape", "size", "color", "sprite"):
            new[k] = v
    return new


def rewrite(node, path, decide, writer, stats):
    comps = node.get("components", [])
    for i, c in enumerate(comps):
        # a sprite this script wrote before is made again, so that a rerun gives the same files
        ours = c.get("type") == "SpriteRenderer" and re.match(OURS, c.get("sprite", ""))
        if c.get("type") != "ShapeRenderer" and not ours:
            continue
        r = decide(path, tuple(c["size"]))
        if r is None:
            stats["kept"].add(re.sub(r"\d+", "#", path))
            continue
        name, bundle, maker, keep = r
        size = tuple(c["size"])
        if not keep and not any(name.endswith(k) and size == v for k, v in PLAIN_SIZES.items()):
            # each size has its own picture, so that bricks and stripes are never stretched
            name = f"{name} {size_text(size)}"
        if writer is not None and maker is not None:
            writer.want(bundle, name, size, maker)
        comps[i] = sprite_renderer(c, name, keep)
        stats["done"] += 1
    for ch in node.get("children", []):
        rewrite(ch, f"{path}/{ch['name']}" if path else ch["name"], decide, writer, stats)


def dress_block(data, zone, file_name):
    """The renderers of one zone block, as this script draws them (used by the block tool)."""
    rewrite(data, "", lambda p, s: role_of(p, zone, s, file_name), None, {"done": 0, "kept": set()})
    return data


def dump_small(data):
    """The short backdrop templates keep their compact layout: one line per key."""
    keys = [f'  "{k}": {json.dumps(v, separators=(", ", ": "))}' for k, v in data.items()]
    return "{\n" + ",\n".join(keys) + "\n}\n"


def dump(data):
    return json.dumps(data, indent=1) + "\n"


def main():
    writer = Writer()
    stats = {"done": 0, "kept": set()}
    for zone in ZONES:
        folder = os.path.join(CONTENT, zone, "templates")
        for fname in sorted(os.listdir(folder)):
            if not fname.endswith(".json"):
                continue
            fpath = os.path.join(folder, fname)
            with open(fpath) as f:
                data = json.load(f)
            rewrite(data, "", lambda p, s, z=zone, k=fname: role_of(p, z, s, k), writer, stats)
            with open(fpath, "w") as f:
                f.write(dump(data))

    # the transition between zones
    tpath = os.path.join(CONTENT, "game", "templates", "Transition.json")
    with open(tpath) as f:
        data = json.load(f)
    rewrite(data, "", transition_role, writer, stats)
    with open(tpath, "w") as f:
        f.write(dump(data))

    # the backdrop behind everything, the sun and the pit under the ground
    backdrops = {
        "Background.json": ("Backdrop Far Sky", make_backdrop_far),
        "Background1.json": ("Backdrop Sun", make_sun),
        "DeadZone Effect.json": ("Backdrop Dead Zone", make_dead_zone),
    }
    for fname, (name, maker) in backdrops.items():
        bpath = os.path.join(CONTENT, "scene", "templates", fname)
        with open(bpath) as f:
            data = json.load(f)
        for i, c in enumerate(data.get("components", [])):
            if c.get("type") == "ShapeRenderer" or c.get("sprite") == name:
                w, h = c["size"]
                writer.want("scene", name, (w, h), lambda m=maker, w=w, h=h: m(w, h))
                data["components"][i] = sprite_renderer(c, name, False)
                stats["done"] += 1
        with open(bpath, "w") as f:
            f.write(dump_small(data))

    # the pictures; stale ones of this family go first so a renamed sprite leaves nothing behind
    for bundle in ZONES + ["scene"]:
        folder = os.path.join(CONTENT, bundle, "sprites")
        if os.path.isdir(folder):
            for fname in os.listdir(folder):
                prefix = "Backdrop " if bundle == "scene" else ZONE_TITLE[bundle] + " "
                if fname.endswith(".svg") and fname.startswith(prefix):
                    os.remove(os.path.join(folder, fname))
    for (bundle, name), text in sorted(writer.pictures.items()):
        folder = os.path.join(CONTENT, bundle, "sprites")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(text)
    print(f"{stats['done']} renderers, {len(writer.pictures)} pictures")
    for k in sorted(stats["kept"]):
        print("left as a shape:", k)


if __name__ == "__main__":
    main()
