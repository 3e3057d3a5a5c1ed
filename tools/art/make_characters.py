#!/usr/bin/env python3
"""Writes the hero's art: his cut-out parts in every skin, the hats, the three power-up forms and
the two pet dogs, as SVG sprites in content/scene/sprites, plus the rig parts of the templates
that wear them and the pose files that move them.

    tools/art/make_characters.py                 write sprites, templates and poses
    tools/art/make_characters.py --gallery DIR   also write composed gallery sheets (SVG) to DIR
    tools/art/make_characters.py --check         fail if a written file differs from the script

Standard library only; the output is the same on every run.
"""

import json
import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENE = os.path.join(ROOT, "content", "scene")
SPRITES = os.path.join(SCENE, "sprites")
TEMPLATES = os.path.join(SCENE, "templates")
TEXTS = os.path.join(SCENE, "texts")

INK = "#1d1420"  # outline of every part
RIM = "#fff3d6"  # light rim around the hero so he reads on any sky
OUT = 6  # outline width, art units
RIM_W = 12  # rim stroke width (drawn under the outline, so about 3 units show)
LIMB_RIM_W = 9  # thinner on the limbs, whose rims cross the body at the joints

# ---------------------------------------------------------------------------------------------
# SVG helpers


def shade(hex_colour, f):
    """Lighter (f > 0) or darker (f < 0) version of a colour."""
    h = hex_colour.lstrip("#")
    r, g, b = (int(h[i:i + 2], 16) for i in (0, 2, 4))
    if f >= 0:
        r, g, b = (round(c + (255 - c) * f) for c in (r, g, b))
    else:
        r, g, b = (round(c * (1 + f)) for c in (r, g, b))
    return "#%02x%02x%02x" % (r, g, b)


