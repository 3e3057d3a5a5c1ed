#!/usr/bin/env python3
"""Writes the zone block templates and the zones' difficulty steps.

    tools/level/make_blocks.py            # rewrites content/<zone>/templates/<zone>-N.json
    tools/level/make_blocks.py --check    # exits 1 when the committed JSON differs

The JSON it writes is the authored content (committed); this script is how it is made, so a
layout is changed here and the templates written again. Each zone lists its layouts from the
gentlest to the hardest: the block number is the position in that list, and the zone's
difficulty steps in content/scene/templates/BlockManager.json let the harder numbers in as
the run goes on.

Block-local units: x from -width/2 to +width/2, floor top at y 0. At the start speed (about
10 units/s) a full jump carries the runner about 8 units and 4.4 high, a short one about 4.5
units and 2 high; a layout keeps hazards either 10 or more units apart or close enough for
one jump to clear them together, and every hole at most 5 units wide.
"""
import copy
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "art"))
import make_zones  # noqa: E402  (the zones' pictures: the blocks' renderers draw them)
ZONES = ["city", "park", "cemetery", "industrial", "military"]

COIN_SIMPLE = [
    {"coin": "Coins Line 3", "index": 3},
    {"coin": "Coins Line 5", "index": 2},
    {"coin": "Coins Arc 3", "index": 2},
    {"coin": "Coins Arc 5", "index": 2},
    {"coin": "Coins Stairs 4", "index": 1},
]
COIN_JUMP = [{"coin": "Coins Jump 9", "index": 1}]  # the line of a full jump
COIN_ARC = [{"coin": "Coins Arc 5", "index": 2}, {"coin": "Coins Jump 9", "index": 1}]
COIN_STAIRS = [{"coin": "Coins Stairs 4", "index": 1}]
COIN_LINE = [{"coin": "Coins Line 5", "index": 2}, {"coin": "Coins Line 3", "index": 1}]
COIN_COMPLEX = [
    {"coin": "Complex 1", "index": 2},
    {"coin": "Complex 2", "index": 1},
    {"coin": "Complex 3", "index": 1},
    {"coin": "Complex 4", "index": 1},
]

# Looks per zone: floor, floor top, props, sky, the obstacle variants (colour, width, height),
# the lamp and its light, and the scenery kind.
LOOK = {
    "city": dict(floor="#6b4f3a", top="#9a9a9a", prop="#6f6f6f", sky="#f3c79a",
                 obstacles=[("Crate", "#b55a2a", 1.0, 0.7), ("Barrier", "#d0d0d0", 0.6, 0.9),
                            ("Boxes", "#b55a2a", 1.4, 0.6)],
                 lamp="#3a3a3a", light="#ffe9a8", platform="#7d6a5a", scenery="houses"),
    "park": dict(floor="#6d4a2b", top="#5fb84a", prop="#3f8f3a", sky="#bfe3f2",
                 obstacles=[("Log", "#7a5a30", 1.4, 0.6), ("Hedge", "#4a7a30", 0.7, 0.9),
                            ("Stump", "#7a5a30", 1.0, 0.7)],
                 lamp="#33402a", light="#fff4c0", platform="#8a6a40", scenery="trees"),
    "cemetery": dict(floor="#3e3a36", top="#5b5a48", prop="#4a4438", sky="#4a3f5c",
                     obstacles=[("Grave", "#7a7a8a", 0.7, 0.9), ("Coffin", "#5a5060", 1.2, 0.6),
                                ("Urn", "#7a6a50", 0.8, 0.7)],
                     lamp="#2a2420", light="#9fe08a", platform="#55504a", scenery="tombs"),
    "industrial": dict(floor="#3a3a3f", top="#c9a227", prop="#222226", sky="#9c7a55",
                       obstacles=[("Barrel", "#c9a227", 0.8, 0.9), ("Pipe", "#505860", 1.4, 0.6),
                                  ("Crate", "#9a6a3a", 1.0, 0.7)],
                       lamp="#2a2a2e", light="#ffb060", platform="#4a4f55", scenery="plant"),
    "military": dict(floor="#5b5430", top="#7a7a3a", prop="#4a4a24", sky="#c9c08a",
                     obstacles=[("Sandbags", "#b8a070", 1.4, 0.6), ("Barricade", "#6a6a3a", 0.8, 0.9),
                                ("Ammo Box", "#5d6b3a", 1.0, 0.7)],
                     lamp="#2e3520", light="#ffd080", platform="#6a6040", scenery="camp"),
}

BUILT_SPECIALS = ["Bomb", "Poppins", "Bat"]  # kinds with a template and a chance counter

# What each zone adds to a layout's chances: the cemetery is crowded, the park generous with
# items, the plant pays in coins, the camp keeps its zombies back behind its mines.
ZONE_TUNE = {
    "city": dict(zombies=0, items=0, coins=5, gems=0),
    "park": dict(zombies=-5, items=5, coins=0, gems=1),
    "cemetery": dict(zombies=15, items=-2, coins=-5, gems=2),
    "industrial": dict(zombies=-5, items=0, coins=12, gems=0),
    "military": dict(zombies=-10, items=3, coins=0, gems=1),
}


def shape(name, pos, size, color, kind="box", **extra):
    node = {"name": name, "position": list(pos),
            "components": [{"type": "ShapeRenderer", "shape": kind, "size": list(size), "color": color}]}
    node.update(extra)
    return node


def r3(v):
    return round(v, 3)


