#!/usr/bin/env python3
"""Writes the run's five screens of the "game" bundle: the game HUD (controls, counters, pause,
banners, the in-run Play and advert-revive buttons), the pause, revive and game-over menus and
the simple gold shop.

    tools/ui/make_run_menus.py          write the templates
    tools/ui/make_run_menus.py --check  exit 1 when the committed templates differ

The element names are looked up by the menu manager and the store (keep them).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (DIM, GOLD, GREEN, GREY, ORANGE, PALE, PANEL, WHITE,  # noqa: E402
                     button, image, label, node, rect, stretch, text_components, write)

BUNDLE = "game"
GEM_HUD = "#38d6f5"
RECORD_RED = "#ff5a4f"
DASH_ORANGE = "#ff8a2a"
# The buttons' pictures show through a little: they never hide the runner or the next hazard.
BUTTON_TINT = "#ffffffc0"
BUTTON_PRESSED = "#ffffffff"


def run_root(name, children, sorting):
    """A run screen: a full-screen canvas with the menu's handler component."""
    return node(name, [
        {"type": "Canvas", "sortingOrder": sorting, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        {"type": "CanvasGroup", "alpha": 1},
        {"type": "HUDButtons"},
    ], children)


def flat(color, shape=None):
    """A picture that takes no touches."""
    return dict(image(color, shape), raycastTarget=False)


def shape(kind, color, **extra):
    return dict({"type": "HudShape", "shape": kind, "color": color}, **extra)


def point(pos, anchor):
    """An empty marker (a place other objects fly from or to)."""
    return {"type": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "anchoredPosition": list(pos), "sizeDelta": [0, 0]}


def between(anchor_min, anchor_max, inset):
    """A box spanning part of its parent, `inset` smaller on every side."""
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": [0.5, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [-inset, -inset]}


def coin(name, pos, size, anchor):
    return node(name, [rect(pos, size, anchor), picture("Coin Icon")])


def gem(name, pos, size, anchor):
    return node(name, [rect(pos, size, anchor), picture("Gem Icon")])


def picture(sprite, tint=WHITE):
    """A picture of the "game" bundle that takes no touches."""
    return dict(image(tint, sprite=sprite), raycastTarget=False)


def dimmed(panel):
    return [node("dim", [stretch(), image(DIM)]), panel]


def panel_box(name, size, children, color=PANEL):
    return node(name, [rect((0, 0), size), image(color)], children)


# ---- Game HUD ----

# The four control layouts: small round buttons or big halves of the screen, the dash on the
# runner's right or left. The menu manager shows one by container name.
def small_layout(side):
    right = side == "Right"
    jump_anchor, dash_anchor = ((0, 0), (1, 0)) if right else ((1, 0), (0, 0))
    x = lambda anchor: 40 if anchor[0] == 0 else -40  # noqa: E731
    jump = node("smallDash%sJumpButton" % side, [
        rect((x(jump_anchor), 40), (168, 168), jump_anchor),
        image(BUTTON_TINT, "circle", sprite="Jump Button"),
        {"type": "HudPressButton", "downMessage": "Game_JumpButtonDown",
         "upMessage": "Game_JumpButton_Up", "pressedColor": BUTTON_PRESSED}], [
        node("Hold", [stretch(), shape("ring", GOLD, thickness=0.16)], active=False),
        label("Label", (0, -34), (160, 40), key="hud_jump", font=28, bold=True),
    ])
    dash = node("smallDash%sDashButton" % side, [
        rect((x(dash_anchor), 40), (168, 168), dash_anchor),
        image(BUTTON_TINT, "circle", sprite="Dash Button"),
        {"type": "HudPressButton", "downMessage": "Game_DashButton",
         "pressedColor": BUTTON_PRESSED}], [
        node("Hit", [stretch(), flat(DASH_ORANGE, "circle"), {"type": "CanvasGroup", "alpha": 0}],
             active=False),
        label("Label", (0, -34), (160, 40), key="hud_dash", font=28, bold=True),
    ])
    return node("smallDash%sContainer" % side, [stretch()], [jump, dash],
                active=None if right else False)


def big_layout(side):
    right = side == "Right"
    left_half, right_half = ((0, 0), (0.5, 0.76)), ((0.5, 0), (1, 0.76))
    jump_half, dash_half = (left_half, right_half) if right else (right_half, left_half)
    jump = node("bigDash%sJumpButton" % side, [
        between(*jump_half, 20), image("#ffffff1c"),
        {"type": "HudPressButton", "downMessage": "Game_JumpButtonDown",
         "upMessage": "Game_JumpButton_Up", "pressedColor": "#ffffff40"}], [
        node("Hold", [stretch(), flat("#ffd23f30")], active=False),
        label("Label", (0, 30), (300, 60), key="hud_jump", font=44, color="#ffffffb0", bold=True,
              anchor=(0.5, 0)),
    ])
    dash = node("bigDash%sDashButton" % side, [
        between(*dash_half, 20), image("#ffffff1c"),
        {"type": "HudPressButton", "downMessage": "Game_DashButton",
         "pressedColor": "#ffffff40"}], [
        node("Hit", [stretch(), flat("#ff8a2a70"), {"type": "CanvasGroup", "alpha": 0}],
             active=False),
        label("Label", (0, 30), (300, 60), key="hud_dash", font=44, color="#ffffffb0", bold=True,
              anchor=(0.5, 0)),
    ])
    return node("bigDash%sContainer" % side, [stretch()], [jump, dash],
                active=None if right else False)


def counters():
    top_left = (0, 1)
    return node("counters", [stretch()], [
        node("countersBack", [rect((16, -14), (210, 128), top_left), flat("#00000066")]),
        coin("coinIcon", (32, -26), (44, 44), top_left),
        label("coinText", (90, -22), (130, 52), text="000", font=42, bold=True, align="left",
              anchor=top_left),
        gem("gemIcon", (32, -84), (44, 44), top_left),
        label("gemText", (90, -82), (130, 52), text="000", font=42, bold=True, align="left",
              anchor=top_left),
        node("distancePanel", [rect((0, -14), (300, 84), (0.5, 1)), flat("#00000066")], [
            label("distanceText", (-14, 0), (220, 80), text="0000", font=66, bold=True),
            label("distanceUnit", (-14, 12), (40, 40), key="hud_meters", font=32,
                  color="#ffffffb0", bold=True, align="right", anchor=(1, 0)),
        ]),
        # Escape (or a controller's B) pauses: the HUD's way back. It never holds the selection,
        # so Return in a run does not pause.
        node("pauseButton", [rect((-22, -18), (88, 88), (1, 1)),
                             image(BUTTON_TINT, "circle", sprite="Pause Button"),
                             {"type": "UiButton", "message": "Game_PauseButton", "cancel": True,
                              "navigable": False}]),
    ])


def game_hud():
    fade = node("gameHudFade", [stretch(), {"type": "CanvasGroup"}], [
        node("controls", [stretch()], [
            node("smallButtonsContainer", [stretch()],
                 [small_layout("Right"), small_layout("Left")]),
            node("bigButtonsContainer", [stretch()], [big_layout("Right"), big_layout("Left")],
                 active=False),
        ]),
        counters(),
        node("Buff Container", [rect((16, -150), (600, 84), (0, 1))]),
        node("petImage", [rect((0, 40), (300, 300)), flat("#ffd23fd0", "circle")],
             [node("Label", [stretch()] + text_components("", None, 40, "#1a1020", True,
                                                          "center", True))], active=False),
        node("zoneBanner", [rect((0, -116), (460, 64), (0.5, 1)), flat("#17222ee0"),
                            {"type": "CanvasGroup", "alpha": 0}], [
            node("zoneStripe", [rect((0, 0), (460, 5), (0, 0)), flat(GOLD)]),
            node("zoneText", [stretch()] + text_components("", None, 36, GOLD, True)),
        ], active=False),
        node("perfectText", [rect((0, 150), (800, 130))] +
             text_components(key="hud_perfect", size=64, color=GOLD, bold=True) +
             [{"type": "CanvasGroup", "alpha": 1}], active=False),
        node("perfectStart", [point((0, 150), (0.5, 0.5))]),
        node("perfectEnd", [point((32, -26), (0, 1))]),
        node("playButtonContainer", [stretch()], [
            node("playDim", [stretch(), flat("#00000060")]),
            node("playButton", [rect((0, 20), (230, 230)), image(GREEN, "circle"),
                                {"type": "UiButton", "message": "Game_PlayStart"}],
                 [node("Icon", [rect((14, 0), (96, 110)), shape("play", WHITE)])]),
            label("playHint", (0, -140), (500, 50), key="hud_tap_to_play", font=34, bold=True),
        ], active=False),
        node("reviveVideoContainer", [stretch()], [
            node("advertReviveButton", [rect((0, -10), (420, 110)), image(GREEN),
                                        {"type": "UiButton", "message": "Game_AdvertRevive"}], [
                node("Icon", [rect((40, 0), (44, 52), (0, 0.5)), shape("play", WHITE)]),
                label("Label", (30, 0), (300, 80), key="hud_revive", font=48, bold=True),
            ]),
        ], active=False),
    ])
    return run_root("Game HUD", [fade], sorting=10)


# ---- Pause menu ----

def pause_menu():
    panel = panel_box("pausePanel", (520, 480), [
        label("title", (0, -28), (480, 70), key="pause_title", font=58, bold=True,
              anchor=(0.5, 1)),
        node("pauseButtons", [stretch(), {"type": "CanvasGroup"}], [
            # Escape resumes: the pause menu's way back.
            button("resumeButton", "PauseMenu_ExitButton", (0, 55), (380, 84),
                   key="pause_resume", color=GREEN, font=38, cancel=True),
            button("restartButton", "PauseMenu_RestartButton", (0, -45), (380, 84),
                   key="pause_restart", color=ORANGE, font=38),
            button("mainMenuButton", "PauseMenu_MainMenuButton", (0, -150), (380, 72),
                   key="pause_mainmenu", color=GREY, font=32),
        ]),
    ])
    return run_root("Pause Menu", dimmed(panel), sorting=20)


# ---- Revive menu ----

def revive_menu():
    # Shown only while the developer cheats are on.
    free_revive = button("freeReviveButton", "ReviveMenu_FreeRevive", (0, -105), (460, 66),
                         key="revive_free", color="#7a4fbf", font=30)
    free_revive["active"] = False
    panel = panel_box("revivePlayerPanel", (620, 600), [
        label("title", (0, -24), (560, 72), key="revive_title", font=60, bold=True,
              anchor=(0.5, 1)),
        node("reviveGemsTotal", [rect((-20, -20), (130, 40), (1, 1))], [
            gem("gemIcon", (14, 0), (28, 28), (0, 0.5)),
            label("reviveGemsTotalText", (0, 0), (90, 40), text="0", font=28, color="#ffffffc0",
                  bold=True, align="right", anchor=(1, 0.5)),
        ]),
        node("reviveCountdown", [rect((0, -112), (500, 26), (0.5, 1)), flat("#0b1520"),
                                 {"type": "UiSlider", "minValue": 0, "maxValue": 1, "value": 1}],
             [node("Fill", [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                             "sizeDelta": [0, 0]}, flat(GOLD)])]),
        node("gemsButton", [rect((0, 100), (460, 100)), image("#1f8fbf"),
                            {"type": "UiButton", "message": "ReviveMenu_GemsRevive"}], [
            label("Label", (34, 0), (240, 80), key="revive_gems", font=44, bold=True,
                  align="left", anchor=(0, 0.5)),
            label("reviveGemsPriceText", (-86, 0), (90, 80), text="5", font=48, bold=True,
                  align="right", anchor=(1, 0.5)),
            gem("gemIcon", (-30, 0), (50, 50), (1, 0.5)),
        ]),
        node("reviveVideoButton", [rect((0, -10), (460, 84)), image(GREEN),
                                   {"type": "UiButton", "message": "ReviveMenu_WatchVideo"}], [
            node("Icon", [rect((40, 0), (38, 44), (0, 0.5)), shape("play", WHITE)]),
            label("Label", (24, 0), (360, 70), key="revive_watch_video", font=36, bold=True),
        ], active=False),
        free_revive,
        # Escape declines: the revive menu's way back.
        button("exitButton", "ReviveMenu_ExitButton", (0, 30), (300, 64), key="revive_no_thanks",
               color=GREY, font=30, cancel=True, anchor=(0.5, 0)),
    ])
    return run_root("Revive Menu", dimmed(panel), sorting=30)


