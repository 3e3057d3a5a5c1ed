#!/usr/bin/env python3
"""Zombies, the horde's figures, bats, balloon and special zombies.

Writes the part pictures (content/scene/sprites/*.svg), the renderer parts of the zombie
templates (content/scene/templates/) and their pose files (content/scene/texts/Poses *.json).
Only the drawn objects of a template are rewritten; colliders, bodies, behaviours and the
objects the game looks up keep their names, places and number.

    tools/art/make_zombies.py                 write everything
    tools/art/make_zombies.py --gallery DIR   also draw the gallery sheets into DIR
                                              (needs build/bin/tobrin-svg)

Standard library only; the output is the same on every run.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCENE = os.path.join(ROOT, "content", "scene")
SPRITES = os.path.join(SCENE, "sprites")
TEMPLATES = os.path.join(SCENE, "templates")
TEXTS = os.path.join(SCENE, "texts")

INK = "#1d1524"  # the outline every part shares
LINE = 6  # outline width in art units
BACK_TINT = "#a8a8b0"  # limbs on the far side read darker

# ----------------------------------------------------------------------------------------------
# SVG helpers. Art units: 100 make one world unit; every picture's pivot is its centre.

_sprites = {}  # name -> (width, height, body)


def f(v):
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (f(x), f(y)) for x, y in points)


def shade(hex_colour, k):
    """Mix a colour towards black (k < 0) or white (k > 0)."""
    h = hex_colour.lstrip("#")
    r, g, b = int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)
    if k < 0:
        r, g, b = (int(c * (1 + k)) for c in (r, g, b))
    else:
        r, g, b = (int(c + (255 - c) * k) for c in (r, g, b))
    return "#%02x%02x%02x" % (r, g, b)


def path(d, fill, stroke=INK, width=LINE, extra=""):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (
        stroke, f(width)) if stroke else ""
    return '<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra)


def poly(points, fill, stroke=INK, width=LINE):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (stroke, f(width)) if stroke else ""
    return '<polygon points="%s" fill="%s"%s/>' % (pts(points), fill, s)


def circle(cx, cy, r, fill, stroke=INK, width=LINE):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, f(width)) if stroke else ""
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (f(cx), f(cy), f(r), fill, s)


def ellipse(cx, cy, rx, ry, fill, stroke=INK, width=LINE, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, f(width)) if stroke else ""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s%s/>' % (
        f(cx), f(cy), f(rx), f(ry), fill, s, extra)


def line(x1, y1, x2, y2, stroke=INK, width=LINE):
    return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round"/>' % (f(x1), f(y1), f(x2), f(y2), stroke, f(width)))


def rect(x, y, w, h, fill, rx=0, stroke=INK, width=LINE):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (stroke, f(width)) if stroke else ""
    r = ' rx="%s"' % f(rx) if rx else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s fill="%s"%s/>' % (
        f(x), f(y), f(w), f(h), r, fill, s)


def sprite(name, w, h, parts):
    """A picture w x h art units; `parts` are drawn with the origin at its centre, y up."""
    body = '<g transform="translate(%s %s) scale(1 -1)">%s</g>' % (f(w / 2), f(h / 2), "".join(parts))
    _sprites[name] = (w, h, body)
    return name


def svg_text(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
            '%s\n</svg>\n' % (f(w), f(h), f(w), f(h), body))


# ----------------------------------------------------------------------------------------------
# The twelve looks. Names and order are the template's (the run draws the index).

LOOKS = [
    # name, skin, top, pants, shoe, hair, trade
    ("Green Shirt", "#9cc46e", "#4f8a2e", "#3d5a8a", "#4a3226", "#4a3220", "farmer"),
    ("Red Hoodie", "#8fb06a", "#b8362f", "#55555f", "#e8e8e0", "#3a1010", "hoodie"),
    ("Blue Overalls", "#a7b3a0", "#d9d2b8", "#2f5fa8", "#5a3a22", "#6a4a2a", "worker"),
    ("Grey Suit", "#b5c0a8", "#5d6166", "#4a4d52", "#18181c", "#222222", "office"),
    ("Yellow Raincoat", "#94b873", "#e0b82a", "#3a4a5a", "#2e4a2e", "#2a2a10", "fisher"),
    ("Purple Dress", "#a9c486", "#7a3fa0", "#a9c486", "#3a1a3a", "#b0581c", "dress"),
    ("Orange Vest", "#8ab565", "#3f4048", "#4a4a36", "#3a2a1a", "#202020", "road"),
    ("White Tank", "#9aa69a", "#ecece2", "#6a6a72", "#202024", "#3a2a1a", "chef"),
    ("Brown Jacket", "#a0bf7c", "#6b4526", "#3a3e4a", "#2a1a10", "#1a1a1a", "sheriff"),
    ("Teal Scrubs", "#b0b8b0", "#2a9a92", "#2a9a92", "#f0f0f0", "#503018", "nurse"),
    ("Pink Tracksuit", "#92b46e", "#d2679a", "#d2679a", "#ffffff", "#2a1a2a", "track"),
    ("Black Tee", "#8e9a8e", "#26262a", "#35507a", "#1a1a1a", "#d02a8c", "punk"),
]

# Rest geometry of an ordinary zombie, world units, relative to its "Look n" object (which
# stands 0.8 above the feet). The zombie faces left (-x).
Z = {
    "Hips": (0.0, 0.04),
    "Torso": (0.0, 0.04),  # waist
    "Head": (-0.12, 1.16),
    "Arm Front": (-0.1, 0.76),  # shoulders
    "Arm Back": (0.08, 0.78),
    "Leg Front": (-0.1, 0.04),  # hips
    "Leg Back": (0.1, 0.04),
}
# All parts stand in front of the look's own renderer (the shadow at the feet).
Z_DEPTH = {"Arm Back": -0.01, "Leg Back": -0.018, "Leg Front": -0.024, "Hips": -0.027,
           "Torso": -0.03, "Head": -0.04, "Arm Front": -0.05}
PART_ORDER = ["Arm Back", "Leg Back", "Leg Front", "Hips", "Torso", "Head", "Arm Front"]
LEG_LEN = 84  # hip to sole, art units
ARM_LEN = 66
TORSO_H = 84


def torn_hem(x0, x1, y, depth, teeth):
    """Points of a ragged edge from x0 to x1 around height y."""
    out = []
    for i in range(teeth * 2 + 1):
        x = x0 + (x1 - x0) * i / (teeth * 2)
        out.append((x, y - (depth if i % 2 else 0) * (0.6 + 0.4 * ((i * 7) % 3) / 2)))
    return out


def make_torso(name, look):
    _, skin, top, pants, _, hair, trade = look
    dark = shade(top, -0.25)
    h = TORSO_H
    # hunched: the shoulders sit forward of the waist
    outline = [(-30, 0), (-38, h - 20), (-30, h - 4), (-14, h + 2), (18, h + 2), (34, h - 10),
               (32, 0)]
    parts = []
    parts.append(rect(-16, h - 8, 20, 18, skin, rx=6))  # neck
    hem = torn_hem(32, -30, 0, 10, 4)
    body = outline[1:-1] + hem
    parts.append(poly(body, top))
    parts.append(poly([(14, h - 2), (32, h - 12), (30, 4), (16, 6)], dark, stroke=None))
    if trade == "farmer":
        for x in (-20, -4, 12):
            parts.append(line(x, 6, x - 4, h - 6, shade(top, 0.25), 4))
        for y in (20, 44, 66):
            parts.append(line(-34, y, 30, y, shade(top, -0.35), 4))
        parts.append(poly([(-16, h), (-6, h - 16), (2, h)], shade(top, 0.3), width=4))
    elif trade == "hoodie":
        parts.append(path("M 22 %d Q 40 %d 30 %d" % (h - 10, h + 16, h - 30), dark, width=5))
        parts.append(rect(-26, 12, 40, 22, dark, rx=8, width=4))
        parts.append(line(-12, h - 6, -14, h - 30, "#f0f0f0", 3))
        parts.append(line(-2, h - 6, -2, h - 28, "#f0f0f0", 3))
    elif trade == "worker":
        parts.append(poly([(-28, 0), (-30, 52), (24, 52), (28, 0)], pants, width=5))
        parts.append(line(-22, 50, -20, h - 2, pants, 9))
        parts.append(line(18, 50, 16, h - 4, pants, 9))
        parts.append(rect(-14, 28, 20, 14, shade(pants, -0.2), rx=3, width=3))
        for x in (-20, 16):
            parts.append(circle(x, 49, 4, "#e8c040", width=2))
    elif trade == "office":
        parts.append(poly([(-20, h - 2), (-6, 30), (8, h - 2)], "#f2f2ee", width=4))
        parts.append(poly([(-8, h - 6), (-12, 40), (-6, 30), (0, 40), (-4, h - 6)], "#b0242a",
                          width=3))
        parts.append(line(-6, 30, -6, 4, shade(top, -0.4), 4))
        parts.append(circle(-12, 20, 3, INK, stroke=None))
    elif trade == "fisher":
        for y in (18, 38, 58):
            parts.append(circle(-22, y, 4, shade(top, -0.45), width=2))
        parts.append(line(-16, h, -16, 2, shade(top, -0.3), 4))
        parts.append(poly([(-30, h - 6), (-10, h - 18), (10, h - 6), (-4, h + 4)], shade(top, 0.15),
                          width=4))
    elif trade == "dress":
        parts.append(path("M -22 %d Q -6 %d 12 %d" % (h - 4, h - 22, h - 2), shade(top, 0.35),
                          width=4))
        parts.append(rect(-32, 4, 64, 10, shade(top, -0.35), rx=4, width=3))
    elif trade == "road":
        vest = "#ff7a1a"
        parts.append(poly([(-32, 2), (-36, h - 20), (-24, h - 2), (-12, 40), (10, 40), (20, h),
                           (32, h - 12), (30, 2)], vest, width=5))
        for y in (16, 30):
            parts.append(line(-34, y, 30, y, "#f4f4c8", 6))
    elif trade == "chef":
        for y in (20, 40, 60):
            parts.append(circle(-20, y, 4, "#c8c8bc", width=2))
            parts.append(circle(4, y, 4, "#c8c8bc", width=2))
        parts.append(poly([(-26, h - 2), (-8, h - 18), (10, h - 2), (-6, h + 4)], "#c8262a", width=4))
        parts.append(path("M -30 30 L 30 24", "none", shade(top, -0.3), 3))
    elif trade == "sheriff":
        parts.append(poly([(-20, h - 2), (-6, 36), (8, h - 2)], "#d8c89a", width=4))
        parts.append(poly([(-30, h - 14), (-14, h - 30), (-6, 36)], shade(top, 0.15), width=4))
        star = [(math.cos(math.radians(90 + 36 * i)) * (9 if i % 2 == 0 else 4) + 10,
                 math.sin(math.radians(90 + 36 * i)) * (9 if i % 2 == 0 else 4) + 52)
                for i in range(10)]
        parts.append(poly(star, "#f0c83a", width=3))
        parts.append(rect(-30, 4, 62, 10, "#3a2410", rx=3, width=3))
    elif trade == "nurse":
        parts.append(poly([(-20, h - 2), (-6, h - 22), (8, h - 2)], shade(top, -0.3), width=4))
        parts.append(rect(8, 40, 16, 16, "#f2f2f2", rx=2, width=3))
        parts.append(rect(14, 43, 4, 10, "#d02a2a", stroke=None))
        parts.append(rect(11, 46, 10, 4, "#d02a2a", stroke=None))
    elif trade == "track":
        parts.append(line(-6, h - 2, -6, 4, "#f4f4f4", 5))
        parts.append(line(-36, h - 24, -30, 6, "#f4f4f4", 5))
        parts.append(poly([(-20, h), (-6, h - 10), (8, h)], "#f4f4f4", width=4))
    elif trade == "punk":
        parts.append(circle(-4, 46, 14, "#e8e8e0", width=4))
        parts.append(circle(-9, 48, 3, INK, stroke=None))
        parts.append(circle(1, 48, 3, INK, stroke=None))
        parts.append(rect(-9, 34, 10, 5, INK, stroke=None))
        for x in (-28, -18, 16, 26):
            parts.append(circle(x, h - 8, 3, "#d8d8e0", width=2))
    # a tear with skin showing through, and a stain
    parts.append(poly([(20, 22), (28, 30), (24, 40), (16, 30)], skin, width=3))
    parts.append(ellipse(-22, 60 if trade != "worker" else 66, 5, 3, shade(top, -0.45), stroke=None,
                         extra=' opacity="0.6"'))
    return sprite(name, 100, 2 * (h + 10), parts)


def make_hips(name, look):
    _, skin, top, pants, _, _, trade = look
    if trade == "dress":
        hem = torn_hem(40, -42, -30, 10, 5)
        return sprite(name, 100, 80, [poly([(-30, 10), (30, 10)] + hem, top),
                                      line(-6, 6, -14, -26, shade(top, -0.3), 4),
                                      line(14, 6, 18, -24, shade(top, -0.3), 4)])
    # elastic waists have no belt
    belt = (line(-28, 8, 28, 8, shade(pants, -0.3), 4) if trade in ("track", "nurse") else
            rect(-32, 4, 64, 10, shade(pants, -0.35), rx=4, width=3))
    return sprite(name, 80, 40, [rect(-32, -14, 64, 28, pants, rx=8), belt])


def make_leg(name, length, pants, shoe, skin=None, torn=False, stripe=None):
    """Hanging from the hip at the centre; the shoe points left."""
    parts = []
    sole = -length
    width = 24
    colour = skin if skin else pants
    parts.append(rect(-width / 2, sole + 14, width, length - 14 + 4, colour, rx=10))
    if torn and not skin:
        parts.append(poly([(-12, sole + 40), (4, sole + 34), (-2, sole + 50)], "#9cb478", width=3))
    if stripe:
        parts.append(line(6, -4, 6, sole + 16, stripe, 5))
    if skin:  # a dress: the sock shows above the shoe
        parts.append(rect(-width / 2, sole + 14, width, 12, "#e8e0d0", rx=3, width=4))
    parts.append(path("M %s %s L %s %s Q %s %s %s %s L %s %s Z" % (
        f(width / 2 + 2), f(sole), f(-width / 2 - 16), f(sole), f(-width / 2 - 22), f(sole + 10),
        f(-width / 2 - 8), f(sole + 20), f(width / 2 + 2), f(sole + 20)), shoe))
    half_w = width / 2 + 26
    return sprite(name, 2 * half_w, 2 * (length + 6), parts)


def make_arm(name, length, sleeve, skin, sleeve_len, cuff=None, direction="left"):
    """From the shoulder at the centre, reaching left (or up): sleeve, then a clawed hand."""
    parts = []
    hand = -length
    parts.append(rect(hand + 6, -9, length - 6 + 9, 18, skin, rx=9))
    if sleeve_len > 0:
        parts.append(rect(-sleeve_len, -12, sleeve_len + 12, 24, sleeve, rx=10))
        # a frayed cuff
        parts.append(poly([(-sleeve_len, -12), (-sleeve_len - 6, -6), (-sleeve_len, -1),
                           (-sleeve_len - 7, 5), (-sleeve_len, 12)], sleeve, width=4))
        if cuff:
            parts.append(line(-sleeve_len + 8, -10, -sleeve_len + 8, 10, cuff, 4))
    parts.append(ellipse(hand + 4, 0, 12, 11, skin))
    for dy in (-7, 0, 7):
        parts.append(line(hand - 2, dy, hand - 12, dy - 2, INK, 5))
        parts.append(line(hand - 2, dy, hand - 10, dy - 2, skin, 2.5))
    size = 2 * (length + 16)
    if direction == "up":
        body = '<g transform="rotate(-90)">%s</g>' % "".join(parts)
        return sprite(name, 40, size, [body])
    return sprite(name, size, 40, parts)


def make_head(name, skin, hair, style, hat=None, cloth=None):
    """Centred on the skull; the face looks left."""
    parts = []
    dark = shade(skin, -0.3)
    # back hair (long styles)
    if style in ("long", "pony"):
        parts.append(path("M 8 30 Q 44 26 40 -30 Q 26 -34 20 -10 Z", hair))
        if style == "pony":
            parts.append(path("M 30 20 Q 58 18 52 -20 Q 44 -8 34 0 Z", hair))
    parts.append(ellipse(36, 0, 9, 12, skin))  # ear
    parts.append(path("M 0 36 Q -34 36 -36 8 L -40 -4 Q -36 -10 -34 -14 Q -30 -34 -6 -36 "
                      "Q 30 -38 34 -6 Q 38 30 0 36 Z", skin))
    parts.append(path("M 6 -34 Q 20 -30 24 -14", "none", dark, 4))  # jaw shadow line
    # eyes: one bulging and glowing, one half shut
    parts.append(circle(-20, 8, 10, "#f6f3b0"))
    parts.append(circle(-24, 7, 4, "#c02a1a", stroke=None))
    parts.append(path("M -4 14 Q 2 4 8 12", "#f6f3b0", INK, 4))
    parts.append(line(-30, 20, -8, 16, INK, 5))  # brow
    # mouth with teeth
    parts.append(path("M -34 -16 Q -20 -24 -6 -18 L -8 -10 Q -20 -14 -32 -10 Z", "#5a1a1a", INK, 4))
    parts.append(rect(-26, -16, 5, 5, "#f0ecd8", stroke=None))
    parts.append(rect(-17, -17, 5, 5, "#f0ecd8", stroke=None))
    # stitches on the scalp
    parts.append(line(4, 24, 20, 18, dark, 3))
    for x in (8, 13, 18):
        parts.append(line(x, 26 - (x - 4) * 0.35, x + 1, 16 - (x - 4) * 0.35, dark, 2.5))
    if style == "messy":
        parts.append(path("M -30 22 Q -28 44 -4 42 Q 24 44 32 16 L 24 22 L 20 10 L 12 20 L 4 14 "
                          "L -4 24 L -14 18 L -20 28 Z", hair))
    elif style == "short":
        parts.append(path("M -32 20 Q -26 42 2 40 Q 30 40 34 10 L 26 18 Q 4 30 -32 20 Z", hair))
    elif style == "bald":
        parts.append(path("M 14 34 Q 30 28 34 8 L 28 14 Z", hair))
    elif style == "long":
        parts.append(path("M -34 16 Q -30 44 2 42 Q 36 40 38 -6 L 26 4 Q 12 28 -34 16 Z", hair))
    elif style == "pony":
        parts.append(path("M -32 18 Q -28 42 0 40 Q 32 38 34 4 Q 10 26 -32 18 Z", hair))
    elif style == "mohawk":
        parts.append(poly([(-24, 30), (-22, 52), (-10, 40), (-4, 60), (6, 42), (14, 58), (18, 38),
                           (28, 46), (28, 24), (2, 38)], hair))
        parts.append(circle(37, -8, 3.5, "#d8d8e0", width=2))
    hats = {
        "hood": lambda: [path("M -36 2 Q -40 48 0 48 Q 40 48 44 0 Q 46 -34 28 -40 L 20 -22 "
                              "Q 30 20 0 34 Q -24 36 -30 4 Z", cloth or hair),
                          path("M -30 4 Q -24 36 0 34 Q 30 20 20 -22", "none",
                               shade(cloth or hair, -0.35), 4)],
        "hardhat": lambda: [path("M -36 20 Q -34 54 2 54 Q 34 54 36 20 Z", "#f2c21a"),
                            rect(-46, 14, 88, 10, "#f2c21a", rx=4, width=5),
                            line(2, 52, 2, 24, "#c89a10", 4)],
        "souwester": lambda: [path("M -30 20 Q -26 50 4 50 Q 32 48 34 20 Z", "#e0b82a"),
                              path("M -48 12 Q 0 28 46 8 L 50 18 Q 0 36 -50 20 Z", "#e0b82a")],
        "beanie": lambda: [path("M -32 18 Q -30 52 2 52 Q 34 50 34 16 Z", "#2a6ab0"),
                           rect(-36, 12, 72, 12, shade("#2a6ab0", -0.2), rx=5, width=5),
                           circle(4, 56, 8, "#e8e8e8")],
        "toque": lambda: [rect(-28, 22, 56, 18, "#f8f8f4", rx=3, width=5),
                          path("M -30 38 Q -44 66 -16 70 Q 0 86 18 70 Q 44 66 28 38 Z", "#f8f8f4")],
        "cowboy": lambda: [path("M -26 24 Q -24 58 0 54 Q 24 58 26 24 Z", "#7a5230"),
                           path("M -56 18 Q -40 30 0 28 Q 40 30 54 20 Q 50 10 0 14 Q -50 10 -56 18 Z",
                                "#7a5230"),
                           rect(-24, 24, 50, 7, "#3a2410", stroke=None)],
        "nursecap": lambda: [path("M -28 28 L -24 46 L 24 46 L 30 28 Q 0 36 -28 28 Z", "#f6f6f6"),
                             rect(-4, 34, 8, 10, "#d02a2a", stroke=None),
                             rect(-8, 37, 16, 4, "#d02a2a", stroke=None)],
        "goggles": lambda: [path("M -36 24 Q 0 34 36 20", "none", "#4a3a2a", 8),
                            circle(-18, 26, 9, "#7ac8e8", width=5)],
        "flowerhat": lambda: [ellipse(0, 30, 44, 9, "#2a2a58"),
                              path("M -24 32 Q -22 58 2 58 Q 26 58 26 32 Z", "#2a2a58"),
                              circle(16, 40, 7, "#e84a6a", width=4),
                              circle(16, 40, 2.5, "#f8e04a", stroke=None)],
    }
    if hat:
        parts.extend(hats[hat]())
    return sprite(name, 120, 140, parts)


TRADE_STYLE = {
    # trade: hair style, hat, sleeve length of the top (art units)
    "farmer": ("messy", None, 40),
    "hoodie": ("short", "hood", 60),
    "worker": ("short", "hardhat", 22),
    "office": ("bald", None, 58),
    "fisher": ("short", "souwester", 60),
    "dress": ("long", None, 14),
    "road": ("short", "beanie", 30),
    "chef": ("short", "toque", 30),
    "sheriff": ("short", "cowboy", 56),
    "nurse": ("pony", "nursecap", 22),
    "track": ("pony", None, 60),
    "punk": ("mohawk", None, 22),
}


def look_sprites():
    """Writes the pictures of the twelve looks; returns, per look, the part -> sprite map."""
    out = []
    for look in LOOKS:
        name, skin, top, pants, shoe, hair, trade = look
        style, hat, sleeve = TRADE_STYLE[trade]
        base = "Zombie %s " % name
        cuff = "#f4f4f4" if trade == "track" else None
        parts = {
            "Torso": make_torso(base + "Torso", look),
            "Hips": make_hips(base + "Hips", look),
            "Head": make_head(base + "Head", skin, hair, style, hat, top),
            "Arm": make_arm(base + "Arm", ARM_LEN, top, skin, sleeve, cuff),
            "Leg": make_leg(base + "Leg", LEG_LEN, pants, shoe, skin if trade == "dress" else None,
                            torn=trade in ("punk", "farmer", "road"),
                            stripe="#f4f4f4" if trade == "track" else None),
        }
        out.append(parts)
    return out


def zombie_shadow():
    return sprite("Zombie Shadow", 110, 30, [ellipse(0, 0, 50, 10, "#000000", stroke=None,
                                                     extra=' opacity="0.28"')])


# ----------------------------------------------------------------------------------------------
# Bats, balloons and the specials.

def bat_sprites():
    fur = "#3b1f4f"
    face = "#8fb06a"
    body = [
        poly([(-22, 26), (-30, 56), (-8, 36)], fur),  # ears
        poly([(10, 30), (18, 58), (26, 28)], fur),
        poly([(-20, 40), (-24, 50), (-14, 40)], "#c86a9a", stroke=None),
        ellipse(0, 0, 36, 34, fur),
        path("M 8 -30 Q 30 -24 34 0", "none", shade(fur, 0.2), 4),
        ellipse(-12, 4, 22, 18, face),
        circle(-22, 8, 6, "#ff3a2a", width=4),
        circle(-4, 8, 6, "#ff3a2a", width=4),
        circle(-23, 9, 2, "#fff4a0", stroke=None),
        circle(-5, 9, 2, "#fff4a0", stroke=None),
        path("M -22 -6 Q -13 -12 -4 -6", "none", INK, 4),
        poly([(-20, -7), (-18, -16), (-15, -8)], "#f4f4f0", width=2.5),
        poly([(-10, -8), (-8, -17), (-5, -8)], "#f4f4f0", width=2.5),
        poly([(-8, -34), (-14, -46), (-2, -38)], fur),  # feet
        poly([(8, -34), (4, -46), (14, -38)], fur),
    ]
    sprite("Bat Body", 90, 110, body)
    # wing: from the shoulder at the centre out to the left, bony fingers, scalloped edge
    mem = "#5a2f74"
    wing = [
        path("M 0 10 L -30 26 L -62 30 L -96 14 Q -84 -6 -86 -22 Q -72 -12 -60 -20 "
             "Q -52 -4 -36 -12 Q -28 2 -14 -6 Q -8 4 0 -6 Z", mem),
        line(-2, 8, -62, 30, INK, 5), line(-62, 30, -96, 14, INK, 5),
        line(-30, 26, -60, -20, shade(mem, -0.35), 3.5), line(-30, 26, -36, -12, shade(mem, -0.35), 3.5),
        line(-62, 30, -86, -22, shade(mem, -0.35), 3.5),
        poly([(-62, 30), (-66, 40), (-58, 34)], "#e8e8d8", width=2.5),
    ]
    sprite("Bat Wing", 200, 90, wing)


def balloon_sprites():
    # The globe is drawn pale and takes its colour from the renderer's tint, so the balloon that
    # floats off can copy the carried one's colour.
    grad = ('<defs><radialGradient id="g" gradientUnits="userSpaceOnUse" cx="-30" cy="40" r="120">'
            '<stop offset="0" stop-color="#ffffff"/><stop offset="0.6" stop-color="#e6e6e6"/>'
            '<stop offset="1" stop-color="#9a9a9a"/></radialGradient></defs>')
    sprite("Balloon Globe", 190, 220, [grad, path(
        "M 0 -102 Q -30 -100 -60 -70 Q -94 -30 -88 20 Q -80 100 0 102 Q 80 100 88 20 "
        "Q 94 -30 60 -70 Q 30 -100 0 -102 Z", "url(#g)")])
    sprite("Balloon Knot", 30, 24, [poly([(-10, -8), (10, -8), (4, 2), (8, 8), (-8, 8), (-4, 2)],
                                         "#e6e6e6", width=4)])
    sprite("Balloon Shine", 40, 60, [ellipse(0, 0, 12, 22, "#ffffff", stroke=None,
                                             extra=' opacity="0.75" transform="rotate(-20)"')])
    sprite("Balloon String", 24, 164, [path("M 0 80 Q 10 40 0 0 Q -10 -40 0 -80", "none",
                                            "#f4f4f4", 3),
                                       path("M 0 80 Q 10 40 0 0 Q -10 -40 0 -80", "none",
                                            INK, 1.5, ' opacity="0.5"')])


def blast_sprites():
    spikes = []
    for i in range(24):
        r = 210 if i % 2 == 0 else 150 + (i * 37 % 5) * 8
        a = math.radians(i * 15)
        spikes.append((math.cos(a) * r, math.sin(a) * r))
    fire = ('<defs><radialGradient id="b" gradientUnits="userSpaceOnUse" cx="0" cy="0" r="210">'
            '<stop offset="0" stop-color="#ffd23a"/><stop offset="0.55" stop-color="#ff8a1e"/>'
            '<stop offset="1" stop-color="#e0401a"/></radialGradient></defs>')
    sprite("Zombie Blast", 440, 440, [fire, poly(spikes, "url(#b)", "#a8300c", 8)])
    core = []
    for i in range(16):
        r = 115 if i % 2 == 0 else 80
        a = math.radians(i * 22.5 + 11)
        core.append((math.cos(a) * r, math.sin(a) * r))
    sprite("Zombie Blast Core", 240, 240, [poly(core, "#ffe24a", "#ffffff", 6),
                                           circle(0, 0, 40, "#fffbe0", stroke=None)])


SPECIALS = {
    # template: skin, coat, pants, shoe, hair, hair style, hat
    "Bomb Zombie": ("#9cc46e", "#6a6a3a", "#3a3a44", "#2a1a10", "#2b3a1a", "messy", "goggles"),
    "Poppins Zombie": ("#b0b8b0", "#2a2a58", "#2a2a58", "#18181c", "#3a2414", "long", "flowerhat"),
}
# Rest geometry of a special zombie, relative to its "Body" (at the feet). Faces left.
S = {
    "Leg Back": (0.08, 0.62), "Leg Front": (-0.08, 0.62), "Torso": (0.0, 0.6),
    "Head": (-0.1, 1.86), "Arm": (-0.12, 1.32), "Arm Up": (0.22, 1.34),
}
S_DEPTH = {"Leg Back": 0.012, "Leg Front": 0.006, "Torso": 0.0, "Arm Up": -0.015, "Head": -0.01,
           "Arm": -0.02}
S_LEG = 60


def make_special_torso(name, coat, trade):
    h = 90
    parts = [rect(-16, h - 8, 20, 16, "#9cc46e" if trade == "bomb" else "#b0b8b0", rx=6)]
    if trade == "poppins":
        parts.append(poly([(-38, h - 20), (-30, h - 2), (-12, h + 2), (16, h + 2), (32, h - 10),
                           (40, -30), (-44, -30)], coat))
        parts.append(poly([(-22, h), (-6, h - 14), (10, h), (-6, h + 6)], "#f6f6f0", width=4))
        parts.append(poly([(-12, h - 8), (-24, h - 16), (-24, h - 2)], "#d02a3a", width=3))
        parts.append(poly([(0, h - 8), (12, h - 16), (12, h - 2)], "#d02a3a", width=3))
        for y in (56, 30, 4):
            parts.append(circle(-26, y, 4, "#d8c050", width=2))
        parts.append(poly(torn_hem(40, -44, -30, 8, 4), coat, stroke=None))
    else:
        parts.append(poly([(-30, 0), (-38, h - 20), (-30, h - 4), (-14, h + 2), (18, h + 2),
                           (34, h - 10), (32, 0)], coat))
        for i, x in enumerate((-30, -18, -6, 6, 18)):
            parts.append(rect(x, 18, 11, 40, "#d83a2a", rx=3, width=4))
            parts.append(line(x + 5, 58, x + 5 + (i % 2) * 4, 68, "#3a3a3a", 2.5))
        parts.append(rect(-36, 30, 72, 8, "#5a4a2a", stroke=None))
        parts.append(rect(-10, 24, 16, 18, "#2a2a2a", rx=2, width=3))
        parts.append(circle(-2, 34, 3, "#ff3a2a", stroke=None))
    return sprite(name, 100, 2 * (h + 36), parts)


def special_sprites():
    out = {}
    for tname, (skin, coat, pants, shoe, hair, style, hat) in SPECIALS.items():
        trade = "poppins" if tname.startswith("Poppins") else "bomb"
        sleeve = coat if trade == "poppins" else "#6a6a3a"
        out[tname] = {
            "Torso": make_special_torso(tname + " Torso", coat, trade),
            "Head": make_head(tname + " Head", skin, hair, style, hat),
            "Arm": make_arm(tname + " Arm", 60, sleeve, skin, 40),
            "Arm Up": make_arm(tname + " Arm Up", 80, sleeve, skin, 40, direction="up"),
            "Leg": make_leg(tname + " Leg", S_LEG, pants, shoe, torn=trade == "bomb"),
        }
    canopy = "#d8589a"
    sprite("Poppins Umbrella", 200, 200, [
        line(0, -70, 0, 80, "#4a2a3a", 6),
        path("M 0 -70 Q 0 -86 14 -84", "none", "#4a2a3a", 7),
        path("M -94 46 Q -90 100 0 104 Q 90 100 94 46 Q 70 30 48 46 Q 24 30 0 46 Q -24 30 -48 46 "
             "Q -70 30 -94 46 Z", canopy),
        path("M 0 104 Q -20 80 -48 46", "none", shade(canopy, -0.3), 4),
        path("M 0 104 Q 20 80 48 46", "none", shade(canopy, -0.3), 4),
        rect(-3, 104, 6, 14, "#4a2a3a", stroke=None),
    ])
    return out


# ----------------------------------------------------------------------------------------------
# Templates: the drawn objects only.

def sr(sprite_name, w, h, color=None, flip=False, offset=None):
    c = {"type": "SpriteRenderer", "sprite": sprite_name, "size": [round(w, 3), round(h, 3)]}
    if offset:
        c["offset"] = [round(offset[0], 3), round(offset[1], 3)]
    if color:
        c["color"] = color
    if flip:
        c["flipX"] = True
    return c


def size_of(name):
    w, h, _ = _sprites[name]
    return w / 100.0, h / 100.0


def part(name, pos, depth, comp):
    return {"name": name, "position": [round(pos[0], 3), round(pos[1], 3), depth],
            "components": [comp]}


def look_children(parts, mirror):
    sx = -1 if mirror else 1
    kids = []
    for p in PART_ORDER:
        sprite_name = parts["Arm" if p.startswith("Arm") else "Leg" if p.startswith("Leg") else p]
        w, h = size_of(sprite_name)
        tint = BACK_TINT if p.endswith("Back") else None
        x, y = Z[p]
        kids.append(part(p, (sx * x, y), Z_DEPTH[p], sr(sprite_name, w, h, tint, mirror)))
    return kids


def set_look(obj, parts, mirror):
    obj["components"] = [sr("Zombie Shadow", 1.1, 0.3, offset=(0, -0.8))]
    obj["children"] = look_children(parts, mirror)


def add_rig(obj, poses):
    comps = [c for c in obj.get("components", []) if c.get("type") != "Rig"]
    comps.append({"type": "Rig", "poses": poses})
    obj["components"] = comps


def write_json(path_, data):
    with open(path_, "w") as fh:
        json.dump(data, fh, indent=1, ensure_ascii=False)
        fh.write("\n")


def read_json(path_):
    with open(path_) as fh:
        return json.load(fh)


def child(obj, name):
    for c in obj.get("children", []):
        if c.get("name") == name:
            return c
    raise SystemExit("make_zombies: no object %r under %r" % (name, obj.get("name")))


def update_zombie(looks):
    p = os.path.join(TEMPLATES, "Zombie.json")
    t = read_json(p)
    body = child(t, "Body")
    add_rig(body, "Poses Zombie")
    for i, parts in enumerate(looks):
        set_look(child(body, "Look %d" % (i + 1)), parts, False)
    write_json(p, t)


def update_horde(looks):
    p = os.path.join(TEMPLATES, "Horde.json")
    t = read_json(p)
    for fig in t["children"]:
        if not fig["name"].startswith("Zombie "):
            continue
        add_rig(fig, "Poses Horde")
        for i, parts in enumerate(looks):
            set_look(child(fig, "Look %d" % (i + 1)), parts, True)
    write_json(p, t)


BAT_WING = {"Wing L": (-0.2, 0.1), "Wing R": (0.22, 0.12)}


def update_bats():
    p = os.path.join(TEMPLATES, "Bat Zombies.json")
    t = read_json(p)
    for bat in t["children"]:
        body = child(bat, "Body")
        comps = [c for c in body["components"] if c["type"] not in ("ShapeRenderer", "SpriteRenderer",
                                                                    "Rig")]
        w, h = size_of("Bat Body")
        body["components"] = [sr("Bat Body", w, h, offset=(0, 0.06))] + comps
        add_rig(body, "Poses Bat")
        ww, wh = size_of("Bat Wing")
        body["children"] = [
            part("Wing L", BAT_WING["Wing L"], 0.01, sr("Bat Wing", ww, wh)),
            part("Wing R", BAT_WING["Wing R"], 0.012, sr("Bat Wing", ww, wh, BACK_TINT, True)),
        ]
    write_json(p, t)


BALLOON = {"String": (0.3, 2.9, 0.02), "Knot": (0.3, 3.72, 0.01), "Globe": (0.3, 4.75, 0),
           "Shine": (-0.05, 5.2, -0.01)}


def balloon_children(colour):
    out = []
    for name, (x, y, z) in BALLOON.items():
        sprite_name = "Balloon " + name
        w, h = size_of(sprite_name)
        tint = colour if name in ("Knot", "Globe") else None
        if name == "Globe":
            w, h = 1.9, 2.2
        out.append({"name": name, "position": [x, y, z],
                    "components": [sr(sprite_name, w, h, tint)]})
    return out


def update_balloon():
    p = os.path.join(TEMPLATES, "Balloon.json")
    t = read_json(p)
    t["children"] = balloon_children("#d8262a")
    write_json(p, t)


def update_special(tname, parts, balloon_colour):
    p = os.path.join(TEMPLATES, tname + ".json")
    t = read_json(p)
    body = child(t, "Body")
    add_rig(body, "Poses Balloon")
    kids = []
    umbrella = None
    for c in body.get("children", []):
        if c["name"] == "Umbrella":
            umbrella = c
    order = ["Leg Back", "Leg Front", "Torso", "Head", "Arm Up", "Arm"]
    for name in order:
        sprite_name = parts["Leg" if name.startswith("Leg") else name]
        w, h = size_of(sprite_name)
        tint = BACK_TINT if name == "Leg Back" else None
        kids.append(part(name, S[name], S_DEPTH[name], sr(sprite_name, w, h, tint)))
    if umbrella is not None:
        umbrella["children"] = []
        umbrella["components"] = [sr("Poppins Umbrella", 2.0, 2.0, offset=(-0.66, 2.05))]
        umbrella["position"] = [0, 0, -0.03]
        kids.append(umbrella)
    body["children"] = kids
    held = child(t, "Held Balloon")
    held["children"] = balloon_children(balloon_colour)
    blast = child(t, "Explosion")
    blast["components"] = [sr("Zombie Blast", 4.4, 4.4, "#ffffffd9")]
    core = child(blast, "Core")
    core["components"] = [sr("Zombie Blast Core", 2.4, 2.4, "#ffffffe6")]
    write_json(p, t)


# ----------------------------------------------------------------------------------------------
# Poses (docs/art.md): keys hold absolute local values.

def rot_about(point, pivot, deg):
    a = math.radians(deg)
    x, y = point[0] - pivot[0], point[1] - pivot[1]
    return (pivot[0] + x * math.cos(a) - y * math.sin(a), pivot[1] + x * math.sin(a) + y * math.cos(a))


def key(t, pos=None, rot=None, scale=None):
    k = {"t": round(t, 4)}
    if pos is not None:
        k["pos"] = [round(pos[0], 3), round(pos[1], 3)]
    if rot is not None:
        k["rot"] = round(rot, 2)
    if scale is not None:
        k["scale"] = [round(scale[0], 3), round(scale[1], 3)]
    return k


def body_pose(rest, frames, length, loop, prefix="", mirror=False, attached=(), base=None):
    """frames: list of (t, {part: rot}, extras) where extras may carry 'lean' (torso rotation,
    carried to the parts fixed to the torso), 'bob' (torso lift), 'tip' (the whole figure turned
    about `base`, the feet) and 'drop' (the whole figure lowered)."""
    sx = -1 if mirror else 1
    tracks = {}
    waist = rest.get("Torso", (0, 0))
    for t, rots, extra in frames:
        lean = extra.get("lean", 0.0)
        bob = extra.get("bob", 0.0)
        tip = extra.get("tip", 0.0)
        drop = extra.get("drop", 0.0)
        for p, r0 in rest.items():
            pos = r0
            rot = rots.get(p, 0.0)
            if p in attached:
                pos = rot_about(pos, waist, lean)
                rot += lean
            if p == "Torso":
                rot += lean
            if p in attached or p == "Torso":
                pos = (pos[0], pos[1] + bob)
            if tip and base is not None:
                pos = rot_about(pos, base, tip)
                rot += tip
            pos = (pos[0], pos[1] - drop)
            tracks.setdefault(prefix + p, []).append(key(t, (sx * pos[0], pos[1]), sx * rot))
    return {"length": length, "loop": loop, "parts": tracks}


def cycle(length, n, fn):
    """n + 1 evenly spaced keys over one loop; fn(phase 0..1) -> (rots, extras)."""
    out = []
    for i in range(n + 1):
        ph = i / n
        rots, extra = fn(ph)
        out.append((length * ph, rots, extra))
    return out


ZOMBIE_ATTACHED = ("Head", "Arm Front", "Arm Back")


def zombie_poses(mirror):
    s = lambda ph: math.sin(2 * math.pi * ph)
    c = lambda ph: math.cos(2 * math.pi * ph)
    feet = (0.05, -0.8)
    common = dict(prefix="*/", mirror=mirror, attached=ZOMBIE_ATTACHED, base=feet)
    poses = {}
    poses["idle"] = body_pose(Z, cycle(1.0, 4, lambda ph: (
        {"Arm Front": -6 + 8 * s(ph), "Arm Back": -2 + 8 * c(ph), "Head": 6 * s(ph)},
        {"lean": 4 + 3 * s(ph), "bob": 0.02 * c(2 * ph)})), 1.0, True, **common)
    poses["walk"] = body_pose(Z, cycle(1.0, 4, lambda ph: (
        {"Leg Front": -22 * s(ph), "Leg Back": 22 * s(ph), "Arm Front": -4 + 8 * s(ph),
         "Arm Back": -4 - 8 * s(ph), "Head": 5 * c(ph)},
        {"lean": 8, "bob": 0.03 * abs(c(ph))})), 1.0, True, **common)
    poses["run"] = body_pose(Z, cycle(0.5, 4, lambda ph: (
        {"Leg Front": -38 * s(ph), "Leg Back": 38 * s(ph), "Arm Front": -16 + 18 * s(ph),
         "Arm Back": -10 - 18 * s(ph), "Head": -6},
        {"lean": 14, "bob": 0.06 * abs(c(ph))})), 0.5, True, **common)
    poses["attack"] = body_pose(Z, [
        (0.0, {}, {"lean": 4}),
        (0.2, {"Arm Front": -55, "Arm Back": -45, "Head": 8}, {"lean": -10}),
        (0.35, {"Arm Front": 20, "Arm Back": 25, "Head": -10, "Leg Back": 20}, {"lean": 24}),
        (0.6, {"Arm Front": -4, "Arm Back": -2}, {"lean": 6}),
    ], 0.6, False, **common)
    # hit, thrown back and falling dead on its back
    poses["hurt"] = body_pose(Z, [
        (0.0, {}, {"lean": 4}),
        (0.08, {"Arm Front": -70, "Arm Back": -60, "Head": 18, "Leg Front": -20},
         {"lean": -18, "bob": 0.04}),
        (0.25, {"Arm Front": -90, "Arm Back": -100, "Head": 20, "Leg Front": -30, "Leg Back": -10},
         {"lean": -10, "tip": -50, "drop": -0.04}),
        (0.4, {"Arm Front": -110, "Arm Back": -120, "Head": 10, "Leg Front": -12, "Leg Back": -4},
         {"lean": 0, "tip": -88, "drop": -0.2}),
    ], 0.4, False, **common)
    poses["die"] = poses["hurt"]
    return poses


def horde_poses():
    poses = zombie_poses(True)
    s = lambda ph: math.sin(2 * math.pi * ph)
    c = lambda ph: math.cos(2 * math.pi * ph)
    common = dict(prefix="*/", mirror=True, attached=ZOMBIE_ATTACHED, base=(0.05, -0.8))
    poses["run"] = body_pose(Z, cycle(0.5, 4, lambda ph: (
        {"Leg Front": -42 * s(ph), "Leg Back": 42 * s(ph), "Arm Front": -22 + 20 * s(ph),
         "Arm Back": -14 - 20 * s(ph), "Head": -8 + 4 * c(ph)},
        {"lean": 16, "bob": 0.07 * abs(c(ph))})), 0.5, True, **common)
    poses["jump"] = body_pose(Z, [
        (0.0, {"Leg Front": -30, "Leg Back": 30}, {"lean": 14}),
        (0.1, {"Leg Front": -10, "Leg Back": 10, "Arm Front": -30, "Arm Back": -30},
         {"lean": 6, "bob": -0.06}),
        (0.3, {"Leg Front": -60, "Leg Back": -20, "Arm Front": -70, "Arm Back": -80, "Head": 10},
         {"lean": -4, "bob": 0.04}),
        (0.5, {"Leg Front": -30, "Leg Back": 20, "Arm Front": -40, "Arm Back": -50},
         {"lean": 10}),
        (0.6, {"Leg Front": -20, "Leg Back": 20, "Arm Front": -20, "Arm Back": -12},
         {"lean": 14, "bob": -0.04}),
    ], 0.6, False, **common)
    return {k: v for k, v in poses.items() if k in ("run", "jump", "hurt")}


def wing_pose(frames, length, loop):
    """frames: (t, left wing rotation, scale y); the right wing mirrors the left."""
    tracks = {"Wing L": [], "Wing R": []}
    for t, r, sy in frames:
        tracks["Wing L"].append(key(t, BAT_WING["Wing L"], r, (1, sy)))
        tracks["Wing R"].append(key(t, BAT_WING["Wing R"], -r, (1, sy)))
    return {"length": length, "loop": loop, "parts": tracks}


def bat_poses():
    flap = [(0.4 * i / 4, 38 * math.cos(2 * math.pi * i / 4), 1 - 0.25 * abs(math.sin(math.pi * i / 4)))
            for i in range(5)]
    return {
        # hanging: wings wrapped around the body, breathing
        "idle": wing_pose([(0, 62, 0.8), (0.5, 56, 0.85), (1.0, 62, 0.8)], 1.0, True),
        "run": wing_pose(flap, 0.4, True),
        # the swoop: wings swept up and back
        "attack": wing_pose([(0, 20, 1), (0.15, -55, 0.9), (0.4, -40, 0.7)], 0.4, False),
        "hurt": wing_pose([(0, 0, 1), (0.1, -30, 1), (0.4, 80, 0.6)], 0.4, False),
        "ground": wing_pose([(0, 60, 0.7), (0.2, 10, 0.9), (0.4, 4, 0.9)], 0.4, False),
    }


def balloon_poses():
    s = lambda ph: math.sin(2 * math.pi * ph)
    c = lambda ph: math.cos(2 * math.pi * ph)
    common = dict(attached=("Head", "Arm", "Arm Up"), base=(0.0, 0.0))
    return {
        # hanging from the string: legs dangle, the free arm paddles
        "idle": body_pose(S, cycle(1.0, 4, lambda ph: (
            {"Leg Front": -10 * s(ph), "Leg Back": 8 * s(ph) + 6, "Arm": -10 + 14 * c(ph),
             "Arm Up": 4 * s(ph), "Head": 6 * s(ph)},
            {"lean": 3 * s(ph)})), 1.0, True, **common),
        # let go: falling with legs kicking and arms thrown up
        "fall": body_pose(S, cycle(0.5, 4, lambda ph: (
            {"Leg Front": -30 * s(ph) - 10, "Leg Back": 30 * s(ph) + 10, "Arm": -60 + 25 * s(ph),
             "Arm Up": 20 * c(ph), "Head": 10},
            {"lean": -6, "bob": 0.03 * s(ph)})), 0.5, True, **common),
        "hurt": body_pose(S, [
            (0.0, {}, {}),
            (0.1, {"Arm": -70, "Arm Up": 20, "Head": 16, "Leg Front": -20}, {"lean": -14}),
            (0.4, {"Arm": -90, "Arm Up": 40, "Head": 10, "Leg Front": -30, "Leg Back": 10},
             {"lean": -8, "tip": -30}),
        ], 0.4, False, **common),
        # landing: a squash, then up again
        "ground": body_pose(S, [
            (0.0, {"Leg Front": -30, "Leg Back": 30}, {"drop": 0.12, "lean": 10}),
            (0.15, {"Leg Front": -20, "Leg Back": 20, "Arm": 20}, {"drop": 0.06, "lean": 6}),
            (0.4, {}, {}),
        ], 0.4, False, **common),
    }


def write_poses(name, poses):
    write_json(os.path.join(TEXTS, "Poses %s.json" % name), {"name": "Poses " + name, "poses": poses})


# ----------------------------------------------------------------------------------------------
# Gallery: parts assembled at rest, rasterised by the game's own reader.

def placed(name, x, y, mirror=False, rot=0.0, sy=1.0):
    """A sprite's body placed with its centre at (x, y) art units (y up), optionally turned."""
    w, h, body = _sprites[name]
    t = "translate(%s %s)" % (f(x), f(-y))
    if rot:
        t += " rotate(%s)" % f(-rot)
    if mirror or sy != 1.0:
        t += " scale(%s %s)" % (-1 if mirror else 1, f(sy))
    t += " translate(%s %s)" % (f(-w / 2), f(-h / 2))
    return '<g transform="%s">%s</g>' % (t, body)