class Doc:
    """One SVG picture, width x height art units."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.n = 0

    def grad(self, colour, x1, y1, x2, y2, light=0.28, dark=-0.22):
        self.n += 1
        gid = "g%d" % self.n
        self.defs.append(
            '<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%g" y1="%g" x2="%g" y2="%g">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            % (gid, x1, y1, x2, y2, shade(colour, light), colour, shade(colour, dark)))
        return "url(#%s)" % gid

    def radial(self, inner, outer, cx, cy, r):
        self.n += 1
        gid = "g%d" % self.n
        self.defs.append(
            '<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%g" cy="%g" r="%g">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></radialGradient>'
            % (gid, cx, cy, r, inner, outer))
        return "url(#%s)" % gid

    def add(self, s):
        self.body.append(s)

    rim_w = RIM_W

    def sticker(self, shape, fill, rim=True, width=OUT):
        """A silhouette shape: light rim, then the fill with the dark outline."""
        if rim:
            self.add(_with(shape, 'fill="none" stroke="%s" stroke-width="%g" stroke-linejoin="round" '
                                  'stroke-linecap="round"' % (RIM, self.rim_w)))
        self.add(_with(shape, 'fill="%s" stroke="%s" stroke-width="%d" stroke-linejoin="round" '
                              'stroke-linecap="round"' % (fill, INK, width)))

    def detail(self, shape, fill="none", stroke=INK, width=3, extra=""):
        self.add(_with(shape, 'fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round" '
                              'stroke-linecap="round"%s' % (fill, stroke, width, extra)))

    def flat(self, shape, fill, opacity=None):
        op = ' fill-opacity="%g"' % opacity if opacity is not None else ""
        self.add(_with(shape, 'fill="%s"%s' % (fill, op)))

    def text(self):
        w, h = _num(self.w), _num(self.h)
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
                '<defs>%s</defs>\n%s\n</svg>\n' % (w, h, w, h, "".join(self.defs), "\n".join(self.body)))


def _num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def _with(shape, attrs):
    return shape.replace("/>", " %s/>" % attrs, 1)


def path(d):
    return '<path d="%s"/>' % d


def rect(x, y, w, h, r=0):
    return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (x, y, w, h, r)


def circle(cx, cy, r):
    return '<circle cx="%g" cy="%g" r="%g"/>' % (cx, cy, r)


def ellipse(cx, cy, rx, ry):
    return '<ellipse cx="%g" cy="%g" rx="%g" ry="%g"/>' % (cx, cy, rx, ry)


def line(x1, y1, x2, y2):
    return '<line x1="%g" y1="%g" x2="%g" y2="%g"/>' % (x1, y1, x2, y2)


def limb(w, h, top_w, bottom_w, pad=8):
    """A limb piece: a rounded tapered capsule filling the picture from top to bottom."""
    cx = w / 2
    t, b = pad + top_w / 2 * 0.6, h - pad - bottom_w / 2 * 0.6
    return path("M%g %g Q%g %g %g %g L%g %g Q%g %g %g %g Z" % (
        cx - top_w / 2, t, cx, pad - top_w * 0.25, cx + top_w / 2, t,
        cx + bottom_w / 2, b, cx, h - pad + bottom_w * 0.25, cx - bottom_w / 2, b))


# ---------------------------------------------------------------------------------------------
# The hero: skins

# Each skin: its colours and its cut. Colours follow the store's swatches.
SKINS = {
    "Tobrin": dict(top="#3b6fd1", trim="#f5b83d", pants="#2e3a5c", shoe="#d13b3b", sole="#f4f4f4",
                   skin="#f2c9a0", hair="#5a3a22", hair_style="swoop", cut="tee", hand=None,
                   shins="pants", extras=[]),
    "Street Runner": dict(top="#d13b3b", trim="#f4f4f4", pants="#2b2b2b", shoe="#f4f4f4",
                          sole="#d13b3b", skin="#f2c9a0", hair="#1f1a1a", hair_style="spiky",
                          cut="hoodie", hand=None, shins="pants", extras=["Headphones"]),
    "Park Ranger": dict(top="#3f8f3a", trim="#c9a66b", pants="#c9a66b", shoe="#6b4423",
                        sole="#3a2614", skin="#f2c9a0", hair="#8a5a2b", hair_style="short",
                        cut="ranger", hand=None, shins="socks", sock="#3f8f3a",
                        extras=["Backpack"]),
    "Gravedigger": dict(top="#4a4a58", trim="#8b6f47", pants="#8b6f47", shoe="#2a2a30",
                        sole="#15151a", skin="#e8d8c0", hair="#cfd3d6", hair_style="scruffy",
                        cut="coat", hand=None, shins="pants", extras=["Shovel"]),
    "Mechanic": dict(top="#f0a020", trim="#3d4c5c", pants="#f0a020", shoe="#3d4c5c",
                     sole="#1e262e", skin="#f2c9a0", hair="#b0482a", hair_style="short",
                     cut="overalls", hand="#3d4c5c", shins="pants", extras=["Wrench"]),
    "Pumpkin King": dict(top="#2e1a40", trim="#3fb040", pants="#2e1a40", shoe="#1a0f24",
                         sole="#3fb040", skin="#f07b10", hair="#3fb040", hair_style="pumpkin",
                         cut="suit", hand="#f4f0e0", shins="pants", extras=["Cape"],
                         head="pumpkin"),
    "Snow Scout": dict(top="#e8f4ff", trim="#c02b2b", pants="#5b6f8f", shoe="#c02b2b",
                       sole="#f4f4f4", skin="#f2c9a0", hair="#e6c35a", hair_style="swoop",
                       cut="parka", hand="#c02b2b", shins="pants", extras=["Scarf"]),
    "Beach Bum": dict(top="#2fc6d8", trim="#ffffff", pants="#ffd84a", shoe="#ff6a3d",
                      sole="#ff6a3d", skin="#d9a070", hair="#f5dd7a", hair_style="shaggy",
                      cut="tank", hand=None, shins="bare", extras=["Sunglasses"]),
    "Lucky Clover": dict(top="#1f9e4a", trim="#f3d34a", pants="#1f9e4a", shoe="#2a1a10",
                         sole="#f3d34a", skin="#f2c9a0", hair="#e0621e", hair_style="beard",
                         cut="suit", hand=None, shins="pants", extras=["Clover"]),
    "Old Soldier": dict(top="#5d6b3a", trim="#3b3b2b", pants="#5d6b3a", shoe="#3b3b2b",
                        sole="#1e1e16", skin="#d8b890", hair="#9a9a9a", hair_style="moustache",
                        cut="uniform", hand=None, shins="boots", extras=["Kit Bag"]),
}
SKIN_ORDER = list(SKINS)

# Part sizes in world units (x, y); each picture is 100 art units per world unit.
SIZES = {
    "Torso": (0.68, 0.78), "Head": (0.76, 0.76), "Hair": (0.76, 0.76),
    "Upper Arm": (0.22, 0.42), "Lower Arm": (0.2, 0.4), "Hand": (0.22, 0.22),
    "Thigh": (0.28, 0.52), "Shin": (0.24, 0.48), "Shoe": (0.38, 0.22),
}
EXTRA_SIZES = {
    "Headphones": (0.8, 0.8), "Backpack": (0.42, 0.6), "Shovel": (0.42, 1.3),
    "Wrench": (0.2, 0.46), "Cape": (0.5, 0.9), "Scarf": (0.5, 0.44), "Sunglasses": (0.76, 0.76),
    "Clover": (0.2, 0.2), "Kit Bag": (0.42, 0.5),
}


def draw_torso(s):
    W, H = 68, 78
    d = Doc(W, H)
    top = d.grad(s["top"], 8, 0, 60, 0)
    cut = s["cut"]
    if cut == "coat":
        body = path("M14 10 Q34 4 54 10 L60 70 Q34 76 8 70 Z")
    elif cut == "tank":
        body = path("M16 10 Q34 16 52 10 L56 62 Q34 66 12 62 Z")
    else:
        body = path("M10 12 Q34 4 58 12 L58 62 Q34 66 10 62 Z")
    if cut != "coat":
        d.sticker(rect(11, 54, 46, 18, 6), d.grad(s["pants"], 10, 0, 58, 0))
    d.sticker(body, top)
    first = len(d.body)  # the details are laid out around x 30: centre them on the torso
    t = s["trim"]
    if cut == "tee":
        d.flat(rect(11, 34, 38, 7), t)
        d.detail(path("M22 9 Q30 17 38 9"), width=3)
    elif cut == "hoodie":
        d.detail(path("M16 9 Q30 26 44 9"), fill=shade(s["top"], -0.25), width=3)
        d.flat(rect(18, 42, 24, 12, 4), shade(s["top"], -0.18))
        d.detail(line(27, 18, 26, 30), stroke=t, width=2.5)
        d.detail(line(33, 18, 34, 30), stroke=t, width=2.5)
    elif cut == "ranger":
        d.detail(line(30, 10, 30, 60), width=2.5)
        d.flat(rect(14, 22, 12, 9, 2), shade(s["top"], -0.2))
        d.flat(rect(34, 22, 12, 9, 2), shade(s["top"], -0.2))
        d.flat(rect(11, 52, 38, 6), "#5a3a1e")
        d.flat(rect(26, 51, 8, 8, 1.5), "#e0c050")
    elif cut == "coat":
        d.detail(path("M30 8 L30 72"), width=2.5)
        d.detail(path("M20 8 L30 28 L40 8"), fill=s["trim"], width=3)
        for y in (34, 46, 58):
            d.flat(circle(35, y, 2.5), "#c8b060")
        d.flat(rect(10, 60, 18, 4), shade(s["top"], -0.3))
    elif cut == "overalls":
        d.flat(rect(13, 12, 34, 14, 3), s["trim"])
        d.sticker(path("M15 26 L45 26 L47 62 L13 62 Z"), d.grad(s["pants"], 13, 0, 47, 0),
                  rim=False, width=3)
        d.flat(rect(16, 10, 5, 18), s["pants"])
        d.flat(rect(39, 10, 5, 18), s["pants"])
        d.flat(circle(18.5, 27, 2.5), "#e8e8e8")
        d.flat(circle(41.5, 27, 2.5), "#e8e8e8")
        d.flat(rect(23, 34, 14, 10, 2), shade(s["pants"], -0.2))
    elif cut == "suit":
        d.detail(path("M20 9 L30 34 L40 9"), fill=shade(s["top"], 0.25), width=3)
        d.flat(path("M26 12 L30 30 L34 12 Z"), s["trim"])
        for y in (40, 50):
            d.flat(circle(31, y, 2.8), s["trim"])
        d.flat(rect(11, 56, 38, 5), shade(s["top"], -0.4))
        d.flat(rect(26, 55, 8, 7, 1.5), s["trim"])
    elif cut == "parka":
        d.flat(rect(10, 46, 40, 6), s["trim"])
        d.detail(line(30, 12, 30, 62), width=2.5)
        d.flat(rect(14, 30, 10, 8, 2), shade(s["top"], -0.12))
        d.flat(rect(36, 30, 10, 8, 2), shade(s["top"], -0.12))
        d.detail(path("M13 12 Q30 2 47 12"), stroke=shade(s["top"], -0.2), width=5)
    elif cut == "tank":
        for y in (24, 36, 48):
            d.flat(rect(14, y, 32, 4), t, 0.8)
    elif cut == "uniform":
        d.detail(line(30, 12, 30, 60), width=2.5)
        for y in (22, 34, 46):
            d.flat(circle(33, y, 2.4), "#c8b060")
        d.flat(rect(14, 20, 11, 9, 2), shade(s["top"], -0.2))
        d.flat(path("M42 18 L48 18 L47 28 L42 28 Z"), "#c0302a")
        d.flat(rect(11, 53, 38, 6), s["trim"])
        d.flat(rect(26, 52, 8, 8, 1.5), "#c8b060")
    d.body[first:] = ['<g transform="translate(4 0)">'] + d.body[first:] + ["</g>"]
    return d


def draw_head(s):
    W = H = 76
    d = Doc(W, H)
    if s.get("head") == "pumpkin":
        d.sticker(ellipse(38, 42, 30, 26), d.radial("#ffb040", "#d85a08", 32, 36, 32))
        for x in (26, 38, 50):
            d.detail(path("M%g 18 Q%g 42 %g 66" % (x, x + (x - 38) * 0.5, x)), stroke="#b8480a",
                     width=3)
        glow = "#ffe45a"
        d.sticker(path("M44 30 L54 34 L45 40 Z"), glow, rim=False, width=2.5)
        d.sticker(path("M28 31 L37 34 L30 40 Z"), glow, rim=False, width=2.5)
        d.sticker(path("M26 50 L32 54 L37 50 L43 55 L48 50 L56 48 Q44 64 28 56 Z"), glow,
                  rim=False, width=2.5)
        return d
    skin = s["skin"]
    d.sticker(circle(20, 44, 8), shade(skin, -0.08))  # ear (behind)
    d.sticker(path("M12 40 Q12 12 40 12 Q66 12 66 38 Q66 46 70 50 Q66 54 63 54 "
                   "Q58 68 38 68 Q14 66 12 40 Z"), d.radial(shade(skin, 0.25), skin, 44, 32, 36))
    d.detail(path("M17 41 Q20 39 22 43"), width=2.5)
    d.flat(ellipse(52, 36, 5.5, 7), "#ffffff")
    d.detail(ellipse(52, 36, 5.5, 7), width=2)
    d.flat(circle(54, 37, 3.2), "#231a26")
    d.flat(circle(55, 35.5, 1.1), "#ffffff")
    d.detail(path("M45 26 Q52 22 59 26"), width=3.5)
    d.detail(path("M48 54 Q56 58 62 52"), width=3)
    d.flat(ellipse(44, 48, 5, 3), "#ff8a7a", 0.45)
    return d


def draw_hair(s):
    W = H = 76
    d = Doc(W, H)
    c = s["hair"]
    fill = d.grad(c, 0, 8, 0, 44, 0.3, -0.25)
    st = s["hair_style"]
    if st == "pumpkin":
        d.sticker(path("M36 18 Q34 8 40 4 L44 6 Q40 10 41 18 Z"), "#5a8a2a")
        d.sticker(path("M42 12 Q54 2 62 10 Q54 16 42 14 Z"), "#3fb040")
        d.detail(path("M26 16 Q20 8 24 2"), stroke="#3fb040", width=3)
        return d
    if st == "swoop":
        d.sticker(path("M10 42 Q6 14 34 9 Q52 6 62 16 Q70 20 66 28 Q56 22 46 25 Q40 18 36 26 "
                       "Q28 22 24 30 L22 44 Q16 48 10 42 Z"), fill)
    elif st == "spiky":
        d.sticker(path("M10 44 L8 28 L16 22 L12 12 L26 14 L28 4 L38 12 L46 4 L50 14 L62 10 "
                       "L60 20 L68 24 L58 28 Q46 22 36 26 Q28 24 24 32 L22 44 Q16 48 10 44 Z"), fill)
    elif st == "short":
        d.sticker(path("M10 40 Q8 12 38 10 Q62 10 66 28 Q54 22 40 24 Q28 24 24 32 L22 42 "
                       "Q16 46 10 40 Z"), fill)
    elif st == "scruffy":
        d.sticker(path("M10 46 L6 36 L12 30 L8 20 L20 18 L22 8 L34 14 L44 8 L48 16 L60 14 "
                       "Q54 22 44 22 Q32 22 26 30 L24 46 Q16 52 10 46 Z"), fill)
        d.sticker(path("M40 60 Q50 66 62 56 Q60 66 50 68 Q42 68 40 60 Z"), shade(c, -0.1),
                  rim=False, width=3)
    elif st == "shaggy":
        d.sticker(path("M8 52 Q2 20 30 10 Q52 4 66 18 Q70 28 62 30 Q56 22 48 26 Q44 20 38 28 "
                       "Q32 22 28 32 Q26 42 24 50 Q16 58 8 52 Z"), fill)
    elif st == "beard":
        d.sticker(path("M10 40 Q8 12 38 10 Q62 10 66 28 Q54 22 40 24 Q28 24 24 32 L22 42 "
                       "Q16 46 10 40 Z"), fill)
        d.sticker(path("M24 48 Q28 70 46 72 Q62 70 66 52 Q60 58 52 56 Q44 62 36 56 Q30 54 24 48 Z"),
                  d.grad(c, 0, 48, 0, 72, 0.2, -0.2), rim=False, width=4)
    elif st == "moustache":
        d.sticker(path("M12 38 Q10 16 38 13 Q60 12 64 26 Q50 20 38 22 Q28 22 24 30 L22 38 "
                       "Q16 42 12 38 Z"), fill)
        d.sticker(path("M44 50 Q52 44 60 48 Q66 46 68 50 Q62 56 54 52 Q48 56 44 50 Z"),
                  shade(c, -0.2), rim=False, width=2.5)
    return d


def draw_upper_arm(s):
    W, H = 22, 42
    d = Doc(W, H)
    d.rim_w = LIMB_RIM_W
    sleeve = s["top"] if s["cut"] not in ("tank",) else s["skin"]
    d.sticker(limb(W, H, 17, 14, 7), d.grad(sleeve, 3, 0, 19, 0))
    if s["cut"] == "tee":
        d.flat(rect(5, 22, 12, 4), s["trim"])
    if s["cut"] == "parka":
        d.flat(rect(5, 26, 12, 4), s["trim"])
    return d


def draw_lower_arm(s):
    W, H = 20, 40
    d = Doc(W, H)
    d.rim_w = LIMB_RIM_W
    bare = s["cut"] in ("tee", "tank", "ranger")
    colour = s["skin"] if bare else s["top"]
    d.sticker(limb(W, H, 14, 12, 7), d.grad(colour, 3, 0, 17, 0))
    if not bare:
        d.flat(rect(5, 27, 10, 5), s["trim"] if s["cut"] != "coat" else shade(s["top"], -0.3))
    return d


def draw_hand(s):
    W = H = 22
    d = Doc(W, H)
    c = s["hand"] or s["skin"]
    d.sticker(circle(11, 11, 6.5), d.radial(shade(c, 0.25), c, 9, 9, 8))
    d.detail(path("M8 13 Q11 15 14 13"), width=1.8)
    return d


def draw_thigh(s):
    W, H = 28, 52
    d = Doc(W, H)
    d.rim_w = LIMB_RIM_W
    d.sticker(limb(W, H, 21, 17, 7), d.grad(s["pants"], 3, 0, 25, 0))
    if s["cut"] == "ranger" or s["shins"] == "bare":
        d.flat(rect(7, 38, 14, 3), shade(s["pants"], -0.3))
    if s["cut"] == "tank":
        d.flat(circle(12, 22, 2.5), "#ff6a3d")
        d.flat(circle(17, 32, 2), "#ff6a3d")
    return d


def draw_shin(s):
    W, H = 24, 48
    d = Doc(W, H)
    d.rim_w = LIMB_RIM_W
    kind = s["shins"]
    colour = {"pants": s["pants"], "socks": s["skin"], "bare": s["skin"],
              "boots": s["shoe"]}[kind]
    d.sticker(limb(W, H, 17, 14, 7), d.grad(colour, 3, 0, 21, 0))
    if kind == "socks":
        d.flat(rect(6, 28, 12, 12, 2), s["sock"])
    if kind == "boots":
        d.flat(rect(6, 10, 12, 3), shade(s["shoe"], 0.3))
    if kind == "pants":
        d.flat(rect(6, 34, 12, 4), shade(s["pants"], -0.25))
    return d


def draw_shoe(s):
    W, H = 38, 22
    d = Doc(W, H)
    d.sticker(path("M8 14 Q8 5 16 5 L22 5 Q30 7 32 12 Q33 16 30 16 L8 16 Z"),
              d.grad(s["shoe"], 0, 4, 0, 16, 0.3, -0.2))
    d.sticker(rect(7, 14, 27, 4, 2), s["sole"], rim=False, width=3)
    if s["shoe"] != s["sole"]:
        d.detail(path("M18 7 L22 12"), stroke=s["sole"], width=2)
    return d


def draw_extra(name, s):
    W, H = (round(v * 100) for v in EXTRA_SIZES[name])
    d = Doc(W, H)
    if name == "Headphones":
        d.sticker(path("M14 40 Q14 8 40 8 Q64 8 64 36"), "none", rim=True, width=7)
        d.add(_with(path("M14 40 Q14 8 40 8 Q64 8 64 36"),
                    'fill="none" stroke="#f4f4f4" stroke-width="3" stroke-linecap="round"'))
        d.sticker(rect(12, 34, 16, 20, 6), d.grad("#d13b3b", 12, 0, 28, 0))
    elif name == "Backpack":
        d.sticker(rect(8, 8, 26, 44, 8), d.grad("#8a6a3a", 8, 0, 34, 0))
        d.flat(rect(11, 30, 20, 12, 3), "#6b5028")
        d.detail(rect(11, 30, 20, 12, 3), width=2)
        d.sticker(rect(12, 2, 18, 10, 4), "#3f8f3a", rim=False, width=3)
    elif name == "Shovel":
        d.sticker(rect(17, 8, 8, 86, 3), d.grad("#9a6a3a", 17, 0, 25, 0))
        d.sticker(rect(11, 4, 20, 8, 3), "#6b4423", rim=True, width=4)
        d.sticker(path("M8 92 L34 92 L34 108 Q34 124 21 126 Q8 124 8 108 Z"),
                  d.grad("#b8c0c8", 8, 0, 34, 0, 0.35, -0.3))
        d.detail(path("M14 98 L14 114"), stroke="#ffffff", width=2, extra=' stroke-opacity="0.7"')
    elif name == "Wrench":
        d.sticker(rect(7, 14, 6, 28, 3), d.grad("#aab4be", 7, 0, 13, 0))
        d.sticker(path("M3 14 L3 4 L7 2 L7 9 L13 9 L13 2 L17 4 L17 14 Q10 19 3 14 Z"), "#aab4be")
    elif name == "Cape":
        d.sticker(path("M30 6 Q44 6 46 14 L40 84 Q24 90 6 80 L18 14 Q20 6 30 6 Z"),
                  d.grad("#6a2a8a", 6, 0, 46, 0, 0.25, -0.35))
        d.flat(path("M22 10 Q30 8 40 12 L38 20 Q30 16 22 18 Z"), "#c02030")
    elif name == "Scarf":
        d.sticker(rect(8, 4, 36, 12, 6), d.grad("#c02b2b", 8, 0, 44, 0))
        d.sticker(path("M12 12 L22 12 L20 40 L10 38 Z"), "#c02b2b")
        d.flat(rect(11, 22, 10, 3), "#f4f4f4")
        d.flat(rect(10, 30, 10, 3), "#f4f4f4")
    elif name == "Sunglasses":
        d.sticker(path("M40 32 L68 31 L66 40 Q60 44 54 40 L52 35 L48 36 Q46 44 40 42 Z"),
                  "#1a2a3a", rim=False, width=3)
        d.flat(path("M56 34 L64 33 L62 37 Z"), "#7fe0ff", 0.8)
        d.detail(line(40, 33, 24, 36), width=3)
    elif name == "Clover":
        for a in (0, 120, 240):
            x = 10 + 4 * math.sin(math.radians(a))
            y = 10 - 4 * math.cos(math.radians(a))
            d.sticker(circle(x, y, 4.2), "#3fd070", rim=False, width=1.8)
        d.flat(circle(10, 10, 2), "#f3d34a")
    elif name == "Kit Bag":
        d.sticker(rect(6, 4, 30, 14, 7), d.grad("#7a6a48", 6, 0, 36, 0))
        d.sticker(rect(8, 16, 26, 30, 5), d.grad("#5d6b3a", 8, 0, 34, 0))
        d.flat(rect(12, 24, 18, 8, 2), "#4a5530")
        d.detail(line(21, 16, 21, 24), stroke="#c8b060", width=2)
    return d


HERO_PARTS = {
    "Torso": draw_torso, "Head": draw_head, "Hair": draw_hair, "Upper Arm": draw_upper_arm,
    "Lower Arm": draw_lower_arm, "Hand": draw_hand, "Thigh": draw_thigh, "Shin": draw_shin,
    "Shoe": draw_shoe,
}

# ---------------------------------------------------------------------------------------------
# Hats: drawn for a head whose centre is the hat object's origin lifted by the placement.

HATS = {}  # code -> (size, draw function)


def hat(code, w, h):
    def reg(fn):
        HATS[code] = ((w, h), fn)
        return fn
    return reg


@hat("Cap", 0.84, 0.42)
def _cap(d):
    d.sticker(path("M14 30 Q12 6 40 6 Q62 6 64 30 Z"), d.grad("#c03030", 0, 6, 0, 30))
    d.sticker(path("M56 26 L80 28 Q80 34 70 34 L56 33 Z"), "#a02424")
    d.flat(rect(34, 10, 12, 8, 3), "#ffffff")
    d.flat(circle(40, 6, 3), "#ffffff")


@hat("Beanie", 0.8, 0.5)
def _beanie(d):
    d.sticker(path("M12 40 Q10 10 40 10 Q70 10 68 40 Z"), d.grad("#3060c0", 0, 10, 0, 40))
    d.sticker(rect(10, 34, 60, 10, 4), "#244a96", rim=False, width=4)
    for x in range(18, 66, 8):
        d.detail(line(x, 35, x, 43), stroke="#5080e0", width=2)
    d.sticker(circle(40, 10, 7), "#f4f4f4")


@hat("Headband", 0.8, 0.26)
def _headband(d):
    d.sticker(path("M10 10 Q40 2 70 10 L70 20 Q40 12 10 20 Z"), "#f0f0f0")
    d.flat(path("M10 14 Q40 6 70 14 L70 16 Q40 8 10 16 Z"), "#e03030")
    d.sticker(path("M12 14 L2 22 L6 10 Z"), "#e03030", rim=False, width=2.5)


@hat("Bandana", 0.84, 0.42)
def _bandana(d):
    d.sticker(path("M12 34 Q10 8 40 8 Q66 8 68 34 Q40 28 12 34 Z"), d.grad("#a02020", 0, 8, 0, 34))
    for x, y in ((26, 18), (42, 14), (54, 22), (34, 26)):
        d.flat(circle(x, y, 2.5), "#f0f0f0")
    d.sticker(path("M12 30 L2 40 L6 26 Z"), "#a02020", rim=False, width=2.5)


@hat("Top Hat", 0.76, 0.72)
def _top_hat(d):
    d.sticker(rect(20, 6, 36, 56, 4), d.grad("#303030", 20, 0, 56, 0, 0.35, -0.3))
    d.flat(rect(21, 44, 34, 9), "#a02040")
    d.sticker(rect(6, 60, 64, 7, 3.5), "#202020")


@hat("Cowboy Hat", 1.0, 0.5)
def _cowboy(d):
    d.sticker(path("M28 38 Q26 8 36 8 Q50 14 64 8 Q74 8 72 38 Z"), d.grad("#8b5a2b", 28, 0, 72, 0))
    d.flat(rect(28, 30, 44, 6), "#4a2a10")
    d.sticker(path("M6 36 Q50 46 94 30 Q92 44 50 46 Q14 46 6 36 Z"), "#7a4a20")


@hat("Witch Hat", 0.96, 0.9)
def _witch(d):
    d.sticker(path("M26 74 L44 10 Q54 2 70 14 Q56 14 54 22 L72 74 Z"), d.grad("#3a1f5a", 26, 0, 72, 0))
    d.flat(path("M30 62 L68 62 L70 70 L28 70 Z"), "#f07b10")
    d.sticker(ellipse(48, 76, 42, 7), "#2e1848")


@hat("Hard Hat", 0.86, 0.44)
def _hard_hat(d):
    d.sticker(path("M12 34 Q12 6 42 6 Q72 6 72 34 Z"), d.grad("#f2c012", 12, 0, 72, 0, 0.4, -0.2))
    d.flat(rect(36, 7, 10, 26, 3), "#ffd84a")
    d.detail(rect(36, 7, 10, 26, 3), width=2)
    d.sticker(rect(6, 32, 76, 7, 3), "#d8a808")


@hat("Santa Hat", 0.9, 0.6)
def _santa(d):
    d.sticker(path("M14 46 Q18 10 46 8 Q66 10 76 30 L70 36 Q62 22 54 26 L66 46 Z"),
              d.grad("#d02020", 14, 0, 76, 0))
    d.sticker(circle(74, 36, 8), "#ffffff")
    d.sticker(rect(10, 42, 62, 13, 6.5), "#ffffff")


@hat("Straw Hat", 1.04, 0.42)
def _straw(d):
    d.sticker(path("M30 30 Q30 8 52 8 Q74 8 74 30 Z"), d.grad("#e8cf7a", 30, 0, 74, 0))
    d.flat(rect(30, 22, 44, 7), "#c03030")
    d.sticker(ellipse(52, 31, 46, 7), "#dcc068")
    for x in range(16, 92, 10):
        d.detail(line(x, 29, x + 3, 34), stroke="#b89a40", width=1.5)


@hat("Leprechaun Hat", 0.84, 0.66)
def _leprechaun(d):
    d.sticker(path("M22 56 L26 10 Q42 4 58 10 L62 56 Z"), d.grad("#1f8a3f", 22, 0, 62, 0))
    d.flat(rect(24, 40, 36, 9), "#1a1a1a")
    d.sticker(rect(36, 38, 12, 13, 2), "none", rim=False, width=0.1)
    d.detail(rect(36, 38, 12, 13, 2), stroke="#f3d34a", width=3)
    d.sticker(rect(6, 54, 72, 7, 3.5), "#16702f")


@hat("Viking Helmet", 1.04, 0.62)
def _viking(d):
    d.sticker(path("M28 40 Q8 36 10 8 Q22 24 34 26 Z"), "#f0e6d0")
    d.sticker(path("M76 40 Q96 36 94 8 Q82 24 70 26 Z"), "#f0e6d0")
    d.sticker(path("M22 54 Q22 16 52 16 Q82 16 82 54 Z"), d.grad("#9aa2aa", 22, 0, 82, 0, 0.4, -0.3))
    d.flat(rect(48, 16, 8, 38), "#7a828a")
    d.sticker(rect(18, 50, 68, 8, 3), "#7a828a", rim=False, width=4)
    for x in (28, 40, 64, 76):
        d.flat(circle(x, 54, 2), "#d8dde2")


@hat("Crown", 0.76, 0.46)
def _crown(d):
    d.sticker(path("M10 40 L8 10 L22 24 L30 6 L38 22 L46 6 L54 24 L68 10 L66 40 Z"),
              d.grad("#f5c518", 8, 0, 68, 0, 0.45, -0.25))
    d.flat(rect(10, 30, 56, 3), "#d89a08")
    for x, c in ((24, "#c0203a"), (38, "#2a7ae0"), (52, "#c0203a")):
        d.sticker(circle(x, 34, 4), c, rim=False, width=2)


@hat("Pirate Hat", 1.0, 0.5)
def _pirate(d):
    d.sticker(path("M6 38 Q20 4 50 4 Q80 4 94 38 Q50 30 6 38 Z"), d.grad("#2a2a2a", 0, 4, 0, 38, 0.3, -0.3))
    d.detail(path("M10 36 Q50 26 90 36"), stroke="#d4af37", width=3)
    d.flat(circle(50, 18, 6), "#f0f0f0")
    d.flat(rect(44, 24, 12, 3, 1.5), "#f0f0f0")
    d.flat(circle(48, 17, 1.5), "#1a1a1a")
    d.flat(circle(52, 17, 1.5), "#1a1a1a")


@hat("Chef Hat", 0.8, 0.74)
def _chef(d):
    d.sticker(path("M18 50 Q4 44 10 28 Q14 14 28 18 Q32 4 44 6 Q56 4 58 18 Q72 16 72 32 "
                   "Q74 46 62 50 Z"), d.radial("#ffffff", "#dcdcdc", 36, 24, 40))
    d.sticker(rect(18, 48, 44, 20, 3), "#f2f2f2")
    d.detail(line(30, 52, 30, 64), stroke="#cfcfcf", width=2)
    d.detail(line(50, 52, 50, 64), stroke="#cfcfcf", width=2)


@hat("Wizard Hat", 0.92, 0.96)
def _wizard(d):
    d.sticker(path("M18 80 L42 10 Q46 2 52 6 Q50 14 56 20 L76 80 Z"), d.grad("#2a3a9a", 18, 0, 76, 0))
    for x, y, r in ((40, 40, 4), (56, 58, 3.5), (34, 66, 3), (50, 28, 2.5)):
        d.flat(path("M%g %g L%g %g L%g %g L%g %g L%g %g L%g %g L%g %g L%g %g Z" % (
            x, y - r * 1.6, x + r * 0.5, y - r * 0.5, x + r * 1.6, y, x + r * 0.5, y + r * 0.5,
            x, y + r * 1.6, x - r * 0.5, y + r * 0.5, x - r * 1.6, y, x - r * 0.5, y - r * 0.5)),
            "#f5d742")
    d.sticker(ellipse(47, 82, 42, 7), "#22307e")


# Where a hat sits: its object's local position under "Head" (world units; the head's centre is
# the origin, its crown at about y 0.3). The same for every skin that may wear hats.
HAT_PLACEMENT = {
    "Cap": (0.0, 0.36), "Beanie": (0.0, 0.32), "Headband": (0.02, 0.22), "Bandana": (0.0, 0.3),
    "Top Hat": (0.0, 0.55), "Cowboy Hat": (0.0, 0.42), "Witch Hat": (0.0, 0.62),
    "Hard Hat": (0.0, 0.38), "Santa Hat": (0.0, 0.4), "Straw Hat": (0.0, 0.36),
    "Leprechaun Hat": (0.0, 0.5), "Viking Helmet": (0.0, 0.36), "Crown": (0.0, 0.44),
    "Pirate Hat": (0.0, 0.4), "Chef Hat": (0.0, 0.56), "Wizard Hat": (0.0, 0.66),
}
HAT_Z = -0.012  # in front of the hair

# ---------------------------------------------------------------------------------------------
# The forms and the pets: single-look rigs


def simple(w, h):
    return Doc(round(w * 100), round(h * 100))


FORM_ART = {}  # sprite name -> (size, draw)


def art(name, w, h):
    def reg(fn):
        FORM_ART[name] = ((w, h), fn)
        return fn
    return reg


REX = "#3fae3a"
REX_DARK = "#2c8a2c"
REX_BELLY = "#c6e07a"


@art("T Rex Torso", 1.6, 1.3)
def _rex_torso(d):
    d.sticker(path("M20 70 Q14 22 70 14 Q128 8 146 46 Q154 90 120 112 Q80 126 44 110 Q24 100 20 70 Z"),
              d.grad(REX, 0, 10, 0, 120, 0.3, -0.3))
    d.sticker(path("M96 40 Q140 48 136 86 Q122 110 84 112 Q100 80 96 40 Z"), REX_BELLY, rim=False,
              width=3)
    for x in (40, 62, 84, 106):
        d.sticker(path("M%g 20 L%g 4 L%g 18 Z" % (x - 8, x, x + 8)), "#f0a020", rim=False, width=3)
    for x, y in ((50, 50), (66, 70), (44, 84), (78, 40)):
        d.flat(ellipse(x, y, 6, 4), REX_DARK)


@art("T Rex Tail", 1.1, 0.56)
def _rex_tail(d):
    d.sticker(path("M104 10 Q60 12 8 40 Q50 44 104 46 Z"), d.grad(REX, 0, 10, 0, 46))
    for x in (50, 74):
        d.sticker(path("M%g %g L%g %g L%g %g Z" % (x - 7, 30 - (x - 50) * 0.3, x, 14 - (x - 50) * 0.3,
                                                 x + 7, 28 - (x - 50) * 0.35)), "#f0a020", rim=False,
                  width=3)


@art("T Rex Head", 1.02, 0.72)
def _rex_head(d):
    d.sticker(path("M10 44 Q8 10 44 8 Q84 8 96 30 Q100 44 90 50 L20 56 Q10 54 10 44 Z"),
              d.grad(REX, 0, 8, 0, 56, 0.3, -0.2))
    for x in range(34, 90, 10):
        d.sticker(path("M%g 49 L%g 60 L%g 49 Z" % (x, x + 4, x + 8)), "#ffffff", rim=False, width=2)
    d.flat(circle(40, 26, 10), "#ffffff")
    d.detail(circle(40, 26, 10), width=2.5)
    d.flat(circle(43, 27, 5), "#231a26")
    d.flat(circle(45, 25, 1.8), "#ffffff")
    d.detail(path("M26 14 Q40 8 54 16"), width=4)
    d.flat(circle(88, 24, 2.5), INK)


@art("T Rex Jaw", 0.86, 0.3)
def _rex_jaw(d):
    d.sticker(path("M8 8 L80 6 Q82 20 66 24 L18 24 Q8 20 8 8 Z"), d.grad(REX_BELLY, 0, 6, 0, 24))
    for x in range(24, 76, 10):
        d.sticker(path("M%g 8 L%g 0 L%g 8 Z" % (x, x + 4, x + 8)), "#ffffff", rim=False, width=2)


@art("T Rex Arm", 0.3, 0.24)
def _rex_arm(d):
    d.sticker(path("M6 6 Q18 4 22 14 L26 18 L20 20 L18 16 L10 14 Q4 12 6 6 Z"), REX_DARK)


@art("T Rex Leg", 0.62, 0.92)
def _rex_leg(d):
    d.sticker(path("M10 30 Q8 6 34 6 Q56 8 54 36 L42 62 L40 80 L56 82 Q60 88 52 88 L18 88 "
                   "Q12 88 14 80 L22 60 Q10 48 10 30 Z"), d.grad(REX, 8, 0, 56, 0, 0.25, -0.3))
    for x in (44, 52):
        d.sticker(path("M%g 84 L%g 90 L%g 86 Z" % (x, x + 6, x + 2)), "#ffffff", rim=False, width=2)


COFFIN = "#7a4a22"


@art("Coffin", 2.4, 0.64)
def _coffin(d):
    d.sticker(path("M8 32 L40 8 L232 10 L232 54 L40 56 Z"), d.grad(COFFIN, 0, 8, 0, 56, 0.3, -0.3))
    d.detail(path("M40 8 L40 56"), width=3)
    for x in (60, 130, 200):
        d.sticker(rect(x - 6, 26, 12, 12, 2), "#d4af37", rim=False, width=2)
    d.sticker(rect(120, 18, 8, 28, 1), "#e0c080", rim=False, width=2.5)
    d.sticker(rect(112, 24, 24, 8, 1), "#e0c080", rim=False, width=2.5)


@art("Coffin Lid", 2.36, 0.2)
def _lid(d):
    d.sticker(path("M10 16 L40 6 L228 6 L228 16 Z"), d.grad("#a0683a", 0, 6, 0, 16))


@art("Dancer Torso", 0.4, 0.62)
def _dancer_torso(d):
    d.sticker(path("M8 10 Q20 4 32 10 L32 58 L8 58 Z"), d.grad("#22222c", 8, 0, 32, 0, 0.35, -0.2))
    d.flat(path("M16 8 L20 26 L24 8 Z"), "#ffffff")
    d.flat(path("M18 12 L20 20 L22 12 Z"), "#c02030")
    d.flat(rect(8, 44, 24, 4), "#101014")


@art("Dancer Head", 0.38, 0.38)
def _dancer_head(d):
    d.sticker(circle(19, 20, 12), d.radial("#a06a42", "#6a4024", 22, 16, 14))
    d.sticker(path("M14 16 L34 15 L33 21 Q28 24 25 20 L22 20 Q20 24 16 22 Z"), "#101014", rim=False,
              width=1.5)
    d.detail(path("M22 28 Q27 30 30 27"), stroke="#ffffff", width=1.8)
    d.sticker(path("M8 14 Q8 4 20 5 Q30 5 32 10 L8 12 Z"), "#101014", rim=False, width=2)


@art("Dancer Leg", 0.18, 0.64)
def _dancer_leg(d):
    d.sticker(rect(5, 6, 8, 46, 3), d.grad("#22222c", 5, 0, 13, 0))
    d.sticker(path("M4 50 L16 50 Q18 58 14 58 L4 58 Z"), "#0c0c10", rim=False, width=2.5)


@art("Dancer Arm", 0.14, 0.42)
def _dancer_arm(d):
    d.sticker(rect(4, 10, 7, 30, 3), "#22222c")
    d.sticker(circle(7, 8, 4), "#8a5634", rim=False, width=2)


@art("Hoverboard Board", 1.74, 0.34)
def _board(d):
    d.sticker(path("M14 12 Q6 12 8 20 Q12 26 24 26 L150 26 Q166 26 168 16 Q168 10 158 10 Z"),
              d.grad("#26b8e8", 0, 10, 0, 26, 0.4, -0.3))
    d.flat(path("M40 16 L120 14 L116 18 L44 20 Z"), "#f5f5f5", 0.8)
    d.flat(path("M128 14 L146 13 L144 17 L128 18 Z"), "#ff5a8a")
    d.sticker(rect(30, 24, 22, 6, 3), "#3a3a4a", rim=False, width=2.5)
    d.sticker(rect(118, 24, 22, 6, 3), "#3a3a4a", rim=False, width=2.5)


@art("Hoverboard Glow", 1.5, 0.34)
def _glow(d):
    d.flat(ellipse(75, 12, 70, 12), d.radial("#e8ffff", "#26d8ff", 75, 12, 70), 0.75)
    d.flat(ellipse(75, 12, 40, 6), "#ffffff", 0.8)
    for x in (41, 109):
        d.flat(path("M%g 10 L%g 34 L%g 34 Z" % (x, x - 10, x + 10)), "#9ff0ff", 0.55)


# Pets
JDOG = "#9aa2ac"
SDOG = "#a86a34"


def dog_torso(d, colour, belly):
    W, H = d.w, d.h
    d.sticker(path("M10 %g Q10 8 %g 8 L%g 8 Q%g 8 %g %g Q%g %g %g %g L%g %g Q10 %g 10 %g Z" % (
        H / 2, W * 0.3, W * 0.75, W - 8, W - 8, H / 2, W - 8, H - 8, W * 0.7, H - 8,
        W * 0.3, H - 8, H - 8, H / 2)), d.grad(colour, 0, 8, 0, H - 8, 0.3, -0.3), width=5)
    d.flat(path("M%g %g Q%g %g %g %g Q%g %g %g %g Z" % (W * 0.25, H * 0.7, W * 0.5, H * 0.62,
                                                       W * 0.8, H * 0.68, W * 0.55, H * 0.92,
                                                       W * 0.25, H * 0.7)), belly)


def dog_head(d, colour, light, ear):
    d.sticker(path("M14 30 Q10 8 30 18 Z"), ear, width=5)  # ear behind
    d.sticker(path("M8 30 Q8 6 30 6 Q46 6 48 20 L58 22 Q62 24 60 32 Q58 40 48 40 L34 46 "
                   "Q10 50 8 30 Z"), d.radial(shade(colour, 0.3), colour, 28, 20, 30), width=5)
    d.flat(path("M40 30 L58 30 Q56 38 48 39 L40 40 Z"), light)
    d.sticker(circle(58, 26, 4), "#1a1a1a", rim=False, width=2)
    d.flat(circle(36, 20, 3.5), "#1a1a1a")
    d.flat(circle(37, 19, 1.2), "#ffffff")
    d.detail(path("M46 40 Q50 44 54 40"), width=2)


@art("Jetpack Dog Torso", 1.0, 0.5)
def _jdog_torso(d):
    dog_torso(d, JDOG, "#d0d4da")
    d.flat(rect(36, 6, 7, 40), "#3a3a3a")


@art("Jetpack Dog Head", 0.66, 0.56)
def _jdog_head(d):
    dog_head(d, JDOG, "#d0d4da", "#5f636b")
    d.sticker(rect(26, 12, 20, 12, 5), "#ffd23a", rim=False, width=3)
    d.flat(rect(30, 15, 12, 6, 3), "#7fe0ff")
    d.detail(line(8, 18, 26, 18), width=3)


@art("Jetpack Dog Tail", 0.36, 0.24)
def _jdog_tail(d):
    d.sticker(path("M30 16 Q18 4 6 6 Q14 12 26 20 Z"), JDOG, width=4)


@art("Jetpack Dog Leg", 0.18, 0.32)
def _jdog_leg(d):
    d.sticker(rect(5, 4, 8, 22, 4), d.grad("#6f737b", 5, 0, 13, 0), width=4)
    d.sticker(ellipse(10, 27, 6, 3.5), "#5f636b", rim=False, width=3)


@art("Jetpack", 0.44, 0.62)
def _jetpack(d):
    for x in (8, 22):
        d.sticker(rect(x, 8, 14, 44, 6), d.grad("#d42a2a", x, 0, x + 14, 0, 0.35, -0.3), width=4)
        d.sticker(path("M%g 52 L%g 52 L%g 58 L%g 58 Z" % (x + 2, x + 12, x + 14, x)), "#3a3a3a",
                  rim=False, width=3)
    d.flat(rect(10, 18, 24, 5), "#8e1616")


@art("Jetpack Flame", 0.26, 0.44)
def _flame(d):
    d.flat(path("M4 4 L22 4 Q24 22 13 42 Q2 22 4 4 Z"), d.radial("#fff2a0", "#ff7a1a", 13, 8, 30))
    d.flat(path("M8 4 L18 4 Q18 16 13 28 Q8 16 8 4 Z"), "#ffffff", 0.75)


@art("Samurai Dog Torso", 1.1, 0.56)
def _sdog_torso(d):
    dog_torso(d, SDOG, "#e0b47a")
    d.flat(rect(40, 8, 30, 40), "#2a2a5a", 0.9)
    d.flat(path("M44 8 L56 48 L62 48 L50 8 Z"), "#d42a2a")


@art("Samurai Dog Head", 0.66, 0.6)
def _sdog_head(d):
    dog_head(d, SDOG, "#e0b47a", "#5c3a1a")
    d.sticker(path("M10 14 Q30 4 48 12 L48 18 Q30 10 10 20 Z"), "#d42a2a", rim=False, width=3)
    d.sticker(path("M12 16 L0 26 L4 14 Z"), "#d42a2a", rim=False, width=2.5)
    d.flat(circle(30, 12, 3), "#ffffff")


@art("Samurai Dog Tail", 0.38, 0.28)
def _sdog_tail(d):
    d.sticker(path("M32 22 Q24 2 8 8 Q20 12 26 24 Z"), SDOG, width=4)


@art("Samurai Dog Leg", 0.2, 0.42)
def _sdog_leg(d):
    d.sticker(rect(5, 4, 10, 30, 5), d.grad(shade(SDOG, -0.2), 5, 0, 15, 0), width=4)
    d.sticker(ellipse(11, 36, 7, 4), shade(SDOG, -0.35), rim=False, width=3)


@art("Katana", 1.04, 0.18)
def _katana(d):
    d.sticker(rect(4, 6, 26, 7, 3), "#2a1a10", width=4)
    d.sticker(rect(28, 2, 5, 15, 1.5), "#d4af37", rim=False, width=2.5)
    d.sticker(path("M33 6 L94 6 Q102 8 98 12 L33 12 Z"), d.grad("#d9dde3", 0, 6, 0, 12, 0.6, -0.2),
              width=3)
    d.detail(line(36, 7.5, 92, 7.5), stroke="#ffffff", width=1.5)


# ---------------------------------------------------------------------------------------------
# Rigs: object trees (name, position, rotation, children, sprite)


def obj(name, pos=(0, 0, 0), children=None, sprite=None, size=None, rot=0.0, extra=False,
        color=None):
    o = {"name": name, "position": [round(v, 4) for v in (list(pos) + [0])[:3]]}
    if rot:
        o["rotation"] = [0, 0, rot]
    if sprite:
        r = {"type": "SpriteRenderer", "sprite": sprite, "size": [round(v, 4) for v in size]}
        if color:
            r["color"] = color
        if extra:
            r["enabled"] = False
        o["components"] = [r]
    if children:
        o["children"] = children
    return o


def hero_part(name, pos):
    return obj(name, pos, sprite="Tobrin " + name, size=SIZES[name])


def hero_limb_arm(side, pos, z):
    return obj("Arm " + side, (pos[0], pos[1], z), [
        hero_part("Upper Arm", (0, -0.15, 0)),
        obj("Elbow", (0, -0.31, -0.002), [
            hero_part("Lower Arm", (0, -0.13, 0)),
            obj("Wrist", (0, -0.29, -0.002), [hero_part("Hand", (0, -0.02, 0))]
                + ([obj("Wrench", (0.02, -0.2, 0.001), sprite="Mechanic Wrench",
                        size=EXTRA_SIZES["Wrench"], rot=170, extra=True)] if side == "Front" else [])),
        ]),
    ])


def hero_limb_leg(side, pos, z):
    return obj("Leg " + side, (pos[0], pos[1], z), [
        hero_part("Thigh", (0, -0.21, 0)),
        obj("Knee", (0, -0.43, 0.002), [
            hero_part("Shin", (0, -0.19, 0)),
            obj("Ankle", (0, -0.38, -0.002), [hero_part("Shoe", (0.07, -0.04, 0))]),
        ]),
    ])


EXTRA_PLACES = {  # extra part -> (parent path inside the hero, position)
    "Headphones": ("Hips/Spine/Neck", (0.0, 0.2, -0.008)),
    "Backpack": ("Hips/Spine", (-0.3, 0.38, 0.02)),
    "Shovel": ("Hips/Spine", (-0.28, 0.5, 0.03)),
    "Cape": ("Hips/Spine", (-0.2, 0.22, 0.045)),
    "Scarf": ("Hips/Spine/Neck", (0.02, -0.12, -0.009)),
    "Sunglasses": ("Hips/Spine/Neck", (0.02, 0.2, -0.009)),
    "Clover": ("Hips/Spine", (0.2, 0.48, -0.003)),
    "Kit Bag": ("Hips/Spine", (-0.3, 0.36, 0.02)),
}
EXTRA_ROT = {"Shovel": -24, "Cape": -6}


def hero_rig():
    """The hero's parts, rest pose: standing, facing right. Returns the root children list."""
    neck = obj("Neck", (0.02, 0.62, -0.02), [
        hero_part("Head", (0.03, 0.22, 0)),
        hero_part("Hair", (0.03, 0.22, -0.004)),
    ])
    spine = obj("Spine", (0, 0, 0), [
        hero_part("Torso", (0, 0.33, 0)),
        neck,
        hero_limb_arm("Back", (-0.02, 0.58), 0.05),
        hero_limb_arm("Front", (0.0, 0.58), -0.04),
    ])
    hips = obj("Hips", (0, 0.95, 0), [
        hero_limb_leg("Back", (-0.05, -0.02), 0.03),
        spine,
        hero_limb_leg("Front", (0.05, -0.02), -0.01),
    ])
    # the skins' own pieces, hidden until that skin is worn
    for skin, s in SKINS.items():
        for e in s["extras"]:
            if e == "Wrench":
                continue
            parent, pos = EXTRA_PLACES[e]
            find(hips, parent.split("/")[1:]).setdefault("children", []).append(
                obj(e, pos, sprite="%s %s" % (skin, e), size=EXTRA_SIZES[e], rot=EXTRA_ROT.get(e, 0),
                    extra=True))
    return [hips]