class Layout:
    """One block template under construction."""

    def __init__(self, zone, number, width, title):
        self.zone, self.number, self.width, self.title = zone, number, width, title
        self.look = LOOK[zone]
        self.floor = []        # (x0, x1, removable)
        self.platforms = []    # (x0, x1, top, solid_to_floor)
        self.obstacles = []    # (x, y)
        self.mines = []
        self.trampolines = []
        self.zombies = []      # (x, y)
        self.specials = []     # (x, y, minDistance, kinds)
        self.simple = []       # (x, y, prefabs)
        self.complex = []      # (x, y)
        self.gems = []
        self.items = []
        self.fountains = []
        self.lamps = []        # x
        self.gemsRatio, self.itemsRatio, self.zombieRatio, self.coinPercent = 5, 12, 35, 40
        self.minRemove, self.maxRemove = 0, 2

    # -- authoring helpers --
    def ground(self, *parts):
        """Floor from the left edge: ("f", w) fixed floor, ("r", w) floor that may open,
        ("h", w) a hole."""
        x = -self.width / 2
        for kind, w in parts:
            if kind != "h":
                self.floor.append((x, x + w, kind == "r"))
            x += w
        assert abs(x - self.width / 2) < 1e-6, (self.zone, self.number, x)
        return self

    def left(self, x):
        return -self.width / 2 + x

    # -- building --
    def build(self):
        t = ZONE_TUNE[self.zone]
        clamp = lambda v: max(0, min(100, v))
        self.zombieRatio = clamp(self.zombieRatio + t["zombies"]) if self.zombieRatio > 0 else 0
        self.itemsRatio = clamp(self.itemsRatio + t["items"])
        self.coinPercent = clamp(self.coinPercent + t["coins"])
        self.gemsRatio = clamp(self.gemsRatio + t["gems"])
        for (_, _, _, kinds) in self.specials:
            assert all(k in BUILT_SPECIALS for k in kinds), kinds
        L = self.look
        W = self.width
        name = f"{self.zone}-{self.number}"
        model_floor, colliders = [], []
        slices = []
        for i, (x0, x1, rem) in enumerate(self.floor):
            w = x1 - x0
            cx = r3((x0 + x1) / 2)
            model_floor.append(shape(f"Slice {i + 1}", (cx, -1.5, 0.5), (r3(w + 0.02), 3), L["floor"],
                                     children=[shape("Top", (0, 1.4, -0.01), (r3(w + 0.02), 0.2), L["top"])]))
            colliders.append({
                "name": f"Slice {i + 1}", "layer": 10, "position": [cx, -0.5, 0],
                "components": [{"type": "BoxCollider2D", "size": [r3(w), 1]}],
                "children": [
                    shape("Prop", (0, 0.6, 0.2), (0.3, 0.2), L["prop"]),
                    {"name": "Poison", "position": [0, 0, -0.5], "components": [{
                        "type": "ParticleSystem", "looping": True, "playOnAwake": False,
                        "rateOverTime": 12, "lifetime": [0.6, 1.0], "speed": [1, 2],
                        "startSize": [0.15, 0.3], "direction": 90, "spread": 25,
                        "shapeRadius": r3(min(1.0, w / 2)), "color": "#7fd06a", "maxParticles": 30}]},
                ]})
            slices.append({"rend": f"Model/Floor/Slice {i + 1}", "coll": f"Colliders/Slice {i + 1}",
                           "canBeRemoved": rem})
        # Raised ground: steps standing on the floor, or ledges over a hole.
        for i, (x0, x1, top, to_floor) in enumerate(self.platforms):
            w = x1 - x0
            h = top if to_floor else 0.5
            cy = top - h / 2
            colliders.append({
                "name": f"Platform {i + 1}", "layer": 10, "position": [r3((x0 + x1) / 2), r3(cy), 0],
                "components": [
                    {"type": "BoxCollider2D", "size": [r3(w), r3(h)]},
                    {"type": "ShapeRenderer", "shape": "box", "size": [r3(w), r3(h)], "color": L["platform"]}],
                "children": [shape("Top", (0, r3(h / 2 - 0.08), -0.01), (r3(w), 0.16), L["top"])]})
        # Obstacle groups sit with the colliders, so a revive clears the ones near it.
        for i, (x, y) in enumerate(self.obstacles):
            colliders.append(self.obstacle_group(i + 1, x, y))
        children = [
            {"name": "Model", "children": [{"name": "Floor", "children": model_floor},
                                           {"name": "Scenery", "children": self.scenery()}]},
            {"name": "Colliders", "children": colliders},
            {"name": "Coins", "children":
                [{"name": f"Simple {i + 1}", "position": [r3(x), r3(y), 0],
                  "components": [{"type": "CoinSpawn", "prefabs": p}]} for i, (x, y, p) in enumerate(self.simple)] +
                [{"name": f"Complex {i + 1}", "position": [r3(x), r3(y), 0],
                  "components": [{"type": "CoinSpawn", "prefabs": COIN_COMPLEX}]}
                 for i, (x, y) in enumerate(self.complex)]},
            {"name": "Gems", "children": [{"name": f"Gem {i + 1}", "position": [r3(x), r3(y), 0]}
                                          for i, (x, y) in enumerate(self.gems)]},
            {"name": "Items", "children": [{"name": f"Item {i + 1}", "position": [r3(x), r3(y), 0]}
                                           for i, (x, y) in enumerate(self.items)]},
            {"name": "Zombies", "children": [{"name": f"Zombie {i + 1}", "position": [r3(x), r3(y), 0]}
                                             for i, (x, y) in enumerate(self.zombies)]},
            {"name": "Specials", "children": [{"name": f"Point {i + 1}", "position": [r3(x), r3(y), 0]}
                                              for i, (x, y, _, _) in enumerate(self.specials)]},
        ]
        if self.mines:
            children.append({"name": "Mine Container",
                             "children": [self.mine(i + 1, x, y) for i, (x, y) in enumerate(self.mines)]})
        if self.trampolines:
            children.append({"name": "Trampolines",
                             "children": [self.trampoline(i + 1, x, y) for i, (x, y) in enumerate(self.trampolines)]})
        if self.fountains:
            children.append({"name": "Fountains",
                             "children": [self.fountain(i + 1, x, y) for i, (x, y) in enumerate(self.fountains)]})
        if self.lamps:
            children.append(self.lights())
        children.append(self.decorations())
        block = {
            "type": "Block", "width": W, "zone": self.zone, "transition": False,
            "blockSlices": slices,
            "simpleCoinSpawnsPercent": self.coinPercent,
            "simpleCoinSpawns": [f"Coins/Simple {i + 1}" for i in range(len(self.simple))],
            "complexCoinSpawns": [f"Coins/Complex {i + 1}" for i in range(len(self.complex))],
            "gemsPositions": [f"Gems/Gem {i + 1}" for i in range(len(self.gems))],
            "gemsRatio": self.gemsRatio,
            "itemsPositions": [f"Items/Item {i + 1}" for i in range(len(self.items))],
            "itemsRatio": self.itemsRatio,
            "zombiesPositions": [f"Zombies/Zombie {i + 1}" for i in range(len(self.zombies))],
            "zombieRatio": self.zombieRatio,
            "specialSpawns": [{"spawnPoint": f"Specials/Point {i + 1}", "minDistance": d, "zombieType": k}
                              for i, (_, _, d, k) in enumerate(self.specials)],
            "minBlocksToRemove": self.minRemove, "maxBlocksToRemove": self.maxRemove,
        }
        return {"name": name, "components": [block], "children": children}

    def obstacle_group(self, n, x, y):
        variants = []
        for k, (label, color, w, h) in enumerate(self.look["obstacles"]):
            variants.append({
                "name": f"Variant {k + 1}", "layer": 11, "position": [0, 0, 0],
                "components": [
                    # No word point of its own: a destroyer form's hit shows "CRASH" already.
                    {"type": "Obstacle", "rb": "Body", "effect": "Break", "solid": "Solid",
                     "soundEffectList": [label + " Break 1", label + " Break 2"]},
                    # The trigger the destroyer forms and the horde break it through.
                    {"type": "BoxCollider2D", "isTrigger": True, "size": [r3(w + 0.2), r3(h + 0.1)],
                     "offset": [0, r3(h / 2)]}],
                "children": [
                    {"name": "Body", "position": [0, r3(h / 2), 0],
                     "components": [{"type": "Rigidbody2D", "bodyType": "dynamic", "simulated": False,
                                     "gravityScale": 2.5},
                                    {"type": "ShapeRenderer", "shape": "box", "size": [w, h], "color": color}],
                     "children": [shape("Band", (0, r3(h * 0.2), -0.01), (r3(w * 0.9), 0.08), "#00000040")]},
                    # What holds up a runner who does not jump it.
                    {"name": "Solid", "layer": 11, "position": [0, 0, 0],
                     "components": [{"type": "BoxCollider2D", "size": [r3(w * 0.85), r3(h)],
                                     "offset": [0, r3(h / 2)], "friction": 0}]},
                    {"name": "Break", "position": [0, r3(h / 2), -0.2], "components": [{
                        "type": "ParticleSystem", "looping": False, "playOnAwake": False, "duration": 0.5,
                        "rateOverTime": 0, "bursts": [{"time": 0, "count": 18}], "lifetime": [0.3, 0.7],
                        "speed": [2, 5], "startSize": [0.1, 0.25], "endSizeFactor": 0.4, "direction": 90,
                        "spread": 120, "color": color, "endColor": color + "00", "maxParticles": 24}]},
                ]})
        return {"name": f"Obstacle Group {n}", "position": [r3(x), r3(y), 0],
                "components": [{"type": "RandomizeObstacle"}], "children": variants}

    def mine(self, n, x, y):
        return {
            "name": f"Mine {n}", "layer": 11, "position": [r3(x), r3(y), 0],
            "components": [
                {"type": "Mine", "detectionRange": 1.2, "explosionRange": 1.4, "detectionOffset": [0, 0.3],
                 "minExplosionDelay": 0.15, "detonationLayer": ["Player"], "hurtLayer": ["Player"],
                 "effect": "Blast", "body": "Body", "rend": "Body/Light", "originalMat": "#ff2020",
                 "idleMat": "#5a0a0a", "explosionMaterial": "#ffa020"},
                {"type": "BoxCollider2D", "isTrigger": True, "size": [0.9, 0.4], "offset": [0, 0.2]}],
            "children": [
                shape("Body", (0, 0.15, 0), (0.9, 0.3), "#2b2b2b",
                      children=[shape("Light", (0, 0.2, -0.01), (0.25, 0.25), "#ff2020", "circle")]),
                shape("Blast", (0, 0.6, -0.05), (2.8, 2.8), "#ffa02080", "circle", active=False),
            ]}

    def trampoline(self, n, x, y):
        return {
            "name": f"Trampoline {n}", "position": [r3(x), r3(y), 0],
            "components": [{"type": "Trampoline"},
                           {"type": "BoxCollider2D", "isTrigger": True, "size": [1.2, 0.4], "offset": [0, 0.2]}],
            "children": [shape("Bed", (0, 0.35, -0.01), (1.2, 0.12), "#2fd05a"),
                         shape("Leg 1", (-0.5, 0.15, 0), (0.08, 0.3), "#e0e0e0"),
                         shape("Leg 2", (0.5, 0.15, 0), (0.08, 0.3), "#e0e0e0")]}

    def fountain(self, n, x, y):
        return {
            "name": f"Fountain {n}", "position": [r3(x), r3(y), 0.5],
            "components": [{"type": "CoinSpawnRepeat", "coinPrefab": "Thrown Coin", "spawnTransform": "Mouth",
                            "spawnDelay": 0.45, "spawns": 6, "translateValue": [2, 12, 0]},
                           {"type": "ShapeRenderer", "shape": "box", "size": [0.9, 0.5], "color": "#c08a20"}],
            "children": [{"name": "Mouth", "position": [0, -0.4, 0]},
                         shape("Rim", (0, 0.3, -0.01), (1.1, 0.12), "#ffd84a")]}

    def lights(self):
        """Lamps whose lights show a pattern: a drawn subset is lit, each lamp's animation
        takes its own index."""
        L = self.look
        lamps = []
        for i, x in enumerate(self.lamps):
            lamps.append(shape(f"Lamp {i + 1}", (r3(x), 1.75, 1.5), (0.15, 3.5), L["lamp"]))
        lit = []
        for i, x in enumerate(self.lamps):
            lit.append({"name": f"Light {i + 1}", "position": [r3(x), 3.6, 1.45],
                        "components": [{"type": "ShapeRenderer", "shape": "circle", "size": [0.7, 0.7],
                                        "color": L["light"]},
                                       {"type": "Animator", "controller": "LightPattern"},
                                       {"type": "RandomizeLightAnimIndex"}],
                        "children": [shape("Glow", (0, 0, 0.02), (1.6, 1.6), L["light"] + "40", "circle")]})
        # Patterns: all lit, every other one, the first half, none but the last.
        n = len(lit)
        patterns = [list(range(n)), list(range(0, n, 2)), list(range(n // 2 or 1)), [n - 1]]
        groups = []
        for k, idx in enumerate(patterns):
            groups.append({"name": f"Pattern {k + 1}",
                           "children": [copy.deepcopy(lit[i]) for i in idx]})
        return {"name": "Lights", "children": lamps + [
            {"name": "Patterns", "components": [{"type": "RandomizeActiveObj", "randomizeChance": 85}],
             "children": groups}]}

    def decorations(self):
        L = self.look
        W = self.width
        x = W / 2 - 3.5
        return {"name": "Decorations", "children": [
            {"name": "Props", "components": [{"type": "RandomizeActiveObj", "randomizeChance": 60}],
             "children": [shape("Bin", (x, 0.4, 0.6), (0.5, 0.8), L["prop"]),
                          shape("Post", (x, 1.1, 0.6), (0.15, 2.2), L["prop"]),
                          shape("Crates", (x, 0.3, 0.6), (1.2, 0.6), L["prop"])]},
            {"name": "Stains", "components": [{"type": "RandomizeActiveObj", "randomizeChance": 50, "decal": True}],
             "children": [shape("Stain", (-W / 2 + 2, 0.02, 0.4), (1.5, 0.05), "#3a2a20")]},
        ]}

    def scenery(self):
        L = self.look
        W = self.width
        out = [shape("Sky", (0, 4.5, 9), (W, 15), L["sky"])]
        kind = L["scenery"]
        step = 5.0
        n = int(W / step)
        for i in range(n):
            x = -W / 2 + step * (i + 0.5)
            v = (self.number * 7 + i * 3) % 5  # a fixed variation per block and place
            if kind == "houses":
                h = 5 + v
                out.append(shape(f"House {i + 1}", (x, h / 2, 6), (3.4, h), ["#8a9bb0", "#a08c7a", "#7d8a96"][v % 3],
                                 children=[shape(f"Window {k}", (0, h / 2 - 1 - 1.4 * k, -0.05), (1.6, 0.7), "#ffe9a8")
                                           for k in range(int(h / 1.6))]))
            elif kind == "trees":
                out.append(shape(f"Tree {i + 1}", (x, 1.25, 4), (0.5, 2.5), "#6b4423",
                                 children=[shape("Crown", (0, 2.0 + 0.25 * v, -0.01), (2.6, 2.6), "#3f8f3a", "circle")]))
                out.append(shape(f"Bush {i + 1}", (x + 2, 0.4, 3), (1.6, 0.8), "#4fa040", "circle"))
            elif kind == "tombs":
                out.append(shape(f"Tomb {i + 1}", (x, 0.55 + 0.05 * v, 3), (0.8, 1.1 + 0.1 * v), "#8c8c94",
                                 children=[shape("Arm", (0, 0.35, 0), (0.8, 0.2), "#8c8c94")]))
                if v % 2 == 0:
                    out.append(shape(f"Dead Tree {i + 1}", (x + 2.2, 2.0, 5), (0.3, 4.0), "#2a2420",
                                     children=[shape("Branch", (0.6, 1.0, 0), (1.2, 0.15), "#2a2420")]))
            elif kind == "plant":
                h = 6 + v
                out.append(shape(f"Chimney {i + 1}", (x, h / 2, 7), (1.0, h), "#5a4a44",
                                 children=[shape("Band", (0, h / 2 - 0.8, -0.01), (1.05, 0.3), "#c9a227")]))
                out.append(shape(f"Pipe {i + 1}", (x + 2.2, 2.2, 5), (3.4, 0.35), "#4a4f55"))
            elif kind == "camp":
                if v % 2 == 0:
                    out.append(shape(f"Tower {i + 1}", (x, 3, 6), (0.6, 6), "#5a4a30",
                                     children=[shape("Cabin", (0, 3, -0.01), (1.8, 1.2), "#6a6a3a")]))
                else:
                    out.append(shape(f"Tent {i + 1}", (x, 0.9, 5), (2.6, 1.8), "#6a7040",
                                     children=[shape("Door", (0, -0.3, -0.01), (0.7, 1.2), "#2e3520")]))
                out.append(shape(f"Sandbags {i + 1}", (x + 2, 0.35, 2), (1.6, 0.7), "#b8a070"))
        return out


# ---- The layouts ----
# Each returns a Layout; `z` is the zone, `n` the block number. They share archetypes, and
# each zone picks and tunes its own set so that the zone plays differently: the city has
# obstacles and coins, the park trampolines, hills and fountains, the cemetery zombie crowds
# and graves, the industrial plant holes, catwalks and steps, the military camp mines and
# barricades.

def warm_up(z, n, w=20):
    b = Layout(z, n, w, "open floor, one obstacle, a coin line")
    b.ground(("f", w))
    b.obstacles = [(b.left(11), 0)]
    b.simple = [(b.left(2), 1.0, COIN_LINE), (b.left(9.2), 1.0, COIN_JUMP)]
    b.complex = [(b.left(3), 1.6)]
    b.zombies = [(b.left(17), 0)]
    b.items = [(b.left(5), 1.4)]
    b.gems = [(b.left(15), 3.0)]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 25, 55, 10
    b.maxRemove = 0
    return b


def fountain(z, n):
    b = Layout(z, n, 20, "coin fountain over open floor")
    b.ground(("f", 20))
    b.fountains = [(b.left(10), 6.5)]
    b.simple = [(b.left(2), 1.0, COIN_LINE), (b.left(13), 1.0, COIN_LINE)]
    b.complex = [(b.left(4), 1.6)]
    b.items = [(b.left(16), 1.4)]
    b.gems = [(b.left(10), 3.5)]
    b.zombies = [(b.left(17), 0)]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 20, 30, 8
    b.maxRemove = 0
    return b


def single_hole(z, n, hole=3.0):
    b = Layout(z, n, 20, f"a hole {hole} wide, coins on the jump's line")
    a = (20 - hole) / 2
    b.ground(("f", a), ("h", hole), ("f", 20 - a - hole))
    b.simple = [(b.left(a - 4), 1.0, COIN_JUMP), (b.left(a + hole + 4), 1.0, COIN_LINE)]
    b.complex = [(b.left(2), 1.6)]
    b.zombies = [(b.left(a + hole + 5), 0)]
    b.gems = [(b.left(a + hole / 2), 3.5)]
    b.items = [(b.left(3), 1.4)]
    b.zombieRatio, b.coinPercent = 30, 45
    b.maxRemove = 0
    return b


def removable_pair(z, n):
    b = Layout(z, n, 20, "two slices that may open, an obstacle between")
    b.ground(("f", 4), ("r", 2.5), ("f", 7), ("r", 3.0), ("f", 3.5))
    b.obstacles = [(b.left(10), 0)]
    b.simple = [(b.left(1), 1.0, COIN_ARC), (b.left(12), 1.0, COIN_ARC)]
    b.complex = [(b.left(2), 1.6)]
    b.zombies = [(b.left(18), 0)]
    b.gems = [(b.left(5.2), 3.0)]
    b.items = [(b.left(8), 1.4)]
    b.zombieRatio, b.itemsRatio = 30, 14
    b.minRemove, b.maxRemove = 0, 2
    return b


def obstacle_row(z, n, groups=2, w=20):
    b = Layout(z, n, w, f"{groups} obstacle groups, jump after jump")
    b.ground(("f", w))
    gap = w / groups
    b.obstacles = [(b.left(gap * (i + 0.5)), 0) for i in range(groups)]
    b.simple = [(b.left(gap * (i + 0.5) - 4.2), 1.0, COIN_JUMP) for i in range(groups)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(gap * (i + 1) - 1.5), 0) for i in range(groups - 1)]
    b.gems = [(b.left(gap * 0.5), 4.0)]
    b.items = [(b.left(gap * (groups - 0.5) + 3), 1.4)] if w == 40 else [(b.left(gap * 0.5), 3.8)]
    b.zombieRatio, b.coinPercent = 35 + 5 * groups, 40 + 5 * groups
    b.maxRemove = 0
    return b


def step_up(z, n, height=1.5):
    b = Layout(z, n, 20, f"a step {height} high to jump onto, then down")
    b.ground(("f", 20))
    b.platforms = [(b.left(7), b.left(14), height, True)]
    b.simple = [(b.left(3), 1.0, COIN_STAIRS), (b.left(8.5), height + 1.0, COIN_LINE)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(10.5), height), (b.left(18), 0)]
    b.gems = [(b.left(12.5), height + 2.2)]
    b.items = [(b.left(16.5), 1.4)]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 30, 50, 6
    b.maxRemove = 0
    return b


def stairs(z, n):
    b = Layout(z, n, 40, "stairs up, over a hole from the top step, and down again")
    b.ground(("f", 11), ("f", 9), ("h", 3.5), ("f", 16.5))
    b.platforms = [(b.left(8), b.left(13), 1.2, True), (b.left(13), b.left(20), 2.2, True),
                   (b.left(23.5), b.left(30), 1.2, True)]
    b.simple = [(b.left(4), 1.0, COIN_STAIRS), (b.left(14), 3.2, COIN_LINE), (b.left(30), 1.0, COIN_LINE)]
    b.complex = [(b.left(33), 1.6)]
    b.zombies = [(b.left(16.5), 2.2), (b.left(35), 0)]
    b.gems = [(b.left(21.8), 5.0)]
    b.items = [(b.left(27), 2.6)]
    b.specials = [(b.left(20), 7.5, 600, ["Bat", "Poppins"])]
    b.zombieRatio, b.coinPercent, b.gemsRatio, b.itemsRatio = 40, 45, 7, 15
    b.maxRemove = 0
    return b


def double_hole(z, n, a=3.0, c=3.5):
    b = Layout(z, n, 40, f"two holes ({a}, {c}) with a landing between")
    b.ground(("f", 10), ("h", a), ("f", 10), ("h", c), ("f", 40 - 20 - a - c))
    b.simple = [(b.left(6), 1.0, COIN_JUMP), (b.left(10 + a + 6), 1.0, COIN_JUMP),
                (b.left(40 - 4), 1.0, COIN_LINE)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(10 + a + 3), 0), (b.left(40 - 3), 0)]
    b.gems = [(b.left(10 + a / 2), 4.0), (b.left(20 + a + c / 2), 4.0)]
    b.items = [(b.left(10 + a + 5), 3.8)]
    b.specials = [(b.left(25), 7.5, 900, ["Bomb", "Poppins"])]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 40, 35, 9
    b.maxRemove = 0
    return b


