#!/usr/bin/env python3
"""Writes the HUD and menu pictures as SVG: power-up icons and their large pictures, coins,
gems and the pick-up bubbles, the HUD's buttons and counters, achievement badges, avatars,
the gold and gem pack pictures and the device pictures. It also points the coin, gem and
pick-up templates' renderers at these pictures.

    tools/art/make_icons.py          write the pictures and the templates' renderers
    tools/art/make_icons.py --check  exit 1 when a committed file differs

One palette and one outline for the whole family; the output is the same on every run.
"""
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

INK = "#1a1020"  # the outline of every picture
LINE = 6  # outline width in art units

GOLD_HI, GOLD, GOLD_LO = "#fff2a0", "#ffc92a", "#b8720e"
GEM_HI, GEM, GEM_LO = "#dcffff", "#3fe8ff", "#0f6f99"
WHITE = "#ffffff"


def f(v):
    """A number as the files write it: short and the same on every machine."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in points)


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.ids = 0

    def grad(self, x1, y1, x2, y2, stops):
        self.ids += 1
        gid = "g%d" % self.ids
        s = "".join('<stop offset="%s" stop-color="%s"/>' % (f(o), c) for o, c in stops)
        self.defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" '
                         'x2="%s" y2="%s">%s</linearGradient>' % (gid, f(x1), f(y1), f(x2), f(y2), s))
        return "url(#%s)" % gid

    def radial(self, cx, cy, r, stops):
        self.ids += 1
        gid = "g%d" % self.ids
        s = "".join('<stop offset="%s" stop-color="%s"/>' % (f(o), c) for o, c in stops)
        self.defs.append('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" '
                         'r="%s">%s</radialGradient>' % (gid, f(cx), f(cy), f(r), s))
        return "url(#%s)" % gid

    @staticmethod
    def paint(fill, stroke, width, extra):
        a = ' fill="%s"' % (fill or "none")
        if stroke:
            a += ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (
                stroke, f(width))
        return a + extra

    def circle(self, cx, cy, r, fill, stroke=INK, width=LINE, extra=""):
        self.body.append('<circle cx="%s" cy="%s" r="%s"%s/>' % (
            f(cx), f(cy), f(r), self.paint(fill, stroke, width, extra)))

    def ellipse(self, cx, cy, rx, ry, fill, stroke=INK, width=LINE, extra=""):
        self.body.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>' % (
            f(cx), f(cy), f(rx), f(ry), self.paint(fill, stroke, width, extra)))

    def rect(self, x, y, w, h, fill, rx=0, stroke=INK, width=LINE, extra=""):
        self.body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s"%s/>' % (
            f(x), f(y), f(w), f(h), f(rx), self.paint(fill, stroke, width, extra)))

    def poly(self, points, fill, stroke=INK, width=LINE, extra=""):
        self.body.append('<polygon points="%s"%s/>' % (pts(points), self.paint(fill, stroke, width,
                                                                               extra)))

    def line(self, points, stroke=INK, width=LINE, extra=""):
        self.body.append('<polyline points="%s"%s/>' % (pts(points), self.paint(None, stroke, width,
                                                                                extra)))

    def path(self, d, fill, stroke=INK, width=LINE, extra=""):
        self.body.append('<path d="%s"%s/>' % (d, self.paint(fill, stroke, width, extra)))

    def group(self, transform, build):
        self.body.append('<g transform="%s">' % transform)
        build()
        self.body.append('</g>')

    def text(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
                % (self.w, self.h, self.w, self.h))
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return "\n".join([head, defs] + self.body + ["</svg>"]) + "\n"


def star_points(cx, cy, r_out, r_in, n=5, turn=-90):
    out = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def shade(hex_colour, k):
    """The colour made lighter (k > 0) or darker (k < 0)."""
    c = [int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)]
    if k >= 0:
        c = [round(v + (255 - v) * k) for v in c]
    else:
        c = [round(v * (1 + k)) for v in c]
    return "#%02x%02x%02x" % tuple(c)


# ---- Glyphs: drawn into a box of side s whose top left is (x, y) ----

def g_coin(svg, x, y, s):
    cx, cy, r = x + s / 2, y + s / 2, s * 0.44
    svg.circle(cx, cy, r, svg.radial(cx - r * 0.3, cy - r * 0.3, r * 1.4,
                                     [(0, GOLD_HI), (0.55, GOLD), (1, GOLD_LO)]))
    svg.circle(cx, cy, r * 0.68, None, GOLD_LO, max(2, s * 0.05))
    svg.rect(cx - r * 0.14, cy - r * 0.42, r * 0.28, r * 0.84, GOLD_HI, r * 0.1, GOLD_LO,
             max(2, s * 0.03))
    svg.ellipse(cx - r * 0.45, cy - r * 0.5, r * 0.18, r * 0.1, WHITE, None, extra=' opacity="0.8"')


def gem_points(x, y, s):
    return [(x + s * 0.22, y + s * 0.12), (x + s * 0.78, y + s * 0.12), (x + s * 0.96, y + s * 0.36),
            (x + s * 0.5, y + s * 0.94), (x + s * 0.04, y + s * 0.36)]


def g_gem(svg, x, y, s):
    svg.poly(gem_points(x, y, s), svg.grad(x, y, x + s, y + s, [(0, GEM_HI), (0.4, GEM), (1, GEM_LO)]))
    w = max(1.5, s * 0.025)
    svg.line([(x + s * 0.04, y + s * 0.36), (x + s * 0.96, y + s * 0.36)], GEM_LO, w)
    svg.line([(x + s * 0.22, y + s * 0.12), (x + s * 0.34, y + s * 0.36), (x + s * 0.5, y + s * 0.94),
              (x + s * 0.66, y + s * 0.36), (x + s * 0.78, y + s * 0.12)], GEM_LO, w)
    svg.line([(x + s * 0.34, y + s * 0.36), (x + s * 0.5, y + s * 0.12), (x + s * 0.66, y + s * 0.36)],
             GEM_LO, w)
    svg.poly([(x + s * 0.26, y + s * 0.17), (x + s * 0.44, y + s * 0.17), (x + s * 0.32, y + s * 0.32)],
             WHITE, None, extra=' opacity="0.75"')


def g_skull(svg, x, y, s, bone="#f2eee0"):
    cx = x + s / 2
    svg.path("M %s %s C %s %s %s %s %s %s C %s %s %s %s %s %s L %s %s L %s %s Z" % (
        f(x + s * 0.18), f(y + s * 0.62),
        f(x + s * 0.02), f(y + s * 0.1), f(x + s * 0.98), f(y + s * 0.1), f(x + s * 0.82), f(y + s * 0.62),
        f(x + s * 0.8), f(y + s * 0.7), f(x + s * 0.72), f(y + s * 0.72), f(x + s * 0.7), f(y + s * 0.8),
        f(x + s * 0.3), f(y + s * 0.8), f(x + s * 0.28), f(y + s * 0.7)),
        svg.grad(x, y, x, y + s, [(0, WHITE), (1, shade(bone, -0.15))]))
    svg.rect(x + s * 0.32, y + s * 0.74, s * 0.36, s * 0.18, bone, s * 0.04)
    for dx in (0.41, 0.5, 0.59):
        svg.line([(x + s * dx, y + s * 0.76), (x + s * dx, y + s * 0.9)], INK, max(2, s * 0.03))
    svg.ellipse(x + s * 0.35, y + s * 0.5, s * 0.1, s * 0.11, INK, None)
    svg.ellipse(x + s * 0.65, y + s * 0.5, s * 0.1, s * 0.11, INK, None)
    svg.poly([(cx, y + s * 0.6), (cx - s * 0.05, y + s * 0.69), (cx + s * 0.05, y + s * 0.69)], INK, None)


def g_magnet(svg, x, y, s):
    t = s * 0.22  # the bar's thickness
    r_out = s * 0.4
    cx, top = x + s / 2, y + s * 0.12
    base = y + s * 0.5
    d = ("M %s %s L %s %s A %s %s 0 0 0 %s %s L %s %s L %s %s L %s %s A %s %s 0 0 1 %s %s L %s %s Z"
         % (f(cx - r_out), f(top), f(cx - r_out), f(base), f(r_out), f(r_out), f(cx + r_out), f(base),
            f(cx + r_out), f(top), f(cx + r_out - t), f(top), f(cx + r_out - t), f(base),
            f(r_out - t), f(r_out - t), f(cx - r_out + t), f(base), f(cx - r_out + t), f(top)))
    svg.path(d, svg.grad(x, y, x + s, y + s, [(0, "#ff7a6a"), (0.5, "#e03030"), (1, "#8a1420")]))
    for side in (-1, 1):
        px = cx - r_out if side < 0 else cx + r_out - t
        svg.rect(px, top, t, s * 0.16, svg.grad(px, top, px + t, top, [(0, "#ffffff"), (1, "#9aa6b8")]),
                 0)
    svg.line([(cx - r_out * 0.62, base + s * 0.05), (cx - r_out * 0.3, base + r_out * 0.6)],
             "#ffb0a0", max(2, s * 0.04), ' opacity="0.8"')


def g_trex(svg, x, y, s):
    green, dark = "#4cc23f", "#1f6a22"
    body = svg.grad(x, y, x, y + s, [(0, "#8ee66b"), (0.6, green), (1, dark)])
    svg.path("M %s %s L %s %s Q %s %s %s %s L %s %s Q %s %s %s %s L %s %s L %s %s L %s %s Z" % (
        f(x + s * 0.12), f(y + s * 0.9), f(x + s * 0.16), f(y + s * 0.36),
        f(x + s * 0.2), f(y + s * 0.1), f(x + s * 0.56), f(y + s * 0.12),
        f(x + s * 0.86), f(y + s * 0.18), f(x + s * 0.96), f(y + s * 0.3), f(x + s * 0.94), f(y + s * 0.5),
        f(x + s * 0.6), f(y + s * 0.52), f(x + s * 0.5), f(y + s * 0.6), f(x + s * 0.52), f(y + s * 0.9)),
        body)
    for i in range(5):  # the upper teeth
        tx = x + s * (0.64 + i * 0.06)
        svg.poly([(tx, y + s * 0.5), (tx + s * 0.05, y + s * 0.5), (tx + s * 0.025, y + s * 0.58)],
                 WHITE, INK, 2)
    svg.circle(x + s * 0.5, y + s * 0.26, s * 0.07, WHITE, INK, 3)
    svg.circle(x + s * 0.52, y + s * 0.27, s * 0.03, INK, None)
    svg.line([(x + s * 0.42, y + s * 0.16), (x + s * 0.58, y + s * 0.19)], INK, 4)
    svg.ellipse(x + s * 0.88, y + s * 0.26, s * 0.02, s * 0.015, INK, None)


def g_coffin(svg, x, y, s):
    wood = svg.grad(x, y, x + s, y, [(0, "#a8703a"), (0.5, "#7a4a22"), (1, "#4a2a12")])
    svg.poly([(x + s * 0.36, y + s * 0.04), (x + s * 0.64, y + s * 0.04), (x + s * 0.8, y + s * 0.3),
              (x + s * 0.66, y + s * 0.96), (x + s * 0.34, y + s * 0.96), (x + s * 0.2, y + s * 0.3)], wood)
    svg.poly([(x + s * 0.4, y + s * 0.12), (x + s * 0.6, y + s * 0.12), (x + s * 0.71, y + s * 0.31),
              (x + s * 0.6, y + s * 0.88), (x + s * 0.4, y + s * 0.88), (x + s * 0.29, y + s * 0.31)],
             None, "#c89058", 3)
    svg.rect(x + s * 0.46, y + s * 0.2, s * 0.08, s * 0.42, "#f0d070", s * 0.02, INK, 3)
    svg.rect(x + s * 0.36, y + s * 0.3, s * 0.28, s * 0.08, "#f0d070", s * 0.02, INK, 3)


def g_board(svg, x, y, s):
    svg.ellipse(x + s * 0.5, y + s * 0.8, s * 0.4, s * 0.08, "#5ff2ff", None, extra=' opacity="0.45"')
    svg.path("M %s %s L %s %s Q %s %s %s %s L %s %s Q %s %s %s %s Z" % (
        f(x + s * 0.14), f(y + s * 0.5), f(x + s * 0.86), f(y + s * 0.42),
        f(x + s * 1.0), f(y + s * 0.42), f(x + s * 0.9), f(y + s * 0.58),
        f(x + s * 0.16), f(y + s * 0.66), f(x + s * 0.0), f(y + s * 0.66), f(x + s * 0.14), f(y + s * 0.5)),
        svg.grad(x, y + s * 0.4, x, y + s * 0.66, [(0, "#9af0ff"), (0.5, "#26b8e8"), (1, "#0c5a8a")]))
    svg.line([(x + s * 0.22, y + s * 0.55), (x + s * 0.8, y + s * 0.49)], "#ffffff", 3, ' opacity="0.8"')
    for cx in (0.3, 0.7):
        svg.ellipse(x + s * cx, y + s * (0.69 - cx * 0.1), s * 0.08, s * 0.04, "#ffe060", INK, 3)


def dog_head(svg, x, y, s, fur="#c08a4a", dark="#7a4e22"):
    svg.ellipse(x + s * 0.2, y + s * 0.42, s * 0.12, s * 0.24, dark, INK, LINE,
                ' transform="rotate(20 %s %s)"' % (f(x + s * 0.2), f(y + s * 0.42)))
    svg.ellipse(x + s * 0.8, y + s * 0.42, s * 0.12, s * 0.24, dark, INK, LINE,
                ' transform="rotate(-20 %s %s)"' % (f(x + s * 0.8), f(y + s * 0.42)))
    svg.circle(x + s * 0.5, y + s * 0.5, s * 0.32, svg.radial(x + s * 0.42, y + s * 0.38, s * 0.4,
                                                              [(0, shade(fur, 0.35)), (1, fur)]))
    svg.ellipse(x + s * 0.5, y + s * 0.66, s * 0.18, s * 0.13, "#f4e2c8")
    svg.ellipse(x + s * 0.5, y + s * 0.6, s * 0.07, s * 0.05, INK, None)
    svg.circle(x + s * 0.38, y + s * 0.46, s * 0.045, INK, None)
    svg.circle(x + s * 0.62, y + s * 0.46, s * 0.045, INK, None)
    svg.circle(x + s * 0.39, y + s * 0.45, s * 0.015, WHITE, None)
    svg.circle(x + s * 0.63, y + s * 0.45, s * 0.015, WHITE, None)


def g_jetpack_dog(svg, x, y, s):
    for dx in (0.24, 0.66):  # the flames below the pack
        svg.poly([(x + s * dx, y + s * 0.78), (x + s * (dx + 0.1), y + s * 0.78),
                  (x + s * (dx + 0.05), y + s * 1.0)], "#ff8a2a", "#ffd23f", 3)
        svg.rect(x + s * dx, y + s * 0.5, s * 0.1, s * 0.3, "#9aa6b8", s * 0.03, INK, 4)
    dog_head(svg, x + s * 0.05, y - s * 0.04, s * 0.9)
    svg.rect(x + s * 0.3, y + s * 0.3, s * 0.4, s * 0.1, "#3a3a48", s * 0.05, INK, 3)
    svg.circle(x + s * 0.39, y + s * 0.35, s * 0.06, "#9af0ff", INK, 3)
    svg.circle(x + s * 0.61, y + s * 0.35, s * 0.06, "#9af0ff", INK, 3)


def g_samurai_dog(svg, x, y, s):
    svg.line([(x + s * 0.12, y + s * 0.92), (x + s * 0.9, y + s * 0.08)], INK, s * 0.1)
    svg.line([(x + s * 0.2, y + s * 0.83), (x + s * 0.88, y + s * 0.1)], "#e8eef8", s * 0.05)
    svg.line([(x + s * 0.08, y + s * 0.96), (x + s * 0.2, y + s * 0.83)], "#c03030", s * 0.07)
    dog_head(svg, x + s * 0.05, y + s * 0.02, s * 0.9, "#e8e0d0", "#a08060")
    svg.rect(x + s * 0.22, y + s * 0.25, s * 0.56, s * 0.09, "#d02828", s * 0.03, INK, 3)
    svg.poly([(x + s * 0.76, y + s * 0.28), (x + s * 0.92, y + s * 0.22), (x + s * 0.88, y + s * 0.34)],
             "#d02828", INK, 3)
    svg.circle(x + s * 0.5, y + s * 0.295, s * 0.035, WHITE, None)


def g_zombie(svg, x, y, s, skin="#7ab05a"):
    svg.path("M %s %s Q %s %s %s %s Q %s %s %s %s L %s %s Q %s %s %s %s Z" % (
        f(x + s * 0.16), f(y + s * 0.5), f(x + s * 0.16), f(y + s * 0.08), f(x + s * 0.5), f(y + s * 0.08),
        f(x + s * 0.86), f(y + s * 0.08), f(x + s * 0.84), f(y + s * 0.5), f(x + s * 0.78), f(y + s * 0.86),
        f(x + s * 0.5), f(y + s * 0.96), f(x + s * 0.22), f(y + s * 0.86)),
        svg.grad(x, y, x, y + s, [(0, shade(skin, 0.3)), (1, shade(skin, -0.3))]))
    svg.circle(x + s * 0.36, y + s * 0.44, s * 0.1, "#fff6b0", INK, 3)
    svg.circle(x + s * 0.64, y + s * 0.46, s * 0.07, "#fff6b0", INK, 3)
    svg.circle(x + s * 0.37, y + s * 0.45, s * 0.035, "#c02020", None)
    svg.circle(x + s * 0.64, y + s * 0.47, s * 0.025, "#c02020", None)
    svg.path("M %s %s Q %s %s %s %s" % (f(x + s * 0.34), f(y + s * 0.74), f(x + s * 0.5), f(y + s * 0.66),
                                         f(x + s * 0.68), f(y + s * 0.76)), None, INK, 4)
    svg.line([(x + s * 0.44, y + s * 0.71), (x + s * 0.45, y + s * 0.77)], INK, 3)
    svg.line([(x + s * 0.56, y + s * 0.7), (x + s * 0.57, y + s * 0.76)], INK, 3)
    svg.path("M %s %s L %s %s L %s %s" % (f(x + s * 0.3), f(y + s * 0.14), f(x + s * 0.38), f(y + s * 0.24),
                                           f(x + s * 0.34), f(y + s * 0.3)), None, shade(skin, -0.45), 3)


def g_star(svg, x, y, s, fill="#ffd23f"):
    svg.poly(star_points(x + s / 2, y + s * 0.53, s * 0.46, s * 0.2),
             svg.grad(x, y, x, y + s, [(0, "#fff2a0"), (1, shade(fill, -0.2))]))


def g_trophy(svg, x, y, s):
    cup = svg.grad(x, y, x + s, y, [(0, GOLD_HI), (0.5, GOLD), (1, GOLD_LO)])
    svg.path("M %s %s Q %s %s %s %s" % (f(x + s * 0.26), f(y + s * 0.2), f(x + s * 0.02), f(y + s * 0.3),
                                         f(x + s * 0.3), f(y + s * 0.5)), None, INK, s * 0.1)
    svg.path("M %s %s Q %s %s %s %s" % (f(x + s * 0.74), f(y + s * 0.2), f(x + s * 0.98), f(y + s * 0.3),
                                         f(x + s * 0.7), f(y + s * 0.5)), None, INK, s * 0.1)
    svg.path("M %s %s L %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
        f(x + s * 0.22), f(y + s * 0.12), f(x + s * 0.78), f(y + s * 0.12),
        f(x + s * 0.78), f(y + s * 0.56), f(x + s * 0.5), f(y + s * 0.6),
        f(x + s * 0.22), f(y + s * 0.56), f(x + s * 0.22), f(y + s * 0.12)), cup)
    svg.rect(x + s * 0.44, y + s * 0.58, s * 0.12, s * 0.18, GOLD)
    svg.rect(x + s * 0.28, y + s * 0.76, s * 0.44, s * 0.14, GOLD_LO, s * 0.03)


def g_boot(svg, x, y, s):
    svg.path("M %s %s L %s %s L %s %s Q %s %s %s %s L %s %s L %s %s Z" % (
        f(x + s * 0.3), f(y + s * 0.1), f(x + s * 0.56), f(y + s * 0.1), f(x + s * 0.56), f(y + s * 0.56),
        f(x + s * 0.92), f(y + s * 0.6), f(x + s * 0.92), f(y + s * 0.8), f(x + s * 0.92), f(y + s * 0.88),
        f(x + s * 0.3), f(y + s * 0.88)),
        svg.grad(x, y, x + s, y + s, [(0, "#ff7a5a"), (1, "#b02020")]))
    svg.rect(x + s * 0.28, y + s * 0.8, s * 0.66, s * 0.1, WHITE, s * 0.03)
    for i in range(3):
        svg.line([(x + s * 0.06, y + s * (0.3 + i * 0.16)), (x + s * 0.2, y + s * (0.3 + i * 0.16))],
                 WHITE, 4)


def g_hat(svg, x, y, s, band="#d02828"):
    svg.ellipse(x + s * 0.5, y + s * 0.76, s * 0.44, s * 0.1, "#2a2a38")
    svg.rect(x + s * 0.26, y + s * 0.16, s * 0.48, s * 0.6, svg.grad(x, y, x + s, y, [
        (0, "#50506a"), (1, "#1e1e2a")]), s * 0.04)
    svg.rect(x + s * 0.26, y + s * 0.56, s * 0.48, s * 0.1, band, 0, INK, 3)


def g_spring(svg, x, y, s):
    pts_ = []
    for i in range(9):
        pts_.append((x + s * (0.24 if i % 2 == 0 else 0.76), y + s * (0.84 - i * 0.08)))
    svg.line(pts_, INK, s * 0.12)
    svg.line(pts_, "#c8d0e0", s * 0.06)
    svg.rect(x + s * 0.14, y + s * 0.84, s * 0.72, s * 0.08, "#606878", s * 0.02, INK, 3)
    svg.rect(x + s * 0.14, y + s * 0.1, s * 0.72, s * 0.08, "#e03030", s * 0.02, INK, 3)


def g_sword(svg, x, y, s):
    svg.line([(x + s * 0.2, y + s * 0.8), (x + s * 0.86, y + s * 0.14)], INK, s * 0.14)
    svg.line([(x + s * 0.24, y + s * 0.76), (x + s * 0.84, y + s * 0.16)], "#e8eef8", s * 0.07)
    svg.line([(x + s * 0.18, y + s * 0.6), (x + s * 0.4, y + s * 0.82)], "#f0d070", s * 0.09)
    svg.line([(x + s * 0.08, y + s * 0.92), (x + s * 0.26, y + s * 0.74)], "#c03030", s * 0.09)


def g_moon(svg, x, y, s):
    svg.circle(x + s * 0.5, y + s * 0.5, s * 0.4, "#fff6c0")
    svg.circle(x + s * 0.64, y + s * 0.4, s * 0.34, "#3a2a60", None)
    svg.circle(x + s * 0.3, y + s * 0.6, s * 0.05, "#e8dc90", None)


def g_clock(svg, x, y, s):
    svg.circle(x + s * 0.5, y + s * 0.52, s * 0.4, "#f4f4f8")
    svg.line([(x + s * 0.5, y + s * 0.52), (x + s * 0.5, y + s * 0.26)], INK, 5)
    svg.line([(x + s * 0.5, y + s * 0.52), (x + s * 0.7, y + s * 0.6)], INK, 5)
    svg.rect(x + s * 0.42, y + s * 0.02, s * 0.16, s * 0.1, "#c03030", s * 0.02, INK, 3)


def g_bag(svg, x, y, s):
    svg.path("M %s %s Q %s %s %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
        f(x + s * 0.36), f(y + s * 0.22), f(x + s * 0.0), f(y + s * 0.6), f(x + s * 0.2), f(y + s * 0.92),
        f(x + s * 0.5), f(y + s * 1.0), f(x + s * 0.8), f(y + s * 0.92), f(x + s * 1.0), f(y + s * 0.6),
        f(x + s * 0.64), f(y + s * 0.22)),
        svg.grad(x, y, x + s, y + s, [(0, "#e8c890"), (1, "#9a6a30")]))
    svg.rect(x + s * 0.34, y + s * 0.14, s * 0.32, s * 0.1, "#7a4a22", s * 0.04, INK, 3)
    g_coin(svg, x + s * 0.3, y + s * 0.46, s * 0.4)


def g_chest(svg, x, y, s):
    svg.rect(x + s * 0.08, y + s * 0.42, s * 0.84, s * 0.46, "#8a5a2a", s * 0.04)
    svg.path("M %s %s Q %s %s %s %s Z" % (f(x + s * 0.08), f(y + s * 0.44), f(x + s * 0.5), f(y + s * 0.0),
                                           f(x + s * 0.92), f(y + s * 0.44)), "#a8703a")
    svg.rect(x + s * 0.44, y + s * 0.36, s * 0.12, s * 0.2, "#f0d070", s * 0.02, INK, 3)
    for i, cx in enumerate((0.24, 0.5, 0.76)):
        svg.circle(x + s * cx, y + s * 0.36 - i % 2 * s * 0.04, s * 0.06, GOLD, INK, 3)


def g_dino_foot(svg, x, y, s):
    svg.ellipse(x + s * 0.5, y + s * 0.62, s * 0.3, s * 0.26, "#4cc23f")
    for dx, dy in ((0.24, 0.3), (0.5, 0.2), (0.76, 0.3)):
        svg.poly([(x + s * (dx - 0.07), y + s * (dy + 0.16)), (x + s * (dx + 0.07), y + s * (dy + 0.16)),
                  (x + s * dx, y + s * (dy - 0.1))], WHITE, INK, 3)


def g_hands(svg, x, y, s):
    for side in (-1, 1):
        cx = x + s * (0.5 + side * 0.22)
        svg.rect(cx - s * 0.12, y + s * 0.3, s * 0.24, s * 0.5, "#7ab05a", s * 0.1)
        for i in range(3):
            svg.rect(cx - s * 0.12 + i * s * 0.08, y + s * 0.14, s * 0.08, s * 0.22, "#7ab05a", s * 0.04,
                     INK, 3)


GLYPHS = {
    "coin": g_coin, "gem": g_gem, "skull": g_skull, "magnet": g_magnet, "trex": g_trex,
    "coffin": g_coffin, "board": g_board, "jetdog": g_jetpack_dog, "samuraidog": g_samurai_dog,
    "zombie": g_zombie, "star": g_star, "trophy": g_trophy, "boot": g_boot, "hat": g_hat,
    "spring": g_spring, "sword": g_sword, "moon": g_moon, "clock": g_clock, "bag": g_bag,
    "chest": g_chest, "dinofoot": g_dino_foot, "hands": g_hands,
}


# ---- Power-up icons and their large pictures ("general") ----

POWER_UPS = [  # name, glyph, the medallion's colour
    ("Magnet", "magnet", "#ffe9e0"),
    ("T Rex", "trex", "#e4ffd8"),
    ("Dancing Coffin", "coffin", "#ffe9c8"),
    ("Hoverboard", "board", "#dcf6ff"),
    ("Jetpack Dog", "jetdog", "#fff0c0"),
    ("Samurai Dog", "samuraidog", "#ffe0e0"),
]


def medallion(svg, size, light, ring="#ffd23f"):
    c = size / 2
    svg.circle(c, c, c - LINE, svg.radial(c * 0.8, c * 0.7, c * 1.1, [(0, WHITE), (0.6, light),
                                                                       (1, shade(light, -0.3))]))
    svg.circle(c, c, c - LINE * 2.2, None, ring, LINE * 0.8)


def power_up_icon(glyph, light, size):
    svg = Svg(size, size)
    medallion(svg, size, light)
    GLYPHS[glyph](svg, size * 0.2, size * 0.2, size * 0.6)
    return svg.text()


def power_up_picture(glyph, light, size):
    """The big picture of the power-up's cinematic: a burst of rays behind the glyph."""
    svg = Svg(size, size)
    c = size / 2
    svg.circle(c, c, c - LINE, svg.radial(c, c, c, [(0, WHITE), (0.5, light), (1, "#ffb020")]))
    rays = []
    for i in range(12):
        a0 = math.radians(i * 30)
        a1 = math.radians(i * 30 + 12)
        rays.append([(c, c), (c + (c - LINE * 2) * math.cos(a0), c + (c - LINE * 2) * math.sin(a0)),
                     (c + (c - LINE * 2) * math.cos(a1), c + (c - LINE * 2) * math.sin(a1))])
    for r in rays:
        svg.poly(r, WHITE, None, extra=' opacity="0.55"')
    svg.circle(c, c, c - LINE, None, INK, LINE)
    GLYPHS[glyph](svg, size * 0.16, size * 0.16, size * 0.68)
    return svg.text()