def find(o, names):
    for n in names:
        o = next(c for c in o.get("children", []) if c["name"] == n)
    return o


def walk_paths(children, prefix=""):
    for c in children:
        p = prefix + c["name"]
        yield p, c
        yield from walk_paths(c.get("children", []), p + "/")


def body_component(rig_children, prefix=""):
    """The Body of a form that wears the hero's skins."""
    parts = [prefix + p for p, c in walk_paths(rig_children)
             if c.get("components") and not c["components"][0].get("enabled") is False]
    skins = []
    for skin, s in SKINS.items():
        extra = []
        for e in s["extras"]:
            for p, c in walk_paths(rig_children):
                if c["name"] == e:
                    extra.append(prefix + p)
        skins.append({"skinName": skin, "extraRends": extra, "poses": [0, 1, 2],
                      "mainBlendShape": 0})
    return {"type": "Body", "head": prefix + "Hips/Spine/Neck/Head", "parts": parts,
            "skinList": skins}


def rex_rig():
    return [obj("Torso", (0, 1.3, 0), [
        obj("Tail", (-0.66, 0.12, 0.01), [obj("Tail Art", (-0.48, -0.06, 0), sprite="T Rex Tail",
                                                size=FORM_ART["T Rex Tail"][0])]),
        obj("Torso Art", (0, 0, 0), sprite="T Rex Torso", size=FORM_ART["T Rex Torso"][0]),
        obj("Neck", (0.5, 0.42, -0.01), [
            obj("Head", (0.36, 0.26, 0), sprite="T Rex Head", size=FORM_ART["T Rex Head"][0]),
            obj("Jaw", (0.02, 0.0, 0.004), [obj("Jaw Art", (0.38, -0.03, 0), sprite="T Rex Jaw",
                                               size=FORM_ART["T Rex Jaw"][0])]),
        ]),
        obj("Arm", (0.56, -0.12, -0.02), [obj("Arm Art", (0.1, -0.06, 0), sprite="T Rex Arm",
                                             size=FORM_ART["T Rex Arm"][0])]),
        obj("Leg Back", (-0.28, -0.4, 0.02), [obj("Leg Art", (0.05, -0.44, 0), sprite="T Rex Leg",
                                                 size=FORM_ART["T Rex Leg"][0], color="#c8d0c8")]),
        obj("Leg Front", (0.12, -0.4, -0.015), [obj("Leg Art", (0.05, -0.44, 0), sprite="T Rex Leg",
                                                   size=FORM_ART["T Rex Leg"][0])]),
    ])]