def mine_run(z, n, mines=3):
    b = Layout(z, n, 40, f"a run of {mines} mines")
    b.ground(("f", 40))
    # Mines stand 12 apart, or in pairs that one jump clears.
    spots = {2: [10, 26], 3: [6, 18, 30], 4: [8, 9.4, 26, 27.4]}[mines]
    b.mines = [(b.left(x), 0) for x in spots]
    b.simple = [(b.left(x - 4.2), 1.0, COIN_JUMP) for x in spots if x - 4.2 > 0][:3]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(16), 0), (b.left(36), 0)]
    gap = 12
    b.gems = [(b.left(4 + gap * 0.5), 4.2)]
    b.items = [(b.left(4 + gap * 1.5), 4.0)]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 45 - 5 * mines, 50, 16
    b.maxRemove = 0
    return b


def trampoline_gap(z, n, gaps=1):
    b = Layout(z, n, 40, f"trampolines over {gaps} gap{'s' if gaps > 1 else ''}")
    if gaps == 1:
        b.ground(("f", 16), ("h", 4), ("f", 20))
        b.trampolines = [(b.left(14.6), 0)]
        b.simple = [(b.left(13.6), 1.0, COIN_JUMP), (b.left(26), 1.0, COIN_LINE)]
        b.gems = [(b.left(18), 4.0)]
    else:
        b.ground(("f", 10), ("h", 3.5), ("f", 12), ("h", 3.5), ("f", 11))
        b.trampolines = [(b.left(8.6), 0), (b.left(24.1), 0)]
        b.simple = [(b.left(7.6), 1.0, COIN_JUMP), (b.left(23.1), 1.0, COIN_JUMP)]
        b.gems = [(b.left(11.7), 4.0), (b.left(27.2), 4.0)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(35), 0)]
    b.items = [(b.left(31), 1.4)]
    b.specials = [(b.left(20), 7.5, 600, ["Bat", "Poppins"])]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 30, 45, 18
    b.maxRemove = 0
    return b


