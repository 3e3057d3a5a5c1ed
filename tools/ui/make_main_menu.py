#!/usr/bin/env python3
"""Writes the main menu's two screens of the "menu" bundle: the hub ("Main Menu - Panel": the
title, the Play button and the buttons to every other main-menu screen, with their markers) and
the top bar ("Main Menu - Fade": the player's totals and the game-mode chooser).

    tools/ui/make_main_menu.py          write the templates
    tools/ui/make_main_menu.py --check  exit 1 when the committed templates differ
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (BLUE, DIM, GEM, GOLD, GREEN, GREY, ORANGE, PALE, PANEL, RED,  # noqa: E402
                     button, image, label, menu_root, node, rect, stretch, write)

BUNDLE = "menu"


def marker(name):
    """A small badge on a button's top-right corner; code shows it when there is news."""
    return node(name, [rect((8, 12), (34, 34), anchor=(1, 1)),
                       dict(image(RED, shape="circle"), raycastTarget=False)],
                [label("Mark", (0, 0), (34, 34), text="!", font=24, bold=True)], active=False)


def hub_button(name, message, pos, key, color=BLUE, size=(240, 78), markers=()):
    return button(name, message, pos, size, key=key, color=color, font=24,
                  children=[marker(m) for m in markers])


def coin_icon(name, pos, anchor=(0, 0.5)):
    return node(name, [rect(pos, (40, 40), anchor), dict(image(GOLD, shape="circle"),
                                                         raycastTarget=False)],
                [node("coinMark", [rect((0, 0), (12, 22)),
                                   dict(image("#c9962a"), raycastTarget=False)])])


def gem_icon(name, pos, anchor=(0, 0.5)):
    return node(name, [rect(pos, (40, 44), anchor),
                       {"type": "HudShape", "shape": "diamond", "color": GEM}])


def main_menu_panel():
    # Everything sits in the middle 960 x 720: two columns of screens beside the Play button,
    # the title above it, options and credits below.
    left, right = -340, 340
    buttons = node("mainMenuButtons", [stretch()], [
        button("playButton", "MainMenu_GameModeState1", (0, -20), (340, 128),
               key="mainmenu_play", color=GREEN, font=54),
        hub_button("storeButton", "MainMenu_ShopButton", (left, 90), "mainmenu_store",
                   color=ORANGE, markers=["storeWarning"]),
        hub_button("dailyRewardButton", "MainMenu_DailyReward", (left, -20),
                   "mainmenu_dailyreward", color=ORANGE, markers=["dailyRewardWarning"]),
        hub_button("achievementsButton", "MainMenu_AchievementsButton", (left, -130),
                   "mainmenu_achievements", markers=["achievementsWarning"]),
        hub_button("leaderboardButton", "MainMenu_LeaderboardButton", (right, 90),
                   "mainmenu_leaderboard"),
        hub_button("friendsButton", "MainMenu_FriendsButton", (right, -20),
                   "mainmenu_friends", markers=["friendsMenuWarning"]),
        hub_button("profileButton", "MainMenu_ProfileButton", (right, -130),
                   "mainmenu_profile", markers=["registeredWarning"]),
        hub_button("optionsButton", "MainMenu_OptionsButton", (-135, -270), "mainmenu_options",
                   color=GREY, size=(240, 70)),
        hub_button("creditsButton", "MainMenu_CreditsButton", (135, -270), "mainmenu_credits",
                   color=GREY, size=(240, 70)),
    ])
    title = node("title", [rect((0, 190), (900, 150))], [
        label("titleShadow", (6, -6), (900, 150), text="TOBRIN", font=140, color="#00000080",
              bold=True),
        label("titleText", (0, 0), (900, 150), text="TOBRIN", font=140, color=GOLD, bold=True),
    ])
    panel = node("mainMenuPanel", [stretch(), {"type": "CanvasGroup"}], [title, buttons])
    return menu_root("Main Menu - Panel", [node("container", [stretch()], [panel])], sorting=20)


def total_box(name, anchor, pos, icon, text_name, width=220):
    pivot = (anchor[0], 1)
    return node(name, [rect(pos, (width, 64), anchor=anchor, pivot=pivot),
                       dict(image("#00000080"), raycastTarget=False)], [
        icon,
        label(text_name, (-14, 0), (width - 74, 60), text="0000", font=38, bold=True,
              align="right", anchor=(1, 0.5), pivot=(1, 0.5)),
    ])


def game_mode_chooser():
    box = node("gameModeBox", [rect((0, 0), (720, 420)), image(PANEL)], [
        label("title", (0, 160), (680, 60), key="mainmenu_choose_mode", font=44, bold=True),
        button("normalRunButton", "MainMenu_PlayButton", (-175, 10), (320, 150),
               key="mainmenu_normal_run", color=GREEN, font=28),
        label("normalRunHint", (-175, -100), (320, 60), key="mainmenu_normal_run_hint",
              font=22, color=PALE, wrap=True),
        button("weeklyRunButton", "MainMenu_PlayWeeklyRunButton", (175, 10), (320, 150),
               key="mainmenu_weekly_run", color=ORANGE, font=28),
        label("weeklyRunHint", (175, -100), (320, 60), key="mainmenu_weekly_run_hint",
              font=22, color=PALE, wrap=True),
        button("closeButton", "MainMenu_GameModeState0", (0, -170), (220, 60),
               key="mainmenu_close", color=GREY, font=26, cancel=True),
    ])
    return node("gameModeFade", [stretch(), image(DIM), {"type": "CanvasGroup"}], [box],
                active=False)


def main_menu_fade():
    # The totals sit at the screen's top edges; the chooser covers the hub.
    bar = node("topBar", [stretch()], [
        total_box("coinsBox", (0, 1), (24, -16), coin_icon("goldTarget", (14, 0)),
                  "totalCoinsText"),
        total_box("gemsBox", (0, 1), (260, -16), gem_icon("gemsTarget", (14, 0)),
                  "totalGemsText"),
        node("bestBox", [rect((-24, -16), (300, 64), anchor=(1, 1)),
                         dict(image("#00000080"), raycastTarget=False)], [
            label("bestLabel", (14, 0), (130, 60), key="mainmenu_best", font=24, color=PALE,
                  bold=True, align="left", anchor=(0, 0.5), pivot=(0, 0.5)),
            label("bestMetersText", (-50, 0), (120, 60), text="0000", font=38, bold=True,
                  align="right", anchor=(1, 0.5), pivot=(1, 0.5)),
            label("bestUnit", (-14, -6), (34, 40), text="m", font=26, color=PALE, bold=True,
                  anchor=(1, 0.5), pivot=(1, 0.5)),
        ]),
    ])
    fade = node("mainMenuFade", [stretch(), {"type": "CanvasGroup"}, {"type": "MainMenuTotals"}],
                [bar, game_mode_chooser()])
    return menu_root("Main Menu - Fade", [node("container", [stretch()], [fade])], sorting=25)


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for template in (main_menu_panel(), main_menu_fade()):
        if not write(BUNDLE, template, check):
            print("differs: content/%s/templates/%s.json" % (BUNDLE, template["name"]))
            ok = False
    if check and not ok:
        print("run tools/ui/make_main_menu.py to rewrite them")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