def coffin_rig():
    ch = []
    for i, x in enumerate((-0.9, -0.3, 0.3, 0.9), 1):
        ch.append(obj("Dancer %d" % i, (x, 0, 0.01 + 0.004 * (i % 2)), [
            obj("Leg Back", (-0.04, 0.62, 0.003), [obj("Leg", (0, -0.3, 0), sprite="Dancer Leg",
                                                      size=FORM_ART["Dancer Leg"][0],
                                                      color="#b0b0b8")]),
            obj("Arm", (0.17, 1.12, 0.004), [obj("Arm Art", (0, 0.17, 0), sprite="Dancer Arm",
                                                 size=FORM_ART["Dancer Arm"][0])]),
            obj("Torso", (0, 0.9, 0), sprite="Dancer Torso", size=FORM_ART["Dancer Torso"][0]),
            obj("Leg Front", (0.04, 0.62, -0.002), [obj("Leg", (0, -0.3, 0), sprite="Dancer Leg",
                                                       size=FORM_ART["Dancer Leg"][0])]),
            obj("Head", (0.02, 1.3, -0.003), sprite="Dancer Head", size=FORM_ART["Dancer Head"][0]),
        ]))
    ch.append(obj("Coffin", (0, 1.76, -0.01), [
        obj("Box", (0, 0, 0), sprite="Coffin", size=FORM_ART["Coffin"][0]),
        obj("Lid", (0.02, 0.27, -0.001), sprite="Coffin Lid", size=FORM_ART["Coffin Lid"][0]),
    ]))
    return ch