def zombie_crowd(z, n, count=4, w=40):
    b = Layout(z, n, w, f"a crowd of {count} zombies to dash or bounce through")
    b.ground(("f", w))
    b.zombies = [(b.left(8 + (w - 12) * i / max(1, count - 1)), 0) for i in range(count)]
    b.simple = [(b.left(6), 2.2, COIN_LINE), (b.left(w / 2), 2.2, COIN_LINE)]
    b.complex = [(b.left(2), 1.6)]
    b.gems = [(b.left(w / 2 + 2), 3.8)]
    b.items = [(b.left(4), 1.4)]
    b.specials = [(b.left(w / 2), 7.5, 600, ["Bat", "Bomb"])]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 45 + 3 * count, 35, 10
    b.maxRemove = 0
    return b


def lamp_walk(z, n, w=20):
    b = Layout(z, n, w, "a row of lamps lit in patterns, low obstacles")
    b.ground(("f", 6), ("r", 2.5), ("f", w - 8.5))
    b.lamps = [b.left(x) for x in range(2, w, 4)]
    b.obstacles = [(b.left(15), 0)] if w == 20 else [(b.left(15), 0), (b.left(28), 0)]
    b.simple = [(b.left(3), 1.0, COIN_ARC), (b.left(10.8), 1.0, COIN_JUMP)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(w - 2), 0)]
    b.gems = [(b.left(7.2), 3.2)]
    b.items = [(b.left(11), 1.4)]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 25, 60, 4
    b.minRemove, b.maxRemove = 0, 2
    return b


