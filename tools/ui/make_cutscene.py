#!/usr/bin/env python3
"""Writes the intro cutscene of the "cutscene" bundle: content/cutscene/templates/Canvas -
Cutscene.json. A few panels shown one after another by its CutsceneManager; holding a finger
(or Space / Return) on it fills the skip bar and skips it.

    tools/ui/make_cutscene.py           write the template
    tools/ui/make_cutscene.py --check   exit 1 when the committed template differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import GOLD, PALE, WHITE, image, label, node, rect, stretch, write  # noqa: E402

SORTING = 80  # above the menus, below the fader and the error panel
SKIP_WIDTH = 220  # the skip bar's inner width (CutsceneManager::kSkipWidth)

NIGHT = "#101a2a"
FOG = "#3d6b4a"
STREET = "#2a2f3a"
DAWN = "#c2552f"
ZOMBIE = "#6f9e5a"
HERO = "#f2b631"


def box(name, pos, size, color, shape=None):
    return node(name, [rect(pos, size), image(color, shape)])


def caption(key):
    return label("Caption", (0, -290), (1100, 90), key=key, font=40, color=WHITE, bold=True,
                 wrap=True)


def town():
    """A sleeping town under the moon; the green fog creeps in."""
    houses = [box("House %d" % i, (-420 + i * 210, -60), (150, 130 + (i % 2) * 60), "#24344d")
              for i in range(5)]
    return node("Panel 1", [stretch(), image(NIGHT)], [
        box("Moon", (380, 220), (110, 110), "#f4eed0", "circle"),
        *houses,
        box("Fog", (0, -150), (1280, 120), FOG + "c0"),
        caption("cutscene_1"),
    ], active=False)


def horde():
    """The streets fill with zombies."""
    zombies = [box("Zombie %d" % i, (-480 + i * 120, -110 + (i % 3) * 14), (70, 150), ZOMBIE)
               for i in range(9)]
    return node("Panel 2", [stretch(), image(STREET)], [
        box("Ground", (0, -210), (1280, 60), "#1a1e26"),
        *zombies,
        caption("cutscene_2"),
    ], active=False)


def hero():
    """Tobrin ties his shoes, the horde in the distance."""
    return node("Panel 3", [stretch(), image("#1e2b40")], [
        box("Ground", (0, -210), (1280, 60), "#1a1e26"),
        box("Tobrin", (-200, -90), (110, 200), HERO),
        box("Head", (-200, 40), (90, 90), "#f6d7b0", "circle"),
        box("Far Horde", (420, -150), (300, 70), ZOMBIE + "90"),
        caption("cutscene_3"),
    ], active=False)


def run():
    """Dawn: the chase begins."""
    return node("Panel 4", [stretch(), image(DAWN)], [
        box("Sun", (0, -60), (420, 420), "#f7a545", "circle"),
        box("Ground", (0, -210), (1280, 60), "#3a1f17"),
        box("Tobrin", (260, -110), (90, 170), HERO),
        box("Horde", (-420, -120), (360, 120), ZOMBIE),
        label("Shout", (0, 170), (900, 160), key="cutscene_4", font=110, color=GOLD, bold=True),
    ], active=False)


def skip_button():
    return node("Skip Button", [rect((-40, 40), (260, 70), (1, 0), (1, 0))], [
        label("Label", (0, 16), (260, 30), key="cutscene_skip", font=22, color=PALE),
        node("Skip Back", [rect((0, -16), (SKIP_WIDTH + 8, 18)), image("#00000080")]),
        node("Skip Fill", [rect((-SKIP_WIDTH / 2, -16), (0, 12), pivot=(0, 0.5)), image(HERO)]),
    ], active=False)


def cutscene():
    return node("Canvas - Cutscene", [
        {"type": "Canvas", "sortingOrder": SORTING, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        {"type": "CutsceneManager", "holdTime": 1.5, "panelSeconds": 3.0},
    ], [
        node("Panels", [stretch()], [town(), horde(), hero(), run()]),
        # The whole screen takes the finger that holds to skip.
        node("Hold Area", [stretch(), image("#00000000"),
                           {"type": "CutsceneHold", "navigable": False}]),
        skip_button(),
    ])


def main():
    check = "--check" in sys.argv[1:]
    if not write("cutscene", cutscene(), check):
        print("content/cutscene/templates/Canvas - Cutscene.json is not what this script "
              "writes: run tools/ui/make_cutscene.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