# ---- Coins, gems and the pick-ups (world sprites: 100 art units a world unit) ----

def coin_sprite():
    svg = Svg(64, 64)
    g_coin(svg, 0, 0, 64)
    return svg.text()


def gem_sprite():
    svg = Svg(60, 60)
    g_gem(svg, 3, 3, 54)
    return svg.text()


def pickup_bubble(glyph, light):
    """A pick-up: a glowing bubble with the power-up inside (125 units: the old glow's size)."""
    svg = Svg(126, 126)
    c = 63
    svg.circle(c, c, 60, svg.radial(c, c, 60, [(0, WHITE), (0.7, light), (1, light)]), None,
               extra=' opacity="0.45"')
    svg.circle(c, c, 48, svg.radial(c - 14, c - 16, 64, [(0, WHITE), (0.55, light),
                                                         (1, shade(light, -0.35))]))
    GLYPHS[glyph](svg, c - 30, c - 30, 60)
    svg.ellipse(c - 20, c - 28, 12, 6, WHITE, None, extra=' opacity="0.8"')
    return svg.text()


# ---- HUD pictures ("game") ----

def hud_button(kind):
    svg = Svg(168, 168)
    c = 84
    base = {"Jump": "#3fae3a", "Dash": "#ff8a2a", "Pause": "#2a3d52"}[kind]
    svg.circle(c, c, c - LINE, svg.radial(c - 20, c - 24, 110, [(0, shade(base, 0.45)), (1, base)]),
               INK, LINE, ' fill-opacity="0.78"')
    svg.circle(c, c, c - LINE * 2.4, None, WHITE, LINE * 0.7, ' opacity="0.65"')
    if kind == "Jump":
        # Above the middle: the button's translated word sits under it.
        svg.poly([(c, 24), (c + 38, 64), (c + 17, 64), (c + 17, 94), (c - 17, 94), (c - 17, 64),
                  (c - 38, 64)], WHITE)
    elif kind == "Dash":
        for dx in (-24, 10):
            svg.poly([(c + dx - 16, 34), (c + dx + 22, 66), (c + dx - 16, 98), (c + dx - 4, 66)],
                     WHITE)
    else:
        svg.rect(c - 34, 46, 24, 76, WHITE, 6)
        svg.rect(c + 10, 46, 24, 76, WHITE, 6)
    return svg.text()