def figure(parts, x, y, mirror=False, pose=None):
    sx = -1 if mirror else 1
    out = [placed("Zombie Shadow", x, y - 80)]
    for p in PART_ORDER:
        sprite_name = parts["Arm" if p.startswith("Arm") else "Leg" if p.startswith("Leg") else p]
        px, py = Z[p]
        rot = 0
        if pose:
            k = pose["parts"]["*/" + p][0]
            px, py = k["pos"][0] * sx, k["pos"][1]
            rot = k["rot"] * sx
        out.append(placed(sprite_name, x + sx * px * 100, y + py * 100, mirror=mirror,
                          rot=sx * rot))
    return "".join(out)


def render(svg_body, out_png, w=1280, h=720, backdrop="#3d5466"):
    tool = os.path.join(ROOT, "build", "bin", "tobrin-svg")
    bg = ('<defs><linearGradient id="bg" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" '
          'y2="%d"><stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
          '</linearGradient></defs><rect width="%d" height="%d" fill="url(#bg)"/>'
          % (h, shade(backdrop, 0.25), shade(backdrop, -0.3), w, h))
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as fh:
        fh.write(svg_text(w, h, bg + svg_body))
        tmp = fh.name
    try:
        subprocess.run([tool, tmp, out_png, str(w)], check=True)
    finally:
        os.unlink(tmp)