def hover_rig():
    rider = obj("Rider", (0, 0.5, 0), hero_rig())
    return [
        obj("Board", (0, 0.42, -0.005), [
            obj("Glow", (0, -0.2, 0.01), sprite="Hoverboard Glow", size=FORM_ART["Hoverboard Glow"][0]),
            obj("Deck", (0, 0, 0), sprite="Hoverboard Board", size=FORM_ART["Hoverboard Board"][0]),
        ]),
        rider,
    ]


def jdog_rig():
    a = FORM_ART
    return [
        obj("Jetpack", (-0.34, 0.16, 0.02), sprite="Jetpack", size=a["Jetpack"][0]),
        obj("Flame", (-0.34, -0.16, 0.025), [obj("Flame Art", (0, -0.2, 0), sprite="Jetpack Flame",
                                                size=a["Jetpack Flame"][0])]),
        obj("Tail", (-0.46, 0.1, 0.03), [obj("Tail Art", (-0.14, 0.06, 0), sprite="Jetpack Dog Tail",
                                            size=a["Jetpack Dog Tail"][0])]),
        obj("Leg Back", (-0.26, -0.14, 0.01), [obj("Leg", (0, -0.13, 0), sprite="Jetpack Dog Leg",
                                                  size=a["Jetpack Dog Leg"][0], color="#c0c0c8")]),
        obj("Leg Front", (0.3, -0.14, 0.01), [obj("Leg", (0, -0.13, 0), sprite="Jetpack Dog Leg",
                                                 size=a["Jetpack Dog Leg"][0], color="#c0c0c8")]),
        obj("Torso", (0, 0, 0), sprite="Jetpack Dog Torso", size=a["Jetpack Dog Torso"][0]),
        obj("Head", (0.46, 0.2, -0.01), [obj("Head Art", (0.12, 0.06, 0), sprite="Jetpack Dog Head",
                                            size=a["Jetpack Dog Head"][0])]),
    ]


def sdog_rig():
    a = FORM_ART
    leg = lambda n, x, z, c=None: obj(n, (x, 0.4, z), [obj("Leg", (0, -0.19, 0), sprite="Samurai Dog Leg",
                                                          size=a["Samurai Dog Leg"][0], color=c)])
    return [
        obj("Tail", (-0.54, 0.72, 0.02), [obj("Tail Art", (-0.14, 0.08, 0), sprite="Samurai Dog Tail",
                                             size=a["Samurai Dog Tail"][0])]),
        leg("Leg Back", -0.36, 0.01, "#b8b0a8"), leg("Leg Front", 0.3, 0.01, "#b8b0a8"),
        obj("Torso", (0, 0.6, 0), sprite="Samurai Dog Torso", size=a["Samurai Dog Torso"][0]),
        leg("Leg Back Near", -0.28, -0.01), leg("Leg Front Near", 0.38, -0.01),
        obj("Head", (0.52, 0.84, -0.01), [obj("Head Art", (0.14, 0.1, 0), sprite="Samurai Dog Head",
                                             size=a["Samurai Dog Head"][0])]),
        obj("Katana", (0.2, 0.86, 0.015), [obj("Blade", (0.42, 0, 0), sprite="Katana",
                                              size=a["Katana"][0])], rot=150),
    ]


# ---------------------------------------------------------------------------------------------
# Poses