def hud_coin():
    svg = Svg(64, 64)
    g_coin(svg, 2, 2, 60)
    return svg.text()


def hud_gem():
    svg = Svg(64, 64)
    g_gem(svg, 3, 3, 58)
    return svg.text()


# ---- Achievement badges ("achievements") ----

TIERS = {"bronze": ("#e8a060", "#8a4a1a"), "silver": ("#eef2f8", "#7a8494"),
         "gold": ("#ffe070", "#b07a10"), "purple": ("#d0a0ff", "#5a2a9a"),
         "green": ("#a0f0a0", "#2a7a3a"), "blue": ("#a0dcff", "#1a5a9a")}

BADGES = {  # name: glyph, tier
    "Zombie Killer": ("zombie", "bronze"), "Zombie Slayer": ("zombie", "silver"),
    "Zombienator": ("zombie", "gold"), "Stop The Apocalypse": ("skull", "purple"),
    "Pocket Money": ("coin", "bronze"), "Bling Bling": ("coin", "silver"),
    "The Gold Is All Mine": ("chest", "gold"), "Treasure Hunter": ("bag", "silver"),
    "Gem Maniac": ("gem", "blue"), "See You At Forbes": ("trophy", "gold"),
    "Legs Of Steel": ("boot", "bronze"), "Marathon Man": ("boot", "silver"),
    "Run Like The Devil": ("boot", "gold"), "Survivor": ("clock", "bronze"),
    "I'm Legend": ("moon", "silver"), "Omega Man": ("moon", "gold"),
    "Here They Are": ("hands", "green"), "One Of Us": ("zombie", "green"),
    "Jurassic Power": ("trex", "green"), "Extinction": ("dinofoot", "gold"),
    "Doctor Hammond": ("trex", "silver"), "Eat This": ("dinofoot", "bronze"),
    "Coffin Joe": ("coffin", "bronze"), "Coffin Surfing": ("coffin", "silver"),
    "Disco Coffin": ("coffin", "purple"), "Boing": ("spring", "bronze"),
    "Bouncer": ("spring", "silver"), "Kangaroo": ("spring", "gold"),
    "Laika": ("jetdog", "blue"), "Canine Fury": ("samuraidog", "silver"),
    "Shogun": ("sword", "gold"), "Slasher": ("sword", "bronze"),
    "Shadow Dancer": ("board", "purple"),
    "Hat Lv1": ("hat", "bronze"), "Hat Lv2": ("hat", "silver"), "Hat Lv3": ("hat", "gold"),
    "Hat Lv4": ("hat", "purple"), "Hat Lv5": ("hat", "blue"),
}