# ---- Game-over menu ----

def total_row(name, y, icon, key, text_name):
    return node(name, [rect((0, y), (560, 76)), flat("#ffffff10")], [
        icon,
        label("Label", (96, 0), (260, 60), key=key, font=36, color=PALE, bold=True,
              align="left", anchor=(0, 0.5)),
        label(text_name, (-40, 0), (240, 70), text="0000", font=56, bold=True, align="right",
              anchor=(1, 0.5)),
    ])


def burst(name, x, seed):
    return node(name, [rect((x, -70), (20, 20), (0.5, 1)), {
        "type": "HudBurst", "count": 30, "speed": 460, "gravity": -650, "lifetime": 1.5,
        "size": 12, "interval": 1.2, "seed": seed,
        "colors": [GOLD, GEM_HUD, RECORD_RED, "#7be07b", WHITE]}])


def game_over_menu():
    top = (0.5, 1)
    panel = panel_box("gameOverPanel", (640, 620), [
        node("normalPanel", [stretch()], [
            label("title", (0, -26), (600, 80), key="gameover_title", font=52, color=RECORD_RED,
                  bold=True, anchor=top),
        ]),
        node("recordPanel", [stretch()], [
            node("recordGlow", [rect((0, -22), (600, 86), top), flat("#ffd23f26")]),
            node("starLeft", [rect((-270, -65), (48, 48), top), shape("star", GOLD)]),
            node("starRight", [rect((270, -65), (48, 48), top), shape("star", GOLD)]),
            label("title", (0, -26), (460, 80), key="gameover_new_record", font=44, color=GOLD,
                  bold=True, anchor=top),
            burst("recordParticlesLeft", -200, 11),
            burst("recordParticlesRight", 200, 23),
        ], active=False),
        total_row("distanceRow", 150,
                  node("distanceIcon", [rect((40, 0), (42, 42), (0, 0.5)),
                                        shape("play", DASH_ORANGE)]),
                  "gameover_distance", "gameOverDistanceText"),
        total_row("coinsRow", 66, coin("coinIcon", (40, 0), (42, 42), (0, 0.5)),
                  "gameover_coins", "gameOverCoinsText"),
        total_row("gemsRow", -18,
                  gem("gemIcon", (40, 0), (44, 44), (0, 0.5)),
                  "gameover_gems", "gameOverGemsText"),
        # "seed: N", written by code (the word translated).
        label("seedText", (0, -84), (560, 36), text="seed: 0", font=24, color="#8fa3b8"),
        node("gameOverButtons", [stretch(), {"type": "CanvasGroup"}], [
            button("restartButton", "GameOverMenu_RestartButton", (0, 108), (440, 86),
                   key="gameover_restart", color=GREEN, font=40, anchor=(0.5, 0)),
            # Escape goes back to the menus: the game-over menu's way back.
            button("mainMenuButton", "GameOverMenu_MainMenuButton", (0, 28), (440, 66),
                   key="gameover_mainmenu", color=GREY, font=32, cancel=True, anchor=(0.5, 0)),
        ]),
    ])
    return run_root("Game Over Menu", dimmed(panel), sorting=30)


