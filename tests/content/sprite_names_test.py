#!/usr/bin/env python3
"""Every sprite name the templates and the code ask for is a picture of the bundle it is looked
up in, so that nothing the player sees falls back to a flat box.

    tests/content/sprite_names_test.py [CONTENT_DIR]

World sprites (SpriteRenderer `sprite`, animator `frames`) and template pictures (UiImage
`sprite`) are found in any loaded bundle. The catalogue's avatars, the badges, the power-up
pictures and the pack and device pictures are each looked up in one bundle by the code.
"""
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))
MAX_BYTES = 8 << 20  # no content file comes near this

# Pictures whose names the code builds itself, with the bundle it loads them from.
CODE_PICTURES = [("scene", "oro_%d" % n) for n in range(1, 7)] + [
    ("scene", "gema_0"), ("scene", "gema_3"), ("menu", "Android"), ("menu", "Windows")]

# The characters, zombies and zones are drawn by other art families that land separately: a
# world sprite whose name begins with one of these may be missing until they do.
PENDING_PREFIXES = ["Tobrin", "T Rex", "Dancing Coffin", "Hoverboard", "Jetpack Dog", "Samurai Dog",
                    "Zombie", "Horde", "Bat", "Balloon", "Bomb", "Poppins", "Rocket", "City", "Park",
                    "Cemetery", "Industrial", "Military"]


def read_json(path):
    if os.path.getsize(path) > MAX_BYTES:
        raise ValueError("%s is too large" % path)
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def bundles(content):
    """Each bundle's sprite names, lower case (sprites are found by name in any case)."""
    out = {}
    for name in sorted(os.listdir(content)):
        folder = os.path.join(content, name)
        if not os.path.isdir(folder) or name == "Languages":
            continue
        names = set()
        for root, _, files in os.walk(os.path.join(folder, "sprites")):
            names.update(os.path.splitext(f)[0].lower() for f in files)
        out[name.lower()] = names
    return out


def walk(obj, depth=0):
    """Every object of a template tree with its components."""
    if depth > 64 or not isinstance(obj, dict):
        return
    yield obj
    for child in obj.get("children", []) or []:
        yield from walk(child, depth + 1)


def asked(content):
    """(bundle or None for any, name, where, pending allowed) for every sprite asked for."""
    wants = []
    skins, hats, friends = [], [], []
    for bundle in sorted(os.listdir(content)):
        folder = os.path.join(content, bundle, "templates")
        if not os.path.isdir(folder):
            continue
        for file in sorted(os.listdir(folder)):
            if not file.endswith(".json"):
                continue
            where = "%s/templates/%s" % (bundle, file)
            for obj in walk(read_json(os.path.join(folder, file))):
                for c in obj.get("components", []) or []:
                    t, sprite = c.get("type"), c.get("sprite")
                    if t == "SpriteRenderer" and sprite:
                        wants.append((None, sprite, where, True))
                    elif t == "UiImage" and sprite:
                        wants.append((None, sprite, where, False))
                    elif t == "PowerUpManager":
                        for p in c.get("allPowerUps", []) or []:
                            if p.get("haveHudIcon"):
                                wants.append(("general", p["name"], where + " (buff icon)", False))
                            if (p.get("activatePet") or p.get("transformation")
                                    or p.get("animationMask")):
                                wants.append(("game", p["name"] + " (Image)",
                                              where + " (cinematic)", False))
                    elif t == "AchievementsManager":
                        for a in c.get("achievementsList", []) or []:
                            wants.append(("achievements", a["achievementName"], where, False))
    texts = os.path.join(content, "scene", "texts")
    controllers = os.path.join(texts, "AnimatorControllers.json")
    if os.path.exists(controllers):
        for controller in read_json(controllers):
            for layer in controller.get("layers", []):
                for state in layer.get("states", []):
                    for frame in state.get("frames", []) or []:
                        wants.append((None, frame, "AnimatorControllers " + controller["name"], True))
    catalogue = os.path.join(texts, "StoreCatalogue.json")
    if os.path.exists(catalogue):
        cat = read_json(catalogue)
        for page in cat.get("avatarPages", []):
            for item in page.get("iconCostList", []):
                wants.append(("avatar", item["name"], "StoreCatalogue " + page["pageName"], False))
        skins = [s["name"] for s in cat.get("skinCost", [])]
        hats = [h["name"] for h in cat.get("hatCost", [])]
        friends = [f["name"] for f in cat.get("friendCost", [])]
    for bundle, name in CODE_PICTURES:
        wants.append((bundle, name, "the code", False))
    return wants, PENDING_PREFIXES + skins + hats + friends


def check(content):
    have = bundles(content)
    wants, pending = asked(content)
    missing, allowed = [], []
    for bundle, name, where, may_wait in wants:
        key = name.lower()
        found = key in have.get(bundle, set()) if bundle else any(key in s for s in have.values())
        if found:
            continue
        if may_wait and any(name.startswith(p) for p in pending):
            allowed.append(name)
            continue
        missing.append('"%s" (asked by %s) is not in %s' % (
            name, where, 'the "%s" bundle' % bundle if bundle else "any bundle"))
    return len(wants), missing, allowed


def self_test():
    """The check finds a picture that is gone, and lets a pending character sprite through."""
    tmp = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(tmp, "scene", "templates"))
        os.makedirs(os.path.join(tmp, "scene", "sprites"))
        os.makedirs(os.path.join(tmp, "menu", "sprites"))
        for n in [*("oro_%d" % i for i in range(1, 7)), "gema_0", "gema_3", "Coin"]:
            open(os.path.join(tmp, "scene", "sprites", n + ".svg"), "w").close()
        for n in ("Android", "Windows"):
            open(os.path.join(tmp, "menu", "sprites", n + ".svg"), "w").close()
        tpl = {"name": "T", "children": [
            {"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "coin"}]},
            {"name": "B", "components": [{"type": "SpriteRenderer", "sprite": "Tobrin Head"}]},
            {"name": "C", "components": [{"type": "UiImage", "sprite": "Gem Icon"}]}]}
        with open(os.path.join(tmp, "scene", "templates", "T.json"), "w") as f:
            json.dump(tpl, f)
        _, missing, allowed = check(tmp)
        assert allowed == ["Tobrin Head"], allowed
        assert len(missing) == 1 and '"Gem Icon"' in missing[0], missing
        os.remove(os.path.join(tmp, "menu", "sprites", "Windows.svg"))
        _, missing, _ = check(tmp)
        assert len(missing) == 2 and any('"Windows"' in m for m in missing), missing
    finally:
        shutil.rmtree(tmp)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else CONTENT
    self_test()
    count, missing, allowed = check(content)
    for m in missing:
        print("missing picture: " + m)
    if allowed:
        print("%d world sprites wait for their art family: %s" % (
            len(allowed), ", ".join(sorted(set(allowed))[:12])))
    print("%d sprite names checked, %d missing" % (count, len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