def badge(glyph, tier, stars):
    """A shield of the tier's metal with the glyph and 0 to 5 small stars under it."""
    svg = Svg(128, 128)
    light, dark = TIERS[tier]
    shield = [(64, 6), (116, 22), (112, 74), (64, 122), (16, 74), (12, 22)]
    svg.poly(shield, svg.grad(0, 0, 128, 128, [(0, shade(light, 0.5)), (0.5, light), (1, dark)]))
    svg.poly([(64, 18), (104, 30), (101, 70), (64, 108), (27, 70), (24, 30)],
             svg.radial(56, 44, 70, [(0, "#3a3050"), (1, "#1a1428")]), dark, 3)
    GLYPHS[glyph](svg, 34, 26, 60)
    for i in range(stars):
        x = 64 + (i - (stars - 1) / 2) * 14
        svg.poly(star_points(x, 96, 7, 3), "#ffd23f", INK, 2)
    return svg.text()


# ---- Avatars ("avatar") ----

def avatar(name, colors):
    main, second = colors[0], colors[1] if len(colors) > 1 else WHITE
    svg = Svg(128, 128)
    svg.rect(4, 4, 120, 120, svg.radial(50, 40, 120, [(0, shade(main, 0.55)), (1, shade(main, -0.2))]),
             22)
    kind = name[len("avatar_"):]
    if kind == "tobrin":
        svg.circle(64, 70, 36, svg.radial(56, 60, 44, [(0, shade(second, 0.4)), (1, second)]))
        svg.path("M 26 62 Q 30 24 64 24 Q 98 24 102 62 L 112 66 L 26 62 Z", "#3b6fd1")
        svg.rect(40, 56, 50, 8, "#274a94", 4, None)
        svg.circle(52, 76, 5, INK, None)
        svg.circle(76, 76, 5, INK, None)
        svg.path("M 50 90 Q 64 102 78 90", None, INK, 5)
    elif kind == "zombie":
        g_zombie(svg, 18, 16, 92, "#7ab05a")
    elif kind == "skull":
        g_skull(svg, 16, 14, 96)
    elif kind == "dog":
        dog_head(svg, 10, 10, 108, "#c08a4a", "#7a4e22")
    elif kind == "bat":
        wing = "M 64 60 Q 40 36 12 46 Q 22 58 18 72 Q 32 64 40 78 Q 48 66 64 74 Z"
        svg.path(wing, "#3a2a50")
        svg.group("translate(128 0) scale(-1 1)", lambda: svg.path(wing, "#3a2a50"))
        svg.ellipse(64, 66, 18, 22, "#4a3a64")
        svg.poly([(50, 48), (54, 34), (60, 48)], "#4a3a64", INK, 4)
        svg.poly([(68, 48), (74, 34), (78, 48)], "#4a3a64", INK, 4)
        svg.circle(57, 62, 4, "#ff4040", None)
        svg.circle(71, 62, 4, "#ff4040", None)
        svg.poly([(58, 76), (61, 84), (64, 76)], WHITE, None)
        svg.poly([(64, 76), (67, 84), (70, 76)], WHITE, None)
    elif kind == "balloon":
        svg.line([(64, 92), (60, 108), (66, 122)], INK, 3)
        svg.ellipse(64, 56, 34, 40, svg.radial(52, 40, 50, [(0, "#ff9ac0"), (1, "#c02060")]))
        svg.poly([(58, 98), (70, 98), (64, 90)], "#c02060", INK, 3)
        svg.ellipse(50, 40, 8, 12, WHITE, None, ' opacity="0.7"')
    elif kind == "bomb":
        svg.circle(60, 72, 36, svg.radial(48, 60, 44, [(0, "#6a6a78"), (1, "#202028")]))
        svg.rect(52, 30, 18, 12, "#808090", 3)
        svg.path("M 62 30 Q 70 14 86 18", None, "#c8a060", 5)
        svg.poly(star_points(90, 18, 12, 5, 8), "#ffd23f", "#ff6a2a", 3)
        svg.ellipse(46, 60, 8, 5, WHITE, None, ' opacity="0.6"')
    elif kind == "pumpkin":
        for dx, rx in ((-22, 22), (22, 22), (0, 24)):
            svg.ellipse(64 + dx, 72, rx, 34, svg.radial(64, 60, 50, [(0, "#ffb050"), (1, "#d05a00")]))
        svg.rect(58, 26, 12, 16, "#3f8f3a", 3)
        svg.poly([(44, 62), (54, 62), (49, 52)], "#2e1a40", None)
        svg.poly([(74, 62), (84, 62), (79, 52)], "#2e1a40", None)
        svg.path("M 42 80 L 50 88 L 58 80 L 64 88 L 70 80 L 78 88 L 86 80 Q 64 104 42 80 Z",
                 "#2e1a40", None)
    elif kind == "snowman":
        svg.circle(64, 90, 28, "#ffffff")
        svg.circle(64, 50, 22, "#ffffff")
        svg.rect(44, 24, 40, 8, INK, 2, None)
        svg.rect(50, 8, 28, 20, "#2a2a38", 3)
        svg.circle(57, 48, 3, INK, None)
        svg.circle(71, 48, 3, INK, None)
        svg.poly([(64, 54), (84, 58), (64, 60)], "#f07b10", INK, 2)
        svg.rect(46, 68, 36, 8, "#d02828", 4, INK, 3)
    elif kind == "sun":
        for i in range(12):
            a = math.radians(i * 30)
            svg.poly([(64 + 30 * math.cos(a - 0.2), 64 + 30 * math.sin(a - 0.2)),
                      (64 + 52 * math.cos(a), 64 + 52 * math.sin(a)),
                      (64 + 30 * math.cos(a + 0.2), 64 + 30 * math.sin(a + 0.2))], "#f08020", INK, 3)
        svg.circle(64, 64, 32, svg.radial(56, 56, 36, [(0, "#fff6a0"), (1, "#ffc020")]))
        svg.rect(42, 56, 18, 8, INK, 3, None)
        svg.rect(68, 56, 18, 8, INK, 3, None)
        svg.line([(60, 60), (68, 60)], INK, 3)
        svg.path("M 50 74 Q 64 86 78 74", None, INK, 4)
    elif kind == "clover":
        svg.line([(64, 70), (74, 116)], "#146a30", 8)
        for cx, cy in ((64, 40), (42, 62), (86, 62)):
            svg.circle(cx - 9, cy, 14, "#1f9e4a")
            svg.circle(cx + 9, cy, 14, "#1f9e4a")
        svg.circle(64, 58, 8, "#2fbe5a", None)
    elif kind == "coffin":
        g_coffin(svg, 14, 10, 100)
    else:
        GLYPHS["star"](svg, 20, 20, 88)
    svg.rect(4, 4, 120, 120, None, 22, INK, LINE)
    return svg.text()


