#!/usr/bin/env python3
"""Writes the store menu, the achievements menu (and its row), the daily reward menu of the
"menu" bundle and the unlock panel of the "scene" bundle.

    tools/ui/make_store_menus.py          write the templates
    tools/ui/make_store_menus.py --check  exit 1 when a committed template differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (BLUE, DIM, GEM, GOLD, GREEN, GREY, ORANGE, PALE, PANEL, PANEL_LIGHT, RED,
                     WHITE, button, container, image, label, menu_root, node, panel, rect,
                     stretch, write)

SECTIONS = ["store_section_skins", "store_section_hats", "store_section_friends",
            "store_section_avatars", "store_section_currency"]
# Gold packs shown as the run's simple shop shows them (prices are written by the store).
PACKS = 6


def diamond(name, pos, size, anchor=(0.5, 0.5), pivot=None, color=GEM):
    return node(name, [rect(pos, size, anchor, pivot), {"type": "HudShape", "shape": "diamond",
                                                        "color": color}])


def empty(name, pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=None, active=None):
    """A place that code fills (rows, bodies, pictures)."""
    return node(name, [rect(pos, size, anchor, pivot)], active=active)


def spinner(name, pos=(0, 0), active=None):
    return node(name, [rect(pos, (80, 80)), {"type": "HudShape", "shape": "ring",
                                             "color": GOLD, "thickness": 0.2}], active=active)


def gold_pack(i):
    x = -300 + ((i - 1) % 3) * 300
    y = 80 if i <= 3 else -80
    return node("storeGold%d" % i, [rect((x, y), (270, 150)), image("#2a3d52"),
                                     {"type": "UiButton", "message": "StoreMenu_BuyGold%d" % i}], [
        node("coinPile", [rect((0, -10), (50, 50), (0.5, 1)),
                          {"type": "UiImage", "color": GOLD, "shape": "circle",
                           "raycastTarget": False}]),
        label("Gold", (0, -62), (250, 36), "0", font=30, color=GOLD, bold=True,
              anchor=(0.5, 1)),
        label("Price", (30, 8), (150, 36), "0", font=30, bold=True, align="right",
              anchor=(0.5, 0), pivot=(1, 0)),
        diamond("Icon", (40, 10), (28, 32), (0.5, 0), (0, 0)),
        empty("StarsParticles_Buttons", size=(10, 10)),
    ])


def section_buttons():
    kids = []
    for i, key in enumerate(SECTIONS):
        x = -368 + i * 184
        extra = [node("Section Logo", [rect((0, 0), (176, 6), (0.5, 0), (0.5, 0)),
                                       image(GOLD)], active=False)]
        if i == 4:
            # The "free" badge: the account must choose a new user name.
            extra.append(node("Image", [rect((-6, -6), (26, 26), (1, 1), (1, 1)),
                                        image(RED, shape="circle")], active=False))
        kids.append(button("storeSectionButton%d" % i, "StoreMenu_SetSectionButton%d" % i,
                           (x, 0), (176, 56), key=key, color=BLUE, font=22, children=extra))
    return node("storeSectionButtons", [rect((0, -80), (920, 56), (0.5, 1), (0.5, 1))], kids)


def list_section(index, rows, counter, extra=None):
    """A section with the place of its list (filled by a later step) and its counter."""
    kids = [
        node("rowsArea", [rect((200, -8), (500, 424), (0.5, 1), (0.5, 1)), image("#0d1520c0")],
             [node(rows, [rect((0, 0), (500, 0), (0.5, 1), (0.5, 1))])]),
        empty("previewArea", (-250, -8), (380, 340), (0.5, 1), (0.5, 1)),
        label(counter, (-250, 8), (380, 36), "0 / 0", font=26, color=PALE, bold=True,
              anchor=(0.5, 0), pivot=(0.5, 0)),
    ] + (extra or [])
    return node("storeSection%d" % index, [stretch()], kids, active=index == 0)


def avatar_section():
    return node("storeSection3", [stretch()], [
        node("storeIconContainer", [rect((0, -8), (760, 340), (0.5, 1), (0.5, 1))]),
        node("avatarPageContainer", [rect((0, 60), (600, 24), (0.5, 0))]),
        button("avatarPreviousButton", "StoreMenu_SwapAvatarSection0", (-420, 40), (64, 64),
               text="<", color=GREY, anchor=(0.5, 0)),
        button("avatarNextButton", "StoreMenu_SwapAvatarSection1", (420, 40), (64, 64),
               text=">", color=GREY, anchor=(0.5, 0)),
        node("avatarArrowButtonBlocker0", [rect((-420, 40), (64, 64), (0.5, 0)), image(DIM)],
             active=False),
        node("avatarArrowButtonBlocker1", [rect((420, 40), (64, 64), (0.5, 0)), image(DIM)],
             active=False),
        spinner("loadingAvatar", active=False),
        node("bigAvatarAnim", [stretch()], [
            node("bigAvatarDim", [stretch(), image(DIM)]),
            node("bigAvatarImage", [rect((0, 20), (300, 300)), image(WHITE)]),
            button("bigAvatarCloseButton", "StoreMenu_CloseBigAvatar", (0, 20), (220, 56),
                   key="store_close", color=GREY, anchor=(0.5, 0)),
        ], active=False),
    ], active=False)


def currency_section():
    return node("storeSection4", [stretch()], [
        node("currencyContainer", [stretch()], [
            node("packs", [rect((0, 50), (920, 310))], [gold_pack(i) for i in
                                                          range(1, PACKS + 1)]),
            node("dailyGemContainer", [rect((-230, 8), (440, 84), (0.5, 0), (0.5, 0)),
                                       image(PANEL_LIGHT)], [
                label("dailyGemsRewardText", (16, 0), (200, 60), "0", font=30, color=GEM,
                      bold=True, align="left", anchor=(0, 0.5), pivot=(0, 0.5)),
                button("videoAdButton", "StoreMenu_WatchVideo", (-12, 0), (200, 64),
                       key="store_watch_video", color=ORANGE, font=24, anchor=(1, 0.5),
                       pivot=(1, 0.5)),
            ]),
            node("storeChangeUsernamePanel", [rect((230, 8), (440, 84), (0.5, 0), (0.5, 0)),
                                              image(PANEL_LIGHT)], [
                label("changeUsernameTitle", (16, 0), (200, 60), key="store_change_username",
                      font=24, bold=True, align="left", wrap=True, anchor=(0, 0.5),
                      pivot=(0, 0.5)),
                node("storeChangeUsernameButton",
                     [rect((-12, 0), (200, 64), (1, 0.5), (1, 0.5)), image(GREEN),
                      {"type": "UiButton", "message": "StoreMenu_ChangeUsername"}], [
                    label("changeUsernameText", (-16, 0), (120, 48), "0", font=28, bold=True,
                          align="right", anchor=(0.5, 0.5)),
                    diamond("Icon", (40, 0), (28, 32)),
                ]),
                node("Image", [rect((-6, -6), (26, 26), (1, 1), (1, 1)),
                               image(RED, shape="circle")], active=False),
            ], active=False),
        ]),
    ], active=False)


def store_menu():
    sections = [
        list_section(0, "skinContentContainer", "unlockedSkins"),
        list_section(1, "hatContentContainer", "unlockedHats", [
            label("hatAvailableSkin", (-250, 52), (380, 32), key="store_hats_available",
                  font=20, color=PALE, anchor=(0.5, 0), pivot=(0.5, 0)),
            label("hatUnavailableSkin", (-250, 52), (380, 32), key="store_hats_unavailable",
                  font=20, color=RED, anchor=(0.5, 0), pivot=(0.5, 0)),
        ]),
        list_section(2, "friendContentContainer", "unlockedFriends"),
        avatar_section(),
        currency_section(),
    ]
    for s in sections[1:3]:
        s["active"] = False
    # Below the main menu's top bar (it lies over the full screens and shows the totals),
    # inside the 4:3 safe area.
    store_panel = panel("storePanel", (960, 600), [
        label("storeTitle", (0, -14), (600, 56), key="store_title", font=40, color=GOLD,
              bold=True, anchor=(0.5, 1), pivot=(0.5, 1)),
        button("storeExitButton", "StoreMenu_ExitButton", (-12, -12), (56, 56), text="X",
               color=GREY, cancel=True, anchor=(1, 1), pivot=(1, 1)),
        section_buttons(),
        node("storeContainer", [rect((0, -66), (920, 440), (0.5, 0.5))],
             [node("storeSectionMenus", [stretch()], sections)], active=False),
        spinner("storeLoading", (0, -40)),
        node("anonymousStore", [rect((0, -40), (700, 120)), image(PANEL_LIGHT)], [
            label("anonymousStoreText", (0, 0), (660, 100), key="store_anonymous", font=26,
                  wrap=True),
        ], active=False),
    ], pos=(0, -36))
    return menu_root("Store Menu", [
        container(store_panel, [node("dim", [stretch(), image(DIM)])], "storeMenuContainer"),
    ], sorting=20)


def unlock_panel():
    def pivot_group(name, inner):
        return node(name, [rect((0, 30), (320, 320))], inner, active=False)

    the_panel = panel("unlockPanel", (620, 600), [
        label("unlockTitle", (0, -24), (560, 56), key="unlock_title", font=40, color=GOLD,
              bold=True, anchor=(0.5, 1), pivot=(0.5, 1)),
        pivot_group("unlockPanelSkin", [empty("unlockPanelSkinPivot", size=(300, 300))]),
        pivot_group("unlockPanelHat", [empty("unlockPanelHatPivot", size=(300, 300))]),
        pivot_group("unlockPanelAvatar", [
            node("unlockPanelAvatarImage", [rect((0, 0), (220, 220)), image(PANEL_LIGHT)])]),
        pivot_group("unlockPanelFriend", [empty("unlockPanelFriendPivot", size=(300, 300))]),
        label("unlockText", (0, 110), (560, 50), "", font=36, bold=True, anchor=(0.5, 0),
              pivot=(0.5, 0)),
        button("unlockExitButton", "UnlockPanel_ExitButton", (0, 24), (280, 64),
               key="unlock_continue", cancel=True, anchor=(0.5, 0), pivot=(0.5, 0)),
    ])
    return menu_root("Unlock Panel", [
        container(the_panel, [node("dim", [stretch(), image(DIM)])], "unlockPanelContainer"),
    ], sorting=45)


def achievements_menu():
    # Below the top bar and inside the 4:3 safe area, as the store.
    the_panel = panel("achievementsPanel", (960, 600), [
        label("achievementsTitle", (0, -14), (700, 56), key="achievements_title", font=40,
              color=GOLD, bold=True, anchor=(0.5, 1), pivot=(0.5, 1)),
        node("achievementsScroll", [
            {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 1],
             "pivot": [0.5, 0], "anchoredPosition": [0, 16], "sizeDelta": [920, -96]},
            image("#00000000"),
            {"type": "UiScrollView", "content": "achievementsContainer"},
        ], [node("achievementsContainer", [
            {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1],
             "anchoredPosition": [0, 0], "sizeDelta": [0, 0]},
            {"type": "CanvasGroup", "alpha": 1},
        ])]),
        spinner("loadingIcon", active=False),
        button("achievementsCloseButton", "AchievementsMenu_ExitButton", (-12, -12), (56, 56),
               text="X", color=GREY, cancel=True, anchor=(1, 1), pivot=(1, 1)),
    ], color="#0d1018f0", pos=(0, -36))
    return menu_root("Achievements Menu", [
        container(the_panel, name="achievementsContainerRoot"),
    ], sorting=20)


def daily_reward_menu():
    the_panel = panel("dailyRewardMenuPanel", (720, 600), [
        label("title", (0, -22), (600, 64), key="dailyreward_title", font=52, bold=True,
              anchor=(0.5, 1), pivot=(0.5, 1)),
        label("dayText", (0, -96), (400, 48), "", font=40, color=GOLD, bold=True,
              anchor=(0.5, 1), pivot=(0.5, 1)),
        label("rewardText", (0, -160), (600, 40), "", font=30,
              color=PALE, bold=True, anchor=(0.5, 1), pivot=(0.5, 1)),
        node("rewards", [rect((0, 40), (600, 120)), image(PANEL_LIGHT)], [
            node("goldIcon", [rect((60, 0), (56, 56), (0, 0.5), (0, 0.5)),
                              {"type": "UiImage", "color": GOLD, "shape": "circle",
                               "raycastTarget": False}]),
            label("goldReward", (126, 0), (170, 56), "0 ", font=40, color=GOLD, bold=True,
                  align="left", anchor=(0, 0.5), pivot=(0, 0.5)),
            diamond("gemsIcon", (330, 0), (46, 56), (0, 0.5), (0, 0.5)),
            label("gemsReward", (390, 0), (170, 56), "0 ", font=40, color=GEM, bold=True,
                  align="left", anchor=(0, 0.5), pivot=(0, 0.5)),
        ]),
        label("statusText", (0, -42), (600, 40), "", font=30,
              color=PALE, bold=True),
        label("timerForNextDay", (0, -90), (600, 56), "00 : 00", font=46, bold=True),
        node("claimAnim", [rect((0, 100), (300, 72), (0.5, 0), (0.5, 0)),
                           {"type": "Animator", "controller": "DailyRewardClaim",
                            "unscaledTime": True}], [
            node("claimButton", [stretch(), image("#3fae4a"),
                                 {"type": "UiButton", "message": "DailyRewardMenu_ClaimButton"}],
                 [node("Label", [stretch(),
                                 {"type": "UiText", "text": "dailyreward_claim", "fontSize": 36,
                                  "alignment": "center", "color": WHITE, "bold": True,
                                  "wrap": False},
                                 {"type": "TranslateText", "textTag": "dailyreward_claim"}])]),
            node("claimRewardEffect", [rect((0, 0), (10, 10)),
                                       {"type": "HudBurst", "count": 30, "speed": 460,
                                        "gravity": -650, "lifetime": 1.5, "size": 12,
                                        "seed": 31,
                                        "colors": [GOLD, "#38d6f5", "#ff5a4f", "#7be07b"]}]),
        ]),
        button("exitButton", "DailyRewardMenu_ExitButton", (0, 22), (300, 60),
               key="dailyreward_back", color=GREY, font=30, cancel=True, anchor=(0.5, 0),
               pivot=(0.5, 0)),
    ], color="#17222ef4")
    return menu_root("Daily Reward Menu", [
        container(the_panel, [node("dim", [stretch(), image("#000000c0")])],
                  "dailyRewardMenuContainer"),
    ], sorting=35)


TEMPLATES = [("menu", store_menu), ("menu", achievements_menu), ("menu", daily_reward_menu),
             ("scene", unlock_panel)]


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for bundle, make in TEMPLATES:
        template = make()
        if not write(bundle, template, check):
            print("%s/%s.json differs from tools/ui/make_store_menus.py" %
                  (bundle, template["name"]))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