def obstacle_at_hole(z, n):
    b = Layout(z, n, 40, "an obstacle on the brink of a hole: one long jump clears both")
    b.ground(("f", 14), ("h", 3.0), ("f", 23))
    b.obstacles = [(b.left(13.2), 0), (b.left(30), 0)]
    b.simple = [(b.left(9.8), 1.0, COIN_JUMP), (b.left(26), 1.0, COIN_JUMP)]
    b.complex = [(b.left(1), 1.6)]
    b.zombies = [(b.left(22), 0), (b.left(37), 0)]
    b.gems = [(b.left(15.5), 4.2)]
    b.items = [(b.left(34), 1.4)]
    b.specials = [(b.left(24), 7.5, 900, ["Bomb", "Poppins", "Bat"])]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 40, 40, 8
    b.maxRemove = 0
    return b


def ledge_over_hole(z, n):
    b = Layout(z, n, 40, "a ledge up to the brink of a wide hole: up, then across")
    b.ground(("f", 14), ("h", 4.5), ("f", 21.5))
    b.platforms = [(b.left(5), b.left(14), 1.6, True)]
    b.simple = [(b.left(1.5), 1.0, COIN_STAIRS), (b.left(7), 2.6, COIN_LINE), (b.left(12.5), 2.6, COIN_JUMP)]
    b.complex = [(b.left(30), 1.6)]
    b.zombies = [(b.left(27), 0), (b.left(36), 0)]
    b.gems = [(b.left(16), 5.4)]
    b.items = [(b.left(31), 1.4)]
    b.specials = [(b.left(18), 7.5, 600, ["Bat"])]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 35, 50, 14
    b.maxRemove = 0
    return b