# ---- Pack pictures ("scene") and device pictures ("menu") ----

def coin_pile(n):
    """Pack n of 1..6: a pyramid of coins, more rows the higher the pack, filling the picture."""
    svg = Svg(160, 160)
    rows = {1: [1], 2: [2], 3: [2, 1], 4: [3, 2], 5: [3, 2, 1], 6: [4, 3, 2, 1]}[n]
    d = min(76.0, 150.0 / (1 + 0.8 * (max(rows) - 1)), 136.0 / (1 + 0.72 * (len(rows) - 1)))
    svg.ellipse(80, 150, min(76, (1 + 0.8 * (max(rows) - 1)) * d / 2 + 6), 8, "#000000", None, extra=' opacity="0.3"')
    for i, count in enumerate(rows):
        y = 152 - d / 2 - i * d * 0.72
        for k in range(count):
            x = 80 + (k - (count - 1) / 2) * d * 0.8
            g_coin(svg, x - d / 2, y - d / 2, d)
    return svg.text()


def gem_pile(n):
    svg = Svg(160, 160)
    svg.ellipse(80, 140, 60, 12, "#000000", None, extra=' opacity="0.25"')
    spots = [(80, 84)] if n == 0 else [(46, 100), (114, 100), (80, 56)]
    s = 128 if n == 0 else 80
    for x, y in spots:
        g_gem(svg, x - s / 2, y - s / 2, s)
    return svg.text()