def keys(times, **channels):
    """Keys for one part: channels are lists aligned with times (None = not keyed)."""
    out = []
    for i, t in enumerate(times):
        k = {"t": round(t, 4)}
        for ch, vals in channels.items():
            v = vals[i] if isinstance(vals, list) else vals
            if v is None:
                continue
            k[ch] = [round(x, 4) for x in v] if isinstance(v, tuple) else round(v, 3)
        out.append(k)
    return out


def hero_poses(root="", hips_y=0.95):
    R = root
    H, S = R + "Hips", R + "Hips/Spine"
    LF, LB = H + "/Leg Front", H + "/Leg Back"
    AF, AB = S + "/Arm Front", S + "/Arm Back"
    N = S + "/Neck"
    T5 = [0, 0.125, 0.25, 0.375, 0.5]

    def cyc(a, b, c, d):
        return [a, b, c, d, a]

    run = {
        H: keys(T5, pos=cyc((0, hips_y - 0.02), (0, hips_y + 0.04), (0, hips_y - 0.02),
                             (0, hips_y + 0.04))),
        S: keys(T5, rot=cyc(-10, -7, -10, -7)),
        N: keys(T5, rot=cyc(6, 4, 6, 4)),
        LF: keys(T5, rot=cyc(38, 8, -38, -2)),
        LF + "/Knee": keys(T5, rot=cyc(-12, -28, -36, -96)),
        LF + "/Knee/Ankle": keys(T5, rot=cyc(-6, 0, 20, 10)),
        LB: keys(T5, rot=cyc(-38, -2, 38, 8)),
        LB + "/Knee": keys(T5, rot=cyc(-36, -96, -12, -28)),
        LB + "/Knee/Ankle": keys(T5, rot=cyc(20, 10, -6, 0)),
        AF: keys(T5, rot=cyc(-44, 0, 46, 0)),
        AF + "/Elbow": keys(T5, rot=cyc(50, 70, 92, 70)),
        AB: keys(T5, rot=cyc(46, 0, -44, 0)),
        AB + "/Elbow": keys(T5, rot=cyc(92, 70, 50, 70)),
    }
    T = [0, 0.12, 0.5]
    jump = {
        H: keys(T, pos=[(0, hips_y), (0, hips_y + 0.04), (0, hips_y + 0.04)]),
        S: keys(T, rot=[-8, -2, -2]),
        LF: keys(T, rot=[20, 70, 64]), LF + "/Knee": keys(T, rot=[-20, -100, -92]),
        LB: keys(T, rot=[-30, -12, -8]), LB + "/Knee": keys(T, rot=[-40, -70, -60]),
        AF: keys(T, rot=[-20, 150, 140]), AF + "/Elbow": keys(T, rot=[40, 20, 24]),
        AB: keys(T, rot=[30, 120, 114]), AB + "/Elbow": keys(T, rot=[40, 30, 30]),
        N: keys(T, rot=[4, 10, 10]),
    }
    T3 = [0, 0.25, 0.5]
    fall = {
        H: keys(T3, pos=[(0, hips_y)] * 3),
        S: keys(T3, rot=[4, 6, 4]),
        LF: keys(T3, rot=[30, 22, 30]), LF + "/Knee": keys(T3, rot=[-40, -30, -40]),
        LB: keys(T3, rot=[-18, -26, -18]), LB + "/Knee": keys(T3, rot=[-50, -60, -50]),
        AF: keys(T3, rot=[130, 160, 130]), AF + "/Elbow": keys(T3, rot=[20, 40, 20]),
        AB: keys(T3, rot=[160, 128, 160]), AB + "/Elbow": keys(T3, rot=[40, 20, 40]),
        N: keys(T3, rot=[-6, -10, -6]),
    }
    T4 = [0, 0.1, 0.9, 1.0]
    push = {  # the dash: a low charge, front shoulder first
        H: keys(T4, pos=[(0, hips_y), (0.05, hips_y - 0.08), (0.05, hips_y - 0.08), (0, hips_y)]),
        S: keys(T4, rot=[-10, -30, -30, -10]),
        N: keys(T4, rot=[6, 22, 22, 6]),
        LF: keys(T4, rot=[20, 54, 54, 20]), LF + "/Knee": keys(T4, rot=[-20, -40, -40, -20]),
        LB: keys(T4, rot=[-20, -50, -50, -20]), LB + "/Knee": keys(T4, rot=[-30, -16, -16, -30]),
        AF: keys(T4, rot=[0, 96, 96, 0]), AF + "/Elbow": keys(T4, rot=[60, 6, 6, 60]),
        AB: keys(T4, rot=[0, -50, -50, 0]), AB + "/Elbow": keys(T4, rot=[60, 80, 80, 60]),
    }
    Th = [0, 0.08, 0.3]
    hurt = {
        H: keys(Th, pos=[(0, hips_y), (-0.06, hips_y + 0.02), (0, hips_y)]),
        S: keys(Th, rot=[-8, 18, 4]), N: keys(Th, rot=[4, 20, 6]),
        AF: keys(Th, rot=[-20, 70, 10]), AF + "/Elbow": keys(Th, rot=[40, 30, 40]),
        AB: keys(Th, rot=[20, 120, 20]), AB + "/Elbow": keys(Th, rot=[40, 20, 40]),
        LF: keys(Th, rot=[10, 30, 10]), LF + "/Knee": keys(Th, rot=[-10, -40, -10]),
        LB: keys(Th, rot=[-10, -20, -10]),
    }
    Td = [0, 0.3, 0.6, 1.0]
    die = {  # thrown on his back
        H: keys(Td, pos=[(0, hips_y), (-0.2, hips_y - 0.1), (-0.45, 0.3), (-0.5, 0.24)],
                rot=[0, 30, 80, 86]),
        S: keys(Td, rot=[0, 10, 4, 2]), N: keys(Td, rot=[0, 20, -10, -6]),
        LF: keys(Td, rot=[0, 40, 30, 24]), LF + "/Knee": keys(Td, rot=[0, -50, -20, -10]),
        LB: keys(Td, rot=[0, 20, 10, 6]), LB + "/Knee": keys(Td, rot=[0, -30, -10, -4]),
        AF: keys(Td, rot=[0, 150, 170, 176]), AF + "/Elbow": keys(Td, rot=[0, 30, 10, 4]),
        AB: keys(Td, rot=[0, 120, 150, 160]), AB + "/Elbow": keys(Td, rot=[0, 30, 10, 4]),
    }
    Tl = [0, 0.12, 0.48, 0.6]
    look = dict(run)  # he keeps running and glances over his shoulder
    look = {k: v for k, v in run.items() if k not in (N,)}
    look[N] = keys(Tl, scale=[(1, 1), (-1, 1), (-1, 1), (1, 1)], rot=[6, 0, 0, 6])
    Ti = [0, 1.0, 2.0]
    idle = {
        H: keys(Ti, pos=[(0, hips_y), (0, hips_y - 0.015), (0, hips_y)]),
        S: keys(Ti, rot=[0, 1.5, 0]), N: keys(Ti, rot=[0, -3, 0]),
        AF: keys(Ti, rot=[-6, -2, -6]), AF + "/Elbow": keys(Ti, rot=[18, 24, 18]),
        AB: keys(Ti, rot=[6, 2, 6]), AB + "/Elbow": keys(Ti, rot=[18, 24, 18]),
        LF: keys(Ti, rot=[6, 6, 6]), LB: keys(Ti, rot=[-4, -4, -4]),
    }
    return {
        "run": {"length": 0.5, "loop": True, "parts": run},
        "trex": {"length": 0.5, "loop": True, "parts": run},
        "jump": {"length": 0.5, "loop": False, "parts": jump},
        "fall": {"length": 0.5, "loop": True, "parts": fall},
        "push": {"length": 1.0, "loop": False, "parts": push},
        "hurt": {"length": 0.3, "loop": False, "parts": hurt},
        "die": {"length": 1.0, "loop": False, "parts": die},
        "look": {"length": 0.6, "loop": False, "parts": look},
        "idle": {"length": 2.0, "loop": True, "parts": idle},
    }


def rex_poses():
    T5 = [0, 0.125, 0.25, 0.375, 0.5]
    cyc = lambda a, b, c, d: [a, b, c, d, a]
    run = {
        "Torso": keys(T5, pos=cyc((0, 1.26), (0, 1.34), (0, 1.26), (0, 1.34)), rot=cyc(-3, 0, -3, 0)),
        "Torso/Tail": keys(T5, rot=cyc(6, -4, 6, -4)),
        "Torso/Neck": keys(T5, rot=cyc(-4, 3, -4, 3)),
        "Torso/Neck/Jaw": keys(T5, rot=cyc(-4, -10, -4, -10)),
        "Torso/Arm": keys(T5, rot=cyc(-20, 20, -20, 20)),
        "Torso/Leg Front": keys(T5, rot=cyc(30, 0, -30, 0)),
        "Torso/Leg Back": keys(T5, rot=cyc(-30, 0, 30, 0)),
    }
    T = [0, 0.15, 0.5]
    jump = {
        "Torso": keys(T, pos=[(0, 1.3)] * 3, rot=[0, 8, 6]),
        "Torso/Tail": keys(T, rot=[0, -16, -12]),
        "Torso/Neck/Jaw": keys(T, rot=[0, -22, -18]),
        "Torso/Leg Front": keys(T, rot=[0, 30, 26]),
        "Torso/Leg Back": keys(T, rot=[0, -24, -20]),
        "Torso/Arm": keys(T, rot=[0, 40, 36]),
    }
    T3 = [0, 0.25, 0.5]
    fall = {
        "Torso": keys(T3, rot=[-6, -8, -6]),
        "Torso/Tail": keys(T3, rot=[12, 18, 12]),
        "Torso/Leg Front": keys(T3, rot=[16, 10, 16]),
        "Torso/Leg Back": keys(T3, rot=[-10, -16, -10]),
        "Torso/Neck/Jaw": keys(T3, rot=[-8, -14, -8]),
    }
    T4 = [0, 0.1, 0.9, 1.0]
    push = {
        "Torso": keys(T4, pos=[(0, 1.3), (0.1, 1.2), (0.1, 1.2), (0, 1.3)], rot=[0, -12, -12, 0]),
        "Torso/Neck": keys(T4, rot=[0, -14, -14, 0]),
        "Torso/Neck/Jaw": keys(T4, rot=[0, -30, -30, 0]),
        "Torso/Tail": keys(T4, rot=[0, 14, 14, 0]),
        "Torso/Leg Front": keys(T4, rot=[0, 30, 30, 0]),
        "Torso/Leg Back": keys(T4, rot=[0, -34, -34, 0]),
    }
    Tb = [0, 0.1, 0.3]
    bite = {
        "Torso/Neck": keys(Tb, rot=[0, -18, 0]),
        "Torso/Neck/Jaw": keys(Tb, rot=[0, -36, 0]),
    }
    Th = [0, 0.08, 0.3]
    hurt = {
        "Torso": keys(Th, rot=[0, 10, 0]), "Torso/Neck": keys(Th, rot=[0, 20, 0]),
        "Torso/Neck/Jaw": keys(Th, rot=[0, -24, 0]), "Torso/Tail": keys(Th, rot=[0, -14, 0]),
    }
    Td = [0, 0.4, 1.0]
    die = {
        "Torso": keys(Td, pos=[(0, 1.3), (-0.2, 1.0), (-0.3, 0.72)], rot=[0, 40, 84]),
        "Torso/Neck/Jaw": keys(Td, rot=[0, -30, -30]),
        "Torso/Leg Front": keys(Td, rot=[0, 30, 40]), "Torso/Leg Back": keys(Td, rot=[0, 20, 30]),
    }
    Tl = [0, 0.12, 0.48, 0.6]
    look = dict(run)
    look["Torso/Neck"] = keys(Tl, scale=[(1, 1), (-1, 1), (-1, 1), (1, 1)])
    return {
        "trex": {"length": 0.5, "loop": True, "parts": run},
        "jump": {"length": 0.5, "loop": False, "parts": jump},
        "fall": {"length": 0.5, "loop": True, "parts": fall},
        "push": {"length": 1.0, "loop": False, "parts": push},
        "bite": {"length": 0.3, "loop": False, "parts": bite},
        "hurt": {"length": 0.3, "loop": False, "parts": hurt},
        "die": {"length": 1.0, "loop": False, "parts": die},
        "look": {"length": 0.6, "loop": False, "parts": look},
    }