# ---- Simple shop ----

# The gold packs as the store's catalogue ships them (the store rewrites the texts).
PACKS = [("10000", "160"), ("22000", "500"), ("50000", "1200"),
         ("115000", "2500"), ("260000", "6500"), ("600000", "14000")]


def gold_pack(index, gold, price):
    x = (-300, 0, 300)[(index - 1) % 3]
    y = 70 if index <= 3 else -105
    return node("storeGold%d" % index, [rect((x, y), (270, 160)), image("#2a3d52"),
                                        {"type": "UiButton",
                                         "message": "StoreMenu_BuyGold%d" % index}], [
        node("coinPile", [rect((0, -8), (64, 64), (0.5, 1)), picture("oro_%d" % index)]),
        label("Gold", (0, -70), (250, 40), text=gold, font=32, color=GOLD, bold=True,
              anchor=(0.5, 1)),
        label("Price", (30, 14), (150, 40), text=price, font=32, bold=True, align="right",
              anchor=(0.5, 0), pivot=(1, 0)),
        node("Icon", [rect((40, 18), (30, 30), (0.5, 0), (0, 0)), picture("Gem Icon")]),
        node("StarsParticles_Buttons", [rect((0, 0), (10, 10))]),
    ])


def simple_shop_menu():
    left = (0, 0.5)
    panel = node("simpleShopMenuPanel", [rect((0, 0), (940, 620)), image("#17222ef4")], [
        label("title", (0, -22), (600, 64), key="simpleshop_title", font=52, bold=True,
              anchor=(0.5, 1)),
        node("totals", [rect((0, -96), (520, 48), (0.5, 1))], [
            node("goldTarget", [rect((20, 0), (40, 40), left), picture("Coin Icon")]),
            label("totalCoinsText", (70, 0), (180, 48), text="0000", font=36, bold=True,
                  align="left", anchor=left),
            node("gemsTarget", [rect((280, 0), (40, 40), left), picture("Gem Icon")]),
            label("totalGemsText", (330, 0), (180, 48), text="0000", font=36, bold=True,
                  align="left", anchor=left),
        ]),
        node("packs", [rect((0, -30), (920, 400))],
             [gold_pack(i + 1, g, p) for i, (g, p) in enumerate(PACKS)]),
        # Escape closes the shop: its way back.
        button("exitButton", "StoreMenu_ExitButton", (0, 22), (300, 60), key="simpleshop_back",
               color=GREY, font=30, cancel=True, anchor=(0.5, 0)),
    ])
    return run_root("Simple Shop Menu", [node("dim", [stretch(), image("#000000c0")]), panel],
                    sorting=40)


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for template in (game_hud(), pause_menu(), revive_menu(), game_over_menu(),
                     simple_shop_menu()):
        if not write(BUNDLE, template, check):
            print("differs: content/%s/templates/%s.json" % (BUNDLE, template["name"]))
            ok = False
    if check and not ok:
        print("run tools/ui/make_run_menus.py to rewrite them")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