def device(kind):
    svg = Svg(96, 96)
    if kind == "Android":  # a phone
        svg.rect(26, 6, 44, 84, svg.grad(0, 0, 96, 96, [(0, "#4a5a6a"), (1, "#1a222a")]), 10)
        svg.rect(32, 16, 32, 60, svg.grad(0, 16, 0, 76, [(0, "#8ee66b"), (1, "#2a9a4a")]), 3, None)
        svg.circle(48, 83, 3, "#c8d0e0", None)
        svg.rect(42, 10, 12, 2, "#c8d0e0", 1, None)
    else:  # a desktop screen
        svg.rect(8, 12, 80, 54, svg.grad(0, 0, 96, 96, [(0, "#4a5a6a"), (1, "#1a222a")]), 6)
        svg.rect(14, 18, 68, 42, svg.grad(0, 18, 0, 60, [(0, "#7ac8ff"), (1, "#2a6ad0")]), 2, None)
        svg.poly([(40, 66), (56, 66), (60, 82), (36, 82)], "#3a4a5a")
        svg.rect(26, 80, 44, 8, "#3a4a5a", 3)
    return svg.text()


# ---- Templates: the coin, gem and pick-up renderers ----

def sprite_renderer(name, size):
    return {"type": "SpriteRenderer", "sprite": name, "size": [size, size]}