def coffin_poses():
    T5 = [0, 0.125, 0.25, 0.375, 0.5]
    cyc = lambda a, b, c, d: [a, b, c, d, a]
    run = {"Coffin": keys(T5, pos=cyc((0, 1.76), (0, 1.82), (0, 1.76), (0, 1.82)),
                          rot=cyc(-2, 0, 2, 0))}
    for i in range(1, 5):
        ph = i % 2  # neighbours step in turn: it reads as a dance
        a, b = (28, -28) if ph else (-28, 28)
        d = "Dancer %d" % i
        run[d] = keys(T5, pos=cyc(*[((-0.9, -0.3, 0.3, 0.9)[i - 1], y)
                                    for y in ((0.0, 0.05, 0.0, 0.05) if ph else (0.05, 0.0, 0.05, 0.0))]))
        run[d + "/Leg Front"] = keys(T5, rot=cyc(a, 0, b, 0))
        run[d + "/Leg Back"] = keys(T5, rot=cyc(b, 0, a, 0))
        run[d + "/Arm"] = keys(T5, rot=cyc(-6, 0, 6, 0))
        run[d + "/Head"] = keys(T5, rot=cyc(8 if ph else -8, 0, -8 if ph else 8, 0))
    T = [0, 0.15, 0.5]
    jump = {"Coffin": keys(T, rot=[0, 6, 4]),
            "Coffin/Lid": keys(T, pos=[(0.02, 0.27), (0.02, 0.36), (0.02, 0.32)], rot=[0, 6, 4])}
    for i in range(1, 5):
        d = "Dancer %d" % i
        jump[d + "/Leg Front"] = keys(T, rot=[0, 40, 30])
        jump[d + "/Leg Back"] = keys(T, rot=[0, -30, -24])
    fall = {"Coffin": keys([0, 0.25, 0.5], rot=[-3, 3, -3])}
    for i in range(1, 5):
        d = "Dancer %d" % i
        fall[d + "/Leg Front"] = keys([0, 0.25, 0.5], rot=[20, 10, 20])
        fall[d + "/Leg Back"] = keys([0, 0.25, 0.5], rot=[-20, -10, -20])
    Th = [0, 0.08, 0.3]
    hurt = {"Coffin": keys(Th, rot=[0, 8, 0]),
            "Coffin/Lid": keys(Th, pos=[(0.02, 0.27), (0.1, 0.42), (0.02, 0.27)], rot=[0, 14, 0])}
    push = {"Coffin": keys([0, 0.1, 0.9, 1.0], rot=[0, -6, -6, 0])}
    for i in range(1, 5):
        d = "Dancer %d" % i
        push[d + "/Leg Front"] = keys([0, 0.1, 0.9, 1.0], rot=[0, 34, 34, 0])
        push[d + "/Leg Back"] = keys([0, 0.1, 0.9, 1.0], rot=[0, -34, -34, 0])
    Td = [0, 0.3, 1.0]
    die = {"Coffin": keys(Td, pos=[(0, 1.76), (0.1, 1.5), (0.2, 0.36)], rot=[0, -20, -8]),
           "Coffin/Lid": keys(Td, pos=[(0.02, 0.27), (0.2, 0.5), (0.5, 0.2)], rot=[0, -30, -70])}
    for i in range(1, 5):
        d = "Dancer %d" % i
        x = (-0.9, -0.3, 0.3, 0.9)[i - 1]
        # the bearers scatter, two each way
        dx = -0.5 if i <= 2 else 0.5
        die[d] = keys(Td, pos=[(x, 0), (x + dx * 0.4, 0.1), (x + dx, 0)])
        die[d + "/Arm"] = keys(Td, rot=[0, 40 if dx < 0 else -40, 60 if dx < 0 else -60])
    return {
        "run": {"length": 0.5, "loop": True, "parts": run},
        "trex": {"length": 0.5, "loop": True, "parts": run},
        "jump": {"length": 0.5, "loop": False, "parts": jump},
        "fall": {"length": 0.5, "loop": True, "parts": fall},
        "push": {"length": 1.0, "loop": False, "parts": push},
        "hurt": {"length": 0.3, "loop": False, "parts": hurt},
        "die": {"length": 1.0, "loop": False, "parts": die},
        "look": {"length": 0.6, "loop": False, "parts": run},
    }


def hover_poses():
    # the rider stands side-on, knees soft, arms out for balance; the board bobs on its glow
    R = "Rider/"
    T3 = [0, 0.25, 0.5]
    ride = {
        "Board": keys(T3, pos=[(0, 0.42), (0, 0.47), (0, 0.42)], rot=[-2, 2, -2]),
        "Board/Glow": keys(T3, scale=[(1, 1), (0.85, 1.2), (1, 1)]),
        "Rider": keys(T3, pos=[(0, 0.5), (0, 0.55), (0, 0.5)], rot=[-2, 2, -2]),
        R + "Hips": keys(T3, pos=[(0, 0.9)] * 3),
        R + "Hips/Spine": keys(T3, rot=[-6, -8, -6]),
        R + "Hips/Leg Front": keys(T3, rot=[34, 34, 34]),
        R + "Hips/Leg Front/Knee": keys(T3, rot=[-40, -44, -40]),
        R + "Hips/Leg Back": keys(T3, rot=[-16, -16, -16]),
        R + "Hips/Leg Back/Knee": keys(T3, rot=[-30, -34, -30]),
        R + "Hips/Spine/Arm Front": keys(T3, rot=[80, 70, 80]),
        R + "Hips/Spine/Arm Front/Elbow": keys(T3, rot=[10, 20, 10]),
        R + "Hips/Spine/Arm Back": keys(T3, rot=[-70, -80, -70]),
        R + "Hips/Spine/Arm Back/Elbow": keys(T3, rot=[-10, -20, -10]),
    }
    poses = hero_poses(R, 0.9)
    poses["run"] = {"length": 0.5, "loop": True, "parts": ride}
    poses["trex"] = poses["run"]
    # a jump on the board: the board stays under his feet
    jump = {k: v for k, v in ride.items()}
    jump["Board"] = keys([0, 0.15, 0.5], rot=[0, 10, 6], pos=[(0, 0.42), (0, 0.42), (0, 0.42)])
    jump["Rider"] = keys([0, 0.15, 0.5], rot=[0, 10, 6])
    poses["jump"] = {"length": 0.5, "loop": False, "parts": jump}
    poses["fall"] = {"length": 0.5, "loop": True, "parts": ride}
    poses["look"]["parts"].update({k: v for k, v in ride.items()
                                   if k not in (R + "Hips/Spine/Neck",)})
    return poses


def pet_poses():
    T5 = [0, 0.1, 0.2, 0.3, 0.4]
    cyc = lambda a, b, c, d: [a, b, c, d, a]
    jfly = {  # the jetpack dog flies: paws paddle, the flame flickers, ears flap
        "Torso": keys(T5, pos=cyc((0, 0), (0, 0.04), (0, 0), (0, -0.04)), rot=cyc(-4, -2, -4, -6)),
        "Head": keys(T5, rot=cyc(4, 8, 4, 0)),
        "Tail": keys(T5, rot=cyc(-20, 10, -20, 10)),
        "Leg Front": keys(T5, rot=cyc(30, 10, 30, 10)),
        "Leg Back": keys(T5, rot=cyc(-30, -10, -30, -10)),
        "Flame": keys(T5, scale=cyc((1, 1), (0.8, 1.3), (1, 0.9), (0.85, 1.25))),
        "Jetpack": keys(T5, pos=cyc((-0.34, 0.16), (-0.34, 0.2), (-0.34, 0.16), (-0.34, 0.12))),
    }
    T = [0, 0.12, 0.4]
    jjump = {"Torso": keys(T, rot=[0, 14, 6]), "Head": keys(T, rot=[0, 14, 6]),
             "Flame": keys(T, scale=[(1, 1), (1.2, 1.7), (1, 1.2)])}
    jhurt = {"Torso": keys([0, 0.08, 0.3], rot=[0, 20, 0]),
             "Head": keys([0, 0.08, 0.3], rot=[0, 24, 0])}
    jatt = {"Head": keys([0, 0.1, 0.3], rot=[0, -20, 0]),
            "Leg Front": keys([0, 0.1, 0.3], rot=[0, 70, 0])}
    srun = {  # the samurai dog gallops, the katana held high
        "Torso": keys(T5, pos=cyc((0, 0.6), (0, 0.66), (0, 0.6), (0, 0.64)), rot=cyc(4, 0, -4, 0)),
        "Head": keys(T5, pos=cyc((0.52, 0.84), (0.52, 0.9), (0.52, 0.84), (0.52, 0.88)),
                     rot=cyc(-4, 2, 4, 0)),
        "Tail": keys(T5, rot=cyc(20, -10, 20, -10)),
        "Leg Front": keys(T5, rot=cyc(40, 0, -40, 0)),
        "Leg Front Near": keys(T5, rot=cyc(-30, 0, 36, 0)),
        "Leg Back": keys(T5, rot=cyc(-36, 0, 30, 0)),
        "Leg Back Near": keys(T5, rot=cyc(30, 0, -40, 0)),
        "Katana": keys(T5, pos=cyc((0.2, 0.86), (0.2, 0.92), (0.2, 0.86), (0.2, 0.9)),
                       rot=cyc(150, 154, 150, 146)),
    }
    sjump = {"Torso": keys(T, rot=[0, 14, 8]),
             "Leg Front": keys(T, rot=[0, 50, 40]), "Leg Front Near": keys(T, rot=[0, 40, 36]),
             "Leg Back": keys(T, rot=[0, -40, -30]), "Leg Back Near": keys(T, rot=[0, -40, -30]),
             "Katana": keys(T, rot=[150, 160, 156])}
    shurt = {"Torso": keys([0, 0.08, 0.3], rot=[0, 16, 0]),
             "Head": keys([0, 0.08, 0.3], rot=[0, 24, 0])}
    satt = {"Katana": keys([0, 0.06, 0.18, 0.3], rot=[150, 80, -30, 150],
                           pos=[(0.2, 0.86), (0.3, 1.0), (0.45, 0.8), (0.2, 0.86)]),
            "Torso": keys([0, 0.1, 0.3], rot=[0, -8, 0])}
    return {
        "jetpack run": {"length": 0.4, "loop": True, "parts": jfly},
        "jetpack jump": {"length": 0.4, "loop": False, "parts": jjump},
        "jetpack hurt": {"length": 0.3, "loop": False, "parts": jhurt},
        "jetpack attack": {"length": 0.3, "loop": False, "parts": jatt},
        "samurai run": {"length": 0.4, "loop": True, "parts": srun},
        "samurai jump": {"length": 0.4, "loop": False, "parts": sjump},
        "samurai hurt": {"length": 0.3, "loop": False, "parts": shurt},
        "samurai attack": {"length": 0.3, "loop": False, "parts": satt},
    }


# ---------------------------------------------------------------------------------------------
# Writing


CHECK = []  # with --check: the files that differ from what this script writes