def mixed_run(z, n):
    b = Layout(z, n, 40, "obstacle, a slice that may open, a mine and zombies in turn")
    b.ground(("f", 16), ("r", 3.0), ("f", 21))
    b.obstacles = [(b.left(4), 0)]
    b.mines = [(b.left(29), 0)]
    b.simple = [(b.left(0), 1.0, COIN_JUMP), (b.left(14), 1.0, COIN_JUMP), (b.left(25), 1.0, COIN_JUMP)]
    b.complex = [(b.left(20), 1.6)]
    b.zombies = [(b.left(23), 0), (b.left(37), 0)]
    b.gems = [(b.left(17.5), 3.6)]
    b.items = [(b.left(33), 3.8)]
    b.specials = [(b.left(30), 7.5, 900, ["Bomb", "Bat"])]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 45, 40, 7
    b.minRemove, b.maxRemove = 0, 2
    return b


def catwalk(z, n):
    b = Layout(z, n, 40, "a catwalk over two holes, obstacles on it")
    b.ground(("f", 8), ("h", 4), ("f", 6), ("h", 4), ("f", 18))
    b.platforms = [(b.left(5), b.left(23), 1.8, False)]
    b.obstacles = [(b.left(15), 1.8)]
    b.simple = [(b.left(2), 1.0, COIN_STAIRS), (b.left(10.8), 2.8, COIN_JUMP), (b.left(28), 1.0, COIN_LINE)]
    b.complex = [(b.left(32), 1.6)]
    b.zombies = [(b.left(20), 1.8), (b.left(34), 0)]
    b.gems = [(b.left(19), 5.4)]
    b.items = [(b.left(36), 1.4)]
    b.specials = [(b.left(14), 7.5, 600, ["Poppins", "Bat"])]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 40, 55, 12
    b.maxRemove = 0
    return b