def restyle_coin(obj):
    """The looks under a Coin component: one sprite each, no flat layers."""
    for child in obj.get("children", []):
        if child.get("name") == "Sprite":
            child["components"] = [sprite_renderer("Coin", 0.64)]
            child.pop("children", None)
        elif child.get("name") == "Gem Sprite":
            # Upright: the spin squeezes it along x.
            child.pop("rotation", None)
            child["components"] = [sprite_renderer("Gem", 0.6)]
            child.pop("children", None)


def restyle(obj):
    if any(c.get("type") == "Coin" for c in obj.get("components", [])):
        restyle_coin(obj)
    for child in obj.get("children", []):
        restyle(child)


PICKUPS = {"Skull": ("skull", "#e8e8e0"), "Magnet": ("magnet", "#ff8a80"),
           "T Rex": ("trex", "#8ee66b"), "Dancing Coffin": ("coffin", "#e0a060"),
           "Hoverboard": ("board", "#7ad8ff"), "Jetpack Dog": ("jetdog", "#ffc850"),
           "Samurai Dog": ("samuraidog", "#ff9a9a")}


def pickup_sprite_name(item):
    return "Pickup %s" % item


def restyle_game_item(tpl):
    for container in tpl.get("children", []):
        if container.get("name") != "Model Container":
            continue
        for item in container.get("children", []):
            if item.get("name") not in PICKUPS:
                continue
            item["children"] = [{"name": "Bubble", "position": [0, 0, 0.01],
                                 "components": [sprite_renderer(pickup_sprite_name(item["name"]),
                                                                1.26)]}]