def write(path_, text):
    if CHECK:
        try:
            with open(path_, encoding="utf-8", newline="") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            CHECK.append(os.path.relpath(path_, ROOT))
        return
    os.makedirs(os.path.dirname(path_), exist_ok=True)
    with open(path_, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def dump(o):
    return json.dumps(o, indent=1, ensure_ascii=False) + "\n"


def all_sprites():
    """Every sprite this script draws: name -> Doc."""
    out = {}
    for skin, s in SKINS.items():
        for part, fn in HERO_PARTS.items():
            d = fn(s)
            W, H = (round(v * 100) for v in SIZES[part])
            assert (d.w, d.h) == (W, H), (part, d.w, d.h)
            out["%s %s" % (skin, part)] = d
        for e in s["extras"]:
            out["%s %s" % (skin, e)] = draw_extra(e, s)
    for code, ((w, h), fn) in HATS.items():
        d = simple(w, h)
        fn(d)
        out[code] = d
    for name, ((w, h), fn) in FORM_ART.items():
        d = simple(w, h)
        fn(d)
        out[name] = d
    return out


def replace_form(children, name, new_children, components):
    form = next(c for c in children if c["name"] == name)
    form["components"] = components
    form["children"] = new_children


def write_templates():
    tpath = os.path.join(TEMPLATES, "TobrinRunner.json")
    with open(tpath, encoding="utf-8") as f:
        runner = json.load(f)
    ch = runner["children"]
    hero = hero_rig()
    replace_form(ch, "Normal", hero, [
        {"type": "Animator", "controller": "Runner"},
        {"type": "Rig", "poses": "Poses Runner"},
        body_component(hero)])
    replace_form(ch, "T Rex", rex_rig(), [
        {"type": "Animator", "controller": "TRex"},
        {"type": "Rig", "poses": "Poses TRex"},
        {"type": "Body", "parts": [], "skinList": []}])
    replace_form(ch, "Dancing Coffin", coffin_rig(), [
        {"type": "Animator", "controller": "Runner"},
        {"type": "Rig", "poses": "Poses Coffin"},
        {"type": "Body", "parts": [], "skinList": []}])
    hover = hover_rig()
    replace_form(ch, "Hoverboard", hover, [
        {"type": "Animator", "controller": "Runner"},
        {"type": "Rig", "poses": "Poses Hoverboard"},
        body_component(hover[1]["children"], "Rider/")])
    write(tpath, dump(runner))

    for name, rig, prefix in (("Jetpack Dog", jdog_rig(), "jetpack"),
                              ("Samurai Dog", sdog_rig(), "samurai")):
        p = os.path.join(TEMPLATES, name + ".json")
        with open(p, encoding="utf-8") as f:
            t = json.load(f)
        body = next(c for c in t["children"] if c["name"] == "Body")
        comps = [c for c in body["components"] if c["type"] not in ("Rig",)]
        for c in comps:
            if c["type"] == "Animator":
                for layer in c["controller"]["layers"]:
                    for st in layer["states"]:
                        st["pose"] = "%s %s" % (prefix, st["name"].lower())
        body["components"] = comps + [{"type": "Rig", "poses": "Poses Pets"}]
        body["children"] = rig
        write(p, dump(t))

    for code, ((w, h), _) in HATS.items():
        write(os.path.join(TEMPLATES, code + ".json"), dump({
            "name": code, "components": [{"type": "SpriteRenderer", "sprite": code, "size": [w, h]}]}))


def write_poses():
    for name, poses in (("Poses Runner", hero_poses()), ("Poses TRex", rex_poses()),
                        ("Poses Coffin", coffin_poses()), ("Poses Hoverboard", hover_poses()),
                        ("Poses Pets", pet_poses())):
        write(os.path.join(TEXTS, name + ".json"), dump({"name": name, "poses": poses}))


# ---------------------------------------------------------------------------------------------
# Gallery: composes the rigs the way the game draws them (rest pose or a sampled pose)


def mat_mul(a, b):
    return (a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],
            a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3],
            a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5])


def local_mat(pos, rot, scale):
    c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    return (c * scale[0], s * scale[0], -s * scale[1], c * scale[1], pos[0], pos[1])


def sample(track, t):
    """The pose of one part at time t (seconds), channels as in the pose files."""
    out = {}
    for ch in ("pos", "rot", "scale"):
        ks = [k for k in track if ch in k]
        if not ks:
            continue
        if t <= ks[0]["t"]:
            out[ch] = ks[0][ch]
            continue
        if t >= ks[-1]["t"]:
            out[ch] = ks[-1][ch]
            continue
        for a, b in zip(ks, ks[1:]):
            if a["t"] <= t <= b["t"]:
                f = (t - a["t"]) / (b["t"] - a["t"]) if b["t"] > a["t"] else 0
                va, vb = a[ch], b[ch]
                out[ch] = ([x + (y - x) * f for x, y in zip(va, vb)] if isinstance(va, list)
                           else va + (vb - va) * f)
                break
    return out


def compose(children, sprites, place, pose=None, t=0.0, skin=None, hat=None, prefix=""):
    """SVG elements for a rig drawn at `place` (x, y pixels of the form's origin, px per unit)."""
    ox, oy, ppu = place
    items = []
    pose_parts = (pose or {}).get("parts", {})

    def visit(o, m, z, path_):
        p = o["position"]
        pos, rot = [p[0], p[1]], (o.get("rotation") or [0, 0, 0])[2]
        scale = [1, 1]
        if path_ in pose_parts:
            s = sample(pose_parts[path_], t)
            pos = s.get("pos", pos)
            rot = s.get("rot", rot)
            scale = s.get("scale", scale)
        mm = mat_mul(m, local_mat(pos, rot, scale))
        zz = z + p[2]
        for c in o.get("components", []):
            if c["type"] != "SpriteRenderer":
                continue
            name = c["sprite"]
            if c.get("enabled") is False:
                if not skin or not name.startswith(skin + " "):
                    continue
            elif skin and name.startswith("Tobrin "):
                part = name[len("Tobrin "):]
                if "%s %s" % (skin, part) in sprites:
                    name = "%s %s" % (skin, part)
            items.append((zz, len(items), name, c["size"], mm))
        if hat and path_.endswith("Neck/Head"):
            hx, hy = HAT_PLACEMENT[hat]
            hm = mat_mul(mm, local_mat((hx, hy), 0, (1, 1)))
            items.append((zz + HAT_Z, len(items), hat, list(HATS[hat][0]), hm))
        for ch in o.get("children", []):
            visit(ch, mm, zz, path_ + "/" + ch["name"])

    screen = (ppu, 0, 0, -ppu, ox, oy)
    for c in children:
        visit(c, screen, 0.0, prefix + c["name"])
    items.sort(key=lambda it: (-it[0], it[1]))
    out = []
    for n, (_, _, name, size, m) in enumerate(items):
        d = sprites[name]
        W, H = d.w, d.h
        inner = mat_mul(m, (size[0] / W, 0, 0, -size[1] / H, -size[0] / 2, size[1] / 2))
        body = "\n".join(d.body)
        defs = "".join(d.defs)
        # keep gradient ids apart between pictures
        for k in range(d.n, 0, -1):
            body = body.replace("url(#g%d)" % k, "url(#p%d_%d)" % (n, k))
            defs = defs.replace('id="g%d"' % k, 'id="p%d_%d"' % (n, k))
        out.append('<defs>%s</defs><g transform="matrix(%s)">%s</g>' % (
            defs, " ".join("%.4f" % v for v in inner), body))
    return "\n".join(out)


def sheet(w, h, content, bg=("#7ec8f0", "#d8f0ff")):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<defs><linearGradient id="bg" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%d">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>'
            '<rect x="0" y="0" width="%d" height="%d" fill="url(#bg)"/>\n%s\n</svg>\n'
            % (w, h, w, h, h, bg[0], bg[1], w, h, content))


def ground(y, w, colour="#6a5a4a"):
    return '<rect x="0" y="%g" width="%d" height="200" fill="%s"/>' % (y, w, colour)


def write_gallery(out_dir, sprites):
    os.makedirs(out_dir, exist_ok=True)
    hero = hero_rig()
    poses = hero_poses()
    # every skin, standing (idle) on one sheet, plus a second row running
    parts = [ground(600, 1280)]
    for i, skin in enumerate(SKIN_ORDER):
        x = 80 + i * 124
        parts.append(compose(hero, sprites, (x, 330, 118), poses["idle"], 0.0, skin))
        parts.append(compose(hero, sprites, (x, 600, 118), poses["run"], 0.06 * (i % 5), skin))
    write(os.path.join(out_dir, "hero-skins.svg"), sheet(1280, 720, "\n".join(parts)))
    # three hats on three skins (and the hat-less pumpkin)
    parts = [ground(560, 1280)]
    for i, (skin, hat_) in enumerate((("Tobrin", "Cap"), ("Snow Scout", "Santa Hat"),
                                      ("Old Soldier", "Viking Helmet"), ("Lucky Clover", "Top Hat"),
                                      ("Park Ranger", "Cowboy Hat"), ("Pumpkin King", None))):
        parts.append(compose(hero, sprites, (130 + i * 205, 560, 190), poses["idle"], 0.0, skin, hat_))
    write(os.path.join(out_dir, "hero-hats.svg"), sheet(1280, 720, "\n".join(parts)))
    # all sixteen hats on the base skin
    parts = [ground(660, 1280)]
    for i, hat_ in enumerate(HATS):
        x, y = 80 + (i % 8) * 160, 310 + (i // 8) * 330
        parts.append(compose(hero, sprites, (x, y, 120), poses["idle"], 0.0, "Tobrin", hat_))
    write(os.path.join(out_dir, "hero-all-hats.svg"), sheet(1280, 720, "\n".join(parts)))
    # the forms
    parts = [ground(600, 1280)]
    parts.append(compose(hero, sprites, (130, 600, 130), poses["run"], 0.0, "Street Runner"))
    parts.append(compose(rex_rig(), sprites, (420, 600, 130), rex_poses()["trex"], 0.1))
    parts.append(compose(coffin_rig(), sprites, (780, 600, 110), coffin_poses()["run"], 0.1))
    hov = hover_rig()
    parts.append(compose(hov, sprites, (1120, 560, 120), hover_poses()["run"], 0.1, "Tobrin"))
    write(os.path.join(out_dir, "hero-forms.svg"), sheet(1280, 720, "\n".join(parts)))
    # the pets
    pp = pet_poses()
    parts = [ground(560, 1280)]
    parts.append(compose(jdog_rig(), sprites, (380, 330, 260), pp["jetpack run"], 0.1))
    parts.append(compose(sdog_rig(), sprites, (860, 560, 260), pp["samurai run"], 0.1))
    write(os.path.join(out_dir, "hero-pets.svg"), sheet(1280, 720, "\n".join(parts)))
    # the hero against the skies of the five zones (city dusk, park day, cemetery night,
    # industrial smog, military haze), the skin tone next to the city's peach sky included
    skies = (("#f3c79a", "#f8dcb8"), ("#7ec8f0", "#d8f0ff"), ("#1e1a36", "#4a3a66"),
             ("#8a8478", "#c0b8a4"), ("#c8b88a", "#e8dcb0"))
    parts = []
    for i, (top, bottom) in enumerate(skies):
        parts.append('<defs><linearGradient id="sky%d" gradientUnits="userSpaceOnUse" x1="0" y1="0" '
                     'x2="0" y2="720"><stop offset="0" stop-color="%s"/><stop offset="1" '
                     'stop-color="%s"/></linearGradient></defs><rect x="%d" y="0" width="256" '
                     'height="720" fill="url(#sky%d)"/>' % (i, top, bottom, i * 256, i))
    parts.append(ground(600, 1280, "#4a3e34"))
    for i in range(5):
        parts.append(compose(hero, sprites, (i * 256 + 70, 600, 120), poses["run"], 0.0, "Tobrin"))
        parts.append(compose(hero, sprites, (i * 256 + 185, 600, 120), poses["run"], 0.25,
                             SKIN_ORDER[(i * 2 + 1) % len(SKIN_ORDER)]))
    write(os.path.join(out_dir, "hero-skies.svg"), sheet(1280, 720, "\n".join(parts)))
    # poses of the base skin
    parts = [ground(600, 1280)]
    for i, (pname, t) in enumerate((("run", 0.0), ("run", 0.125), ("jump", 0.3), ("fall", 0.1),
                                    ("push", 0.5), ("hurt", 0.1), ("look", 0.3), ("die", 1.0))):
        parts.append(compose(hero, sprites, (90 + i * 150, 600, 118), poses[pname], t, "Tobrin"))
    write(os.path.join(out_dir, "hero-poses.svg"), sheet(1280, 720, "\n".join(parts)))


def main(argv):
    check = argv[:1] == ["--check"]
    if check:
        CHECK.append(None)  # switches write() to comparing
    sprites = all_sprites()
    os.makedirs(SPRITES, exist_ok=True)
    for name, d in sorted(sprites.items()):
        write(os.path.join(SPRITES, name + ".svg"), d.text())
    write_templates()
    write_poses()
    if len(argv) >= 2 and argv[0] == "--gallery":
        write_gallery(argv[1], sprites)
    if check:
        stale = [p for p in CHECK if p]
        for p in stale:
            print("not as tools/art/make_characters.py writes it: " + p)
        return 1 if stale else 0
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