def barricades(z, n):
    b = Layout(z, n, 40, "barricades with mines between")
    b.ground(("f", 40))
    b.obstacles = [(b.left(6), 0), (b.left(26), 0)]
    b.mines = [(b.left(16), 0), (b.left(36), 0)]
    b.simple = [(b.left(1.8), 1.0, COIN_JUMP), (b.left(11.8), 1.0, COIN_JUMP),
                (b.left(21.8), 1.0, COIN_JUMP), (b.left(31.8), 1.0, COIN_JUMP)]
    b.complex = [(b.left(9), 1.6)]
    b.zombies = [(b.left(11), 0), (b.left(31), 0)]
    b.gems = [(b.left(16), 4.2)]
    b.items = [(b.left(21), 1.4)]
    b.specials = [(b.left(20), 7.5, 900, ["Bomb", "Poppins"])]
    b.zombieRatio, b.coinPercent, b.itemsRatio = 35, 45, 15
    b.maxRemove = 0
    return b


def graveyard(z, n):
    b = Layout(z, n, 40, "graves and zombies between slices that may open")
    b.ground(("f", 9), ("r", 2.5), ("f", 9), ("r", 2.5), ("f", 17))
    b.obstacles = [(b.left(4.5), 0), (b.left(31), 0)]
    b.zombies = [(b.left(15), 0), (b.left(17.5), 0), (b.left(25), 0), (b.left(37), 0)]
    b.simple = [(b.left(8), 1.0, COIN_ARC), (b.left(19.5), 1.0, COIN_ARC), (b.left(26.8), 1.0, COIN_JUMP)]
    b.complex = [(b.left(1), 1.6)]
    b.gems = [(b.left(10.2), 3.4)]
    b.items = [(b.left(21), 3.8)]
    b.specials = [(b.left(16), 7.5, 600, ["Bat", "Bomb"]), (b.left(30), 7.5, 1200, ["Poppins", "Bat"])]
    b.zombieRatio, b.coinPercent, b.gemsRatio = 55, 35, 8
    b.minRemove, b.maxRemove = 0, 2
    return b


