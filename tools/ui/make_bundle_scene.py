#!/usr/bin/env python3
"""Writes the development scene "Bundle" of the "general" bundle:
content/general/templates/Bundle Scene.json (the screen) and Bundle Row.json (one line of the
loaded list). The scene lists the loaded bundles, loads and unloads any bundle by hand, makes the
hero from the "scene" bundle and returns to the title. Its texts are developer captions, not
translated.

    tools/ui/make_bundle_scene.py           write the templates
    tools/ui/make_bundle_scene.py --check   exit 1 when a committed template differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (BLUE, GREEN, GREY, PALE, PANEL, PANEL_LIGHT, RED, WHITE, button,  # noqa: E402
                     image, label, node, rect, stretch, toggle, write)

BACK = "#0f1824"
ROW_HEIGHT = 30  # BundleSceneManager::kRowHeight
BUTTON_SIZE = (190, 48)  # BundleSceneManager::kButtonSize and its grid


def row():
    return node("Bundle Row", [rect((0, 0), (360, ROW_HEIGHT), (0.5, 1), (0.5, 1))], [
        label("Text", (0, 0), (340, ROW_HEIGHT), font=22, color=WHITE, align="right"),
    ])


def scene():
    loaded = node("Loaded", [rect((-330, 10), (400, 520)), image(PANEL)], [
        label("Heading", (0, 236), (380, 40), text="Loaded bundles", font=26, color=PALE,
              bold=True),
        node("Container", [rect((0, -20), (360, 440))]),
    ])
    bundles = node("Bundles", [rect((230, 10), (620, 520)), image(PANEL)], [
        label("Heading", (0, 236), (600, 40), text="Load (click) or unload (X)", font=26,
              color=PALE, bold=True),
        # One button per bundle the game has, laid out by the scene's manager.
        node("Buttons", [rect((0, -20), (600, 440))]),
    ])
    unload = node("Unload Switch", [rect((-420, -300), (260, 52))], [
        label("Label", (75, 0), (180, 40), text="Unload allowed", font=22, color=PALE,
              align="left"),
        toggle("Toggle", "ToggleSwap", (-90, 0)),
    ])
    return node("Bundle Scene", [
        {"type": "Canvas", "sortingOrder": 10, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        image(BACK),
    ], [
        label("Title", (0, 318), (900, 60), text="ASSET BUNDLES", font=40, color=WHITE,
              bold=True),
        label("Loading", (0, 282), (900, 30), font=22, color=GREEN),
        loaded,
        bundles,
        unload,
        button("Runner Button", "CallTobrinModel", (-60, -300), (220, 52), text="TobrinRunner",
               color=BLUE, font=24),
        button("Skins Button", "CallTobrinSkin", (180, -300), (220, 52), text="Tobrin_Skins",
               color=BLUE, font=24),
        button("Return Button", "Return", (440, -300), (200, 52), text="Return", color=RED,
               font=24, cancel=True),
    ])


def bundle_button():
    """A bundle's button: its name loads it; the X beside it unloads it."""
    w, h = BUTTON_SIZE
    return node("Bundle Button", [rect((0, 0), BUTTON_SIZE, (0.5, 1), (0.5, 1))], [
        button("Load", "", (-24, 0), (w - 52, h), color=PANEL_LIGHT, font=22,
               children=[label("Name", (0, 0), (w - 60, h), font=19, color=WHITE)]),
        button("Unload", "", (w / 2 - 22, 0), (44, h), text="X", color=GREY, font=22),
    ])


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for t in (scene(), row(), bundle_button()):
        if not write("general", t, check):
            print("content/general/templates/%s.json is not what this script writes: run "
                  "tools/ui/make_bundle_scene.py" % t["name"])
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