def has_coin(obj):
    return any(c.get("type") == "Coin" for c in obj.get("components", [])) or any(
        has_coin(child) for child in obj.get("children", []))


# ---- Writing ----

def outputs():
    files = {}

    def put(bundle, name, text):
        files[os.path.join(CONTENT, bundle, "sprites", name + ".svg")] = text

    for name, glyph, light in POWER_UPS:
        put("general", name, power_up_icon(glyph, light, 128))
        # The cinematic's picture is looked up in "game", the buff bar's icon in "general".
        put("game", name + " (Image)", power_up_picture(glyph, light, 256))
    put("scene", "Coin", coin_sprite())
    put("scene", "Gem", gem_sprite())
    for item, (glyph, light) in PICKUPS.items():
        put("scene", pickup_sprite_name(item), pickup_bubble(glyph, light))
    for kind in ("Jump", "Dash", "Pause"):
        put("game", kind + " Button", hud_button(kind))
    put("game", "Coin Icon", hud_coin())
    put("game", "Gem Icon", hud_gem())
    for name, (glyph, tier) in BADGES.items():
        stars = int(name[-1]) if name.startswith("Hat Lv") else 0
        put("achievements", name, badge(glyph, tier, stars))
    catalogue = json.load(open(os.path.join(CONTENT, "scene", "texts", "StoreCatalogue.json")))
    for page in catalogue["avatarPages"]:
        for item in page["iconCostList"]:
            put("avatar", item["name"], avatar(item["name"], item.get("colors", ["#3b6fd1"])))
    for n in range(1, 7):
        put("scene", "oro_%d" % n, coin_pile(n))
    for n in (0, 3):
        put("scene", "gema_%d" % n, gem_pile(n))
    for kind in ("Android", "Windows"):
        put("menu", kind, device(kind))

    # Every template that carries coins: the single coin and the coin groups.
    folder = os.path.join(CONTENT, "scene", "templates")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        tpl = json.load(open(path))
        if not has_coin(tpl):
            continue
        restyle(tpl)
        files[path] = json.dumps(tpl, indent=1, ensure_ascii=False) + "\n"
    path = os.path.join(CONTENT, "scene", "templates", "Game Item.json")
    tpl = json.load(open(path))
    restyle_game_item(tpl)
    files[path] = json.dumps(tpl, indent=1, ensure_ascii=False) + "\n"
    return files


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for path, text in sorted(outputs().items()):
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            print("differs: " + os.path.relpath(path, ROOT))
            ok = False
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    if check and not ok:
        print("run tools/art/make_icons.py to rewrite them")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