# Each zone: its layouts from the gentlest to the hardest (block numbers 1, 2, ...).
ZONE_LAYOUTS = {
    "city": [
        lambda z, n: warm_up(z, n), fountain, lambda z, n: single_hole(z, n, 2.5), removable_pair,
        lambda z, n: lamp_walk(z, n), lambda z, n: obstacle_row(z, n, 2), step_up,
        lambda z, n: single_hole(z, n, 3.5), lambda z, n: zombie_crowd(z, n, 3),
        lambda z, n: lamp_walk(z, n, 40), lambda z, n: obstacle_row(z, n, 3, 40), obstacle_at_hole,
        lambda z, n: double_hole(z, n), mixed_run,
    ],
    "park": [
        lambda z, n: warm_up(z, n), fountain, lambda z, n: step_up(z, n, 1.2),
        lambda z, n: trampoline_gap(z, n, 1), lambda z, n: single_hole(z, n, 3.0), removable_pair,
        lambda z, n: lamp_walk(z, n), lambda z, n: step_up(z, n, 2.0), ledge_over_hole,
        lambda z, n: trampoline_gap(z, n, 2), stairs, lambda z, n: zombie_crowd(z, n, 4),
        lambda z, n: double_hole(z, n, 3.0, 4.0), obstacle_at_hole,
    ],
    "cemetery": [
        lambda z, n: warm_up(z, n), lambda z, n: lamp_walk(z, n), lambda z, n: zombie_crowd(z, n, 3, 20),
        fountain, removable_pair, lambda z, n: obstacle_row(z, n, 2), lambda z, n: single_hole(z, n, 3.0),
        lambda z, n: zombie_crowd(z, n, 5), graveyard, lambda z, n: lamp_walk(z, n, 40), step_up,
        lambda z, n: double_hole(z, n, 2.5, 3.5), obstacle_at_hole, lambda z, n: zombie_crowd(z, n, 6),
    ],
    "industrial": [
        lambda z, n: single_hole(z, n, 2.5), lambda z, n: warm_up(z, n), removable_pair, step_up,
        fountain, lambda z, n: single_hole(z, n, 4.0), lambda z, n: lamp_walk(z, n), stairs, catwalk,
        lambda z, n: double_hole(z, n, 3.5, 3.5), ledge_over_hole, lambda z, n: mine_run(z, n, 2),
        lambda z, n: trampoline_gap(z, n, 2), lambda z, n: double_hole(z, n, 4.0, 4.5), mixed_run,
    ],
    "military": [
        lambda z, n: obstacle_row(z, n, 1), lambda z, n: warm_up(z, n), lambda z, n: mine_run(z, n, 2),
        fountain, lambda z, n: obstacle_row(z, n, 2), removable_pair, lambda z, n: lamp_walk(z, n),
        lambda z, n: mine_run(z, n, 3), barricades, lambda z, n: single_hole(z, n, 3.5),
        lambda z, n: obstacle_row(z, n, 3, 40), lambda z, n: mine_run(z, n, 4), obstacle_at_hole,
        mixed_run, lambda z, n: zombie_crowd(z, n, 4),
    ],
}

# The zones' difficulty steps: from a run distance on, the blocks up to a number may come and
# every block's chances rise.
DIFFICULTY = [
    {"fromDistance": 0, "blocks": 5},
    {"fromDistance": 300, "blocks": 8},
    {"fromDistance": 700, "blocks": 11, "zombieRatio": 5},
    {"fromDistance": 1200, "blocks": 0, "zombieRatio": 10, "simpleCoinSpawnsPercent": 10},
    {"fromDistance": 2500, "blocks": 0, "zombieRatio": 15, "itemsRatio": 3,
     "simpleCoinSpawnsPercent": 15, "maxBlocksToRemove": 1},
]


def jump_coins(scene):
    """The coin line of a full jump, from the take-off to the landing."""
    arc = json.load(open(os.path.join(scene, "Coins Arc 5.json")))
    coin = arc["children"][0]
    line = [(0.0, 0.0), (1.0, 1.2), (2.0, 2.3), (3.0, 3.1), (4.0, 3.5), (5.0, 3.4), (6.0, 2.8),
            (7.0, 1.8), (8.0, 0.5)]
    out = {"name": "Coins Jump 9", "components": copy.deepcopy(arc["components"]), "children": []}
    for i, (x, y) in enumerate(line):
        c = copy.deepcopy(coin)
        c["name"] = f"Coin {i + 1}"
        c["position"] = [x, y, 0]
        out["children"].append(c)
    return out


def light_controller():
    states = [{"name": f"Pattern {i}", "pose": f"lights_{i}", "length": 0.4 + 0.2 * (i % 4), "loop": True}
              for i in range(11)]
    transitions = [{"from": "Any", "to": f"Pattern {i}",
                    "conditions": [{"parameter": "Index", "mode": "equals", "value": i}]} for i in range(11)]
    return {"name": "LightPattern", "parameters": [{"name": "Index", "type": "int", "default": 10}],
            "layers": [{"name": "Base", "weight": 1, "entry": "Pattern 10", "states": states,
                        "transitions": transitions}]}


def outputs():
    files = {}
    for z in ZONES:
        for n, make in enumerate(ZONE_LAYOUTS[z], start=1):
            name = f"{z}-{n}.json"
            files[os.path.join(ROOT, "content", z, "templates", name)] = make_zones.dress_block(
                make(z, n).build(), z, name)
    scene = os.path.join(ROOT, "content", "scene", "templates")
    files[os.path.join(scene, "Coins Jump 9.json")] = jump_coins(scene)
    bm_path = os.path.join(scene, "BlockManager.json")
    bm = json.load(open(bm_path))
    for c in bm["components"]:
        if c["type"] == "BlockManager":
            c["blockLevels"] = [{"zone": z, "blocks": len(ZONE_LAYOUTS[z]) + 1, "difficulty": DIFFICULTY}
                                for z in ZONES]
            # The tutorial's long-jump lesson: blocks with a hole to clear.
            c["longJumpBlocks"] = ["city-3", "city-8"]
    files[bm_path] = bm
    ac_path = os.path.join(ROOT, "content", "scene", "texts", "AnimatorControllers.json")
    ac = [c for c in json.load(open(ac_path)) if c.get("name") != "LightPattern"]
    ac.append(light_controller())
    files[ac_path] = ac
    return files


def main():
    check = "--check" in sys.argv
    files = outputs()
    stale = []
    for path, data in files.items():
        text = json.dumps(data, indent=1) + "\n"
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            stale.append(path)
            if not check:
                with open(path, "w") as f:
                    f.write(text)
    # Templates of numbers no zone lists any more.
    for z in ZONES:
        folder = os.path.join(ROOT, "content", z, "templates")
        for name in sorted(os.listdir(folder)):
            stem = name[:-5] if name.endswith(".json") else ""
            if stem.startswith(z + "-") and os.path.join(folder, name) not in files:
                stale.append(os.path.join(folder, name))
                if not check:
                    os.remove(os.path.join(folder, name))
    for p in stale:
        print(("differs: " if check else "wrote: ") + os.path.relpath(p, ROOT))
    return 1 if check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