def gallery(out_dir, looks, specials):
    os.makedirs(out_dir, exist_ok=True)
    # all twelve looks in two rows
    sheet = []
    for i, parts in enumerate(looks):
        col, row = i % 6, i // 6
        sheet.append('<g transform="translate(%d %d) scale(1.05)">%s</g>' % (
            115 + col * 210, 240 + row * 330, figure(parts, 0, 0)))
    render("".join(sheet), os.path.join(out_dir, "zombie-looks.png"))
    # four looks, larger, in a walk
    walk = zombie_poses(False)
    four = []
    for i, idx in enumerate((0, 3, 7, 11)):
        pose = {"parts": {k: [v[(1 + 2 * (i // 2)) % len(v)]] for k, v in walk["run" if i % 2 else "walk"]["parts"].items()}}
        four.append('<g transform="translate(%d 520) scale(1.55)">%s</g>' % (
            185 + i * 305, figure(looks[idx], 0, 0, pose=pose)))
    render("".join(four), os.path.join(out_dir, "zombie-four.png"), backdrop="#5a6a3a")
    # the poses, key by key: a run, an attack, a fall, and the horde's jump
    horde = horde_poses()
    rows = [(walk["run"], looks[0], False, [0, 1, 2, 3]), (walk["attack"], looks[6], False, [0, 1, 2, 3]),
            (walk["hurt"], looks[9], False, [0, 1, 2, 3]), (horde["jump"], looks[2], True, [0, 1, 2, 4])]
    strip = []
    for r, (pose, parts, mirror, keys) in enumerate(rows):
        for k, ki in enumerate(keys):
            one = {"parts": {n: [v[ki]] for n, v in pose["parts"].items()}}
            strip.append('<g transform="translate(%d %d) scale(0.62)">%s</g>' % (
                90 + (r % 2) * 640 + k * 150, 250 + (r // 2) * 330, figure(parts, 0, 0, mirror, one)))
    render("".join(strip), os.path.join(out_dir, "zombie-poses.png"), backdrop="#4a5a4a")
    # bats: hanging, flapping and swooping
    bats = []
    for i, (lrot, sy) in enumerate(((62, 0.8), (38, 1.0), (-38, 0.75), (-55, 0.9))):
        x, y = 170 + i * 315, 330 + (60 if i % 2 else -40)
        g = [placed("Bat Wing", BAT_WING["Wing R"][0] * 100, BAT_WING["Wing R"][1] * 100,
                    mirror=True, rot=-lrot, sy=sy),
             placed("Bat Wing", BAT_WING["Wing L"][0] * 100, BAT_WING["Wing L"][1] * 100,
                    rot=lrot, sy=sy),
             placed("Bat Body", 0, 6)]
        bats.append('<g transform="translate(%d %d) scale(1.5)">%s</g>' % (x, y, "".join(g)))
    render("".join(bats), os.path.join(out_dir, "zombie-bats.png"), backdrop="#2a2440")
    # the specials: each hanging from its balloon
    sp = []
    for i, (tname, parts) in enumerate(specials.items()):
        x, y = 0, 0
        g = []
        colour = "#d8262a" if i == 0 else "#f07ab8"
        for name, (bx, by, _) in BALLOON.items():
            sprite_name = "Balloon " + name
            body = placed(sprite_name, x + bx * 100, y + by * 100)
            if name in ("Globe", "Knot"):
                body = body.replace("#ffffff", colour).replace("#e6e6e6", shade(colour, -0.05)) \
                           .replace("#9a9a9a", shade(colour, -0.45))
            g.append(body)
        order = ["Leg Back", "Leg Front", "Torso", "Head", "Arm Up", "Arm"]
        for name in order:
            sprite_name = parts["Leg" if name.startswith("Leg") else name]
            g.append(placed(sprite_name, x + S[name][0] * 100, y + S[name][1] * 100))
        if tname.startswith("Poppins"):
            g.append(placed("Poppins Umbrella", x - 66, y + 205))
        sp.append('<g transform="translate(%d 680) scale(0.95)">%s</g>' % (420 + i * 460, "".join(g)))
    render("".join(sp), os.path.join(out_dir, "zombie-specials.png"), backdrop="#6a8aa8")


def main(argv):
    os.makedirs(SPRITES, exist_ok=True)
    looks = look_sprites()
    zombie_shadow()
    bat_sprites()
    balloon_sprites()
    blast_sprites()
    specials = special_sprites()
    for name in sorted(_sprites):
        w, h, body = _sprites[name]
        with open(os.path.join(SPRITES, name + ".svg"), "w") as fh:
            fh.write(svg_text(w, h, body))
    update_zombie(looks)
    update_horde(looks)
    update_bats()
    update_balloon()
    update_special("Bomb Zombie", specials["Bomb Zombie"], "#d8262a")
    update_special("Poppins Zombie", specials["Poppins Zombie"], "#f07ab8")
    write_poses("Zombie", zombie_poses(False))
    write_poses("Horde", horde_poses())
    write_poses("Bat", bat_poses())
    write_poses("Balloon", balloon_poses())
    if len(argv) > 2 and argv[1] == "--gallery":
        gallery(argv[2], looks, specials)


if __name__ == "__main__":
    main(sys.argv)
