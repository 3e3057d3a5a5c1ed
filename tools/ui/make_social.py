#!/usr/bin/env python3
"""Writes the social menus of the "menu" bundle: the leaderboard, the friends list, the profile,
the mini panel's pop-ups, and the rows the leaderboard and the friends list are built from.

    tools/ui/make_social.py           writes the templates
    tools/ui/make_social.py --check   exits 1 when a committed template differs
"""
import sys

from menukit import (BLUE, DIM, GEM, GOLD, GREEN, GREY, ORANGE, PALE, PANEL, PANEL_LIGHT, RED,
                     WHITE, button, image, label, menu_root, node, panel, rect, stretch,
                     text_components, write)

BUNDLE = "menu"
ROW_HEIGHT = 84  # the rows' height; the views stack their rows by it
# The full screens leave the screen's top 100 units to the top bar (the totals, drawn above).
PANEL_SIZE = (960, 610)
PANEL_POS = (0, -45)


def loading(name):
    return node(name, [rect((0, 0), (90, 90)),
                       {"type": "HudShape", "shape": "ring", "color": GOLD, "thickness": 0.2}])


def close_button(name, message, pos=(-18, -18)):
    """A round exit in the panel's top-right corner; the menu's way back."""
    return node(name, [rect(pos, (64, 64), (1, 1)), image("#1b2233", shape="circle"),
                       {"type": "UiButton", "message": message, "cancel": True}],
                [node("X", [stretch()] + text_components("X", None, 34, WHITE, True))])


def field(name, pos, size, placeholder_key, password=False, limit=0, anchor=(0.5, 0.5)):
    """A one-line text entry with its placeholder (translated) and its text child."""
    comp = {"type": "UiInputField"}
    if password:
        comp["contentType"] = "password"
    if limit:
        comp["characterLimit"] = limit
    return node(name, [rect(pos, size, anchor), image(PANEL_LIGHT), comp], [
        node("Placeholder", [rect((0, 0), (size[0] - 24, size[1]))] +
             text_components("", placeholder_key, 28, GREY, False, "left")),
        node("Text", [rect((0, 0), (size[0] - 24, size[1]))] +
             text_components("", None, 28, WHITE, False, "left")),
    ])


def error_text(name, pos, size=(560, 34)):
    """A line the account operations write a translated error into for three seconds."""
    return node(name, [rect(pos, size)] + text_components("", "", 24, ORANGE, False))


def scroll(name, content, pos, size, bar=None, anchor=(0.5, 0.5), pivot=None,
           kind="UiScrollView", **extra):
    comps = [rect(pos, size, anchor, pivot), image("#00000030"),
             dict({"type": kind, "content": content}, **extra)]
    if bar:
        comps[2]["verticalScrollbar"] = bar
    return node(name, comps, [
        node(content, [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1],
                        "pivot": [0, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}]),
    ])


def scrollbar(name, pos, size):
    return node(name, [rect(pos, size), image("#00000060"), {"type": "UiScrollbar"}],
                [node("Handle", [rect((0, 0), (size[0], 80)), image(PALE)])])


# ---- Leaderboard ----

def leaderboard_menu():
    tabs = [
        button("leaderboard_global_normal", "LeaderboardMenu_Normal", (-250, 196), (230, 56),
               "leaderboard_normal", color=BLUE, font=28),
        button("leaderboard_global_weekly", "LeaderboardMenu_Weekly", (0, 196), (230, 56),
               "leaderboard_weekly", color=BLUE, font=28),
        button("leaderboard_friends_normal", "LeaderboardMenu_Friends", (250, 196), (230, 56),
               "leaderboard_friends", color=BLUE, font=28),
    ]
    # No control asks for the weekly friends ranking; the button exists for the registry.
    weekly_friends = button("leaderboard_friends_weekly", "LeaderboardMenu_Friends", (0, 0),
                            (10, 10), color=BLUE)
    weekly_friends["active"] = False
    more = label("morePlayers", (0, -ROW_HEIGHT), (600, 40), key="leaderboard_more_players",
                 font=24, color=PALE, anchor=(0.5, 1), pivot=(0.5, 1))
    # The leaderboard's scroll view also measures a pull past the bottom (the next page).
    board = scroll("leaderboardScrollView", "leaderboardContent", (0, -72), (880, 408),
                   bar="leaderboardScroll", kind="LeaderboardScroll", rowHeight=ROW_HEIGHT)
    board["children"][0]["children"] = [more]
    container = node("leaderboardContainer", [stretch(), {"type": "CanvasGroup", "alpha": 1}],
                     [board, scrollbar("leaderboardScroll", (458, -72), (18, 408))])
    p = panel("leaderboardPanel", PANEL_SIZE, pos=PANEL_POS, children=[
        label("leaderboardTitle", (0, 262), (700, 52), key="leaderboard_title", font=38,
              color=GOLD, bold=True),
        *tabs, weekly_friends,
        container,
        loading("leaderboardLoading"),
        close_button("leaderboardExitButton", "LeaderboardMenu_ExitButton"),
    ])
    p["components"].append({"type": "LeaderboardView", "rowTemplate": "Leaderboard Row",
                            "rowHeight": ROW_HEIGHT})
    return menu_root("Leaderboard Menu", [
        node("leaderboardBackground", [stretch(), image(DIM)]), p], sorting=20)


def leaderboard_row():
    return node("Leaderboard Row", [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
         "anchoredPosition": [0, 0], "sizeDelta": [0, ROW_HEIGHT - 4]},
        image("#243447"),
        {"type": "UiButton"},
        {"type": "LeaderboardContent"},
    ], [
        label("rank", (20, 0), (70, 60), font=32, bold=True, anchor=(0, 0.5), pivot=(0, 0.5)),
        node("trophy", [rect((96, 0), (52, 52), (0, 0.5), (0, 0.5)), image(GOLD, shape="circle")]),
        node("avatar", [rect((160, 0), (64, 64), (0, 0.5), (0, 0.5)), image(PALE)]),
        label("usernameShadow", (242, -2), (420, 44), font=30, color="#000000", bold=True,
              align="left", anchor=(0, 0.5), pivot=(0, 0.5)),
        label("username", (240, 0), (420, 44), font=30, bold=True, align="left",
              anchor=(0, 0.5), pivot=(0, 0.5)),
        node("verificado", [rect((670, 0), (34, 34), (0, 0.5), (0, 0.5)),
                            image(GEM, shape="circle")]),
        node("country", [rect((710, 0), (40, 28), (0, 0.5), (0, 0.5)), image(GREY)],
             active=False),
        label("score", (-24, 0), (200, 44), font=30, color=GOLD, bold=True, align="right",
              anchor=(1, 0.5), pivot=(1, 0.5)),
        node("id", [rect((0, 0), (10, 10))] + text_components("", None, 10), active=False),
    ])


# ---- Friends ----

def friends_menu():
    search = node("friendsSearchContainer", [rect((0, 192), (880, 64))], [
        field("friendsSearchField", (-140, 0), (560, 60), "friends_search_placeholder",
              limit=20),
        button("friendsSearchButton", "FriendsMenu_SearchButton", (290, 0), (220, 60),
               "friends_search", color=BLUE, font=28),
    ])
    p = panel("friendsMenuPanel", PANEL_SIZE, pos=PANEL_POS, children=[
        label("friendsTitle", (0, 262), (700, 52), key="friends_title", font=38, color=GOLD,
              bold=True),
        search,
        scroll("friendsScroll", "contentContainer", (0, -76), (880, 400)),
        loading("friendsLoading"),
        label("friendsAnonymous", (0, 0), (760, 200), key="friends_anonymous", font=30,
              color=PALE, wrap=True),
        close_button("friendsExitButton", "FriendsMenu_ExitButton"),
    ])
    p["components"].append({"type": "FriendsListView", "rowTemplate": "Friends Row",
                            "rowHeight": ROW_HEIGHT})
    return menu_root("Friends Menu", [node("friendsBackground", [stretch(), image(DIM)]), p],
                     sorting=20)


def friends_row():
    return node("Friends Row", [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
         "anchoredPosition": [0, 0], "sizeDelta": [0, ROW_HEIGHT - 4]},
        image("#243447"),
        {"type": "UiButton"},
        {"type": "FriendsListContent"},
    ], [
        node("avatarImage", [rect((20, 0), (64, 64), (0, 0.5), (0, 0.5)), image(PALE)]),
        label("usernameText", (100, 0), (380, 44), font=30, bold=True, align="left",
              anchor=(0, 0.5), pivot=(0, 0.5)),
        label("scoreText", (490, 0), (140, 44), font=28, color=GOLD, align="left",
              anchor=(0, 0.5), pivot=(0, 0.5)),
        node("pendingObj", [rect((-16, 0), (250, 60), (1, 0.5), (1, 0.5))], [
            button("acceptButton", "", (0, 0), (118, 56), "friends_accept", color=GREEN,
                   font=24, anchor=(0, 0.5), pivot=(0, 0.5)),
            button("denyButton", "", (0, 0), (118, 56), "friends_deny", color=RED, font=24,
                   anchor=(1, 0.5), pivot=(1, 0.5)),
        ]),
        node("friendObj", [rect((-16, 0), (200, 50), (1, 0.5), (1, 0.5))] +
             text_components("", "friends_friend", 24, PALE)),
    ])


# ---- Profile ----

STATS = ["GamesPlayed", "TimesJumped", "TimesDashed", "TotalDistance", "TotalPlayedTime",
         "CoinsPicked", "GemsPicked", "PowerUpsPicked", "BuffsPicked", "DashKills",
         "BounceKills", "ContactKills", "TRexKills", "SamuraiDogKills", "RocketDogKills",
         "DancingCoffinKills", "HordeDeaths", "FallDeaths", "MinesExploded", "VideoAdsSeen"]


def stats_panel():
    rows = []
    for i, stat in enumerate(STATS):
        col, line = divmod(i, 10)
        x = -220 + col * 440
        y = 117 - line * 26
        rows.append(label("stats_label_" + stat, (x - 60, y), (300, 24),
                          key="profile_stat_" + stat.lower(), font=17, color=PALE, align="left"))
        rows.append(label("stats_" + stat, (x + 140, y), (120, 24), text="0", font=17,
                          bold=True, align="right"))
    # The component that writes the record's statistics sits on this object.
    return node("statsText", [rect((0, -101), (900, 270)), image(PANEL_LIGHT),
                              {"type": "StatsText"}], rows)


def profile_menu():
    search = node("searchContainer", [rect((0, 212), (880, 60))], [
        field("profileSearchField", (-140, 0), (560, 56), "profile_search_placeholder",
              limit=20),
        button("profileSearchButton", "ProfileMenu_Search", (290, 0), (220, 56),
               "profile_search", color=BLUE, font=28),
    ], active=False)
    unfriend_confirmation = node("unfriendConfirmation", [rect((0, 0), (420, 60))], [
        label("unfriendQuestion", (-110, 0), (200, 56), key="profile_unfriend_question",
              font=22, wrap=True),
        button("unfriendYes", "ProfileMenu_UnFriend_Yes", (60, 0), (100, 56), "profile_yes",
               color=RED, font=24),
        button("unfriendNo", "ProfileMenu_UnFriend_No", (170, 0), (100, 56), "profile_no",
               color=GREY, font=24),
    ], active=False)
    friend_container = node("friendContainer", [rect((230, 130), (420, 64))], [
        button("addFriend", "ProfileMenu_RquestFriendship", (0, 0), (300, 58),
               "profile_add_friend", color=GREEN, font=26),
        button("revokeFriend", "ProfileMenu_Revoke", (0, 0), (300, 58), "profile_revoke",
               color=ORANGE, font=26),
        button("unfriend", "ProfileMenu_UnFriend", (0, 0), (300, 58), "profile_unfriend",
               color=RED, font=26),
        unfriend_confirmation,
    ], active=False)
    signed = node("profileSignedElements", [rect((230, 130), (420, 64))], [
        button("signOutButton", "ProfileMenu_Signed_SignOut", (-105, 0), (204, 58),
               "profile_signout", color=RED, font=20),
        button("changePasswordButton", "ProfileMenu_Signed_ChangePassword", (105, 0),
               (204, 58), "profile_change_password", color=BLUE, font=18),
    ], active=False)
    anonymous = node("profileAnonymousElements", [rect((230, 130), (420, 64))], [
        button("registerButton", "ProfileMenu_Anonymous_Register", (-105, 0), (204, 58),
               "profile_register", color=GREEN, font=20),
        button("deleteButton", "ProfileMenu_Anonymous_Delete", (105, 0), (204, 58),
               "profile_delete", color=RED, font=20),
    ], active=False)
    details = node("profileContainer", [rect((0, -64), (960, 680))], [
        node("profileAvatar", [rect((-360, 150), (120, 120)), image(PALE)]),
        button("summonAvatarButton", "ProfileMenu_Summon_Avatar", (-360, 62), (190, 40),
               "profile_change_avatar", color=BLUE, font=20),
        label("profileUsernameShadow", (-88, 190), (400, 48), font=36, color="#000000",
              bold=True, align="left"),
        label("profileUsername", (-90, 192), (400, 48), font=36, bold=True, align="left"),
        label("profileEmail", (-90, 148), (400, 30), font=22, color=PALE, align="left"),
        label("profileID", (-90, 116), (400, 28), font=18, color=GREY, align="left"),
        label("profileScoreLabel", (-140, 78), (300, 34), key="profile_best_distance", font=24,
              color=PALE, align="left"),
        label("profileScore", (50, 78), (140, 34), font=26, color=GOLD, bold=True,
              align="left"),
        node("profileDevice", [rect((140, 192), (40, 40)), image(GREY)]),
        node("profileCountry", [rect((190, 192), (40, 28)), image(GREY)], active=False),
        label("lastOnline", (295, 80), (350, 30), font=20, color=PALE, align="right"),
        label("anonymousProfile", (230, 190), (420, 30), key="profile_anonymous_profile",
              font=22, color=ORANGE),
        label("cantAdd", (230, 130), (420, 50), key="profile_cant_add", font=22, color=PALE,
              wrap=True),
        friend_container, signed, anonymous,
        stats_panel(),
    ], active=False)
    p = panel("profilePanel", PANEL_SIZE, pos=PANEL_POS, color="#17222e", children=[
        label("profileTitle", (0, 266), (700, 48), key="profile_title", font=36, color=GOLD,
              bold=True),
        search,
        details,
        loading("profileLoading"),
        label("nullUser", (0, 0), (700, 60), key="profile_null_user", font=30, color=PALE),
        close_button("profileExitButton", "ProfileMenu_ExitButton"),
    ])
    p["children"][4]["active"] = False
    # Above the leaderboard and the friends menu, which open the profile over themselves.
    return menu_root("Profile Menu", [node("profileBackground", [stretch(), image(DIM)]), p],
                     sorting=22)


# ---- Mini panel ----

def popup(name, size, children, color=PANEL):
    return node(name, [rect((0, 0), size), image(color)], children, active=False)


AVATAR_CELL = 96  # the chooser's rows; the chooser places them on a grid


def profile_avatar_row():
    """One avatar of the chooser: its picture, the worn marker, and the button that wears it."""
    return node("Profile Avatar Row", [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [0, 0], "sizeDelta": [AVATAR_CELL, AVATAR_CELL]},
        image(PANEL_LIGHT),
        {"type": "ProfileAvatarContent"},
    ], [
        node("avatar", [rect((0, 0), (AVATAR_CELL - 16, AVATAR_CELL - 16)), image(PALE)]),
        node("selected", [rect((0, 0), (AVATAR_CELL, AVATAR_CELL)),
                          {"type": "HudShape", "shape": "ring", "color": GOLD,
                           "thickness": 0.08}], active=False),
        node("equip", [stretch(), image("#00000000"), {"type": "UiButton"}]),
    ])


def mini_panel():
    buy = popup("itemBuyPopupPanel", (620, 360), [
        label("buyingBubbleText", (0, 100), (560, 110), font=28, wrap=True),
        label("confirmationPriceText", (0, 10), (400, 50), font=36, color=GOLD, bold=True),
        button("buyGoldButton", "MiniPanel_Buy_Gold", (-120, -110), (220, 70),
               "minipanel_buy_gold", color=ORANGE, font=28),
        button("buyGemsButton", "MiniPanel_Buy_Gems", (-120, -110), (220, 70),
               "minipanel_buy_gems", color=BLUE, font=28),
        button("buyCloseButton", "MiniPanel_Buy_Close", (120, -110), (220, 70),
               "minipanel_cancel", color=GREY, font=28, cancel=True),
    ])
    hat_error = popup("hatErrorPanel", (620, 300), [
        label("hatErrorText", (0, 40), (560, 140), key="minipanel_hat_error", font=28,
              wrap=True),
        button("hatErrorClose", "MiniPanel_Close_HatError", (0, -100), (220, 64),
               "minipanel_ok", color=GREEN, font=28, cancel=True),
    ])
    avatar_scroll = scroll("avatarScroll", "avatarContentContainer", (0, -20), (680, 330))
    avatar_scroll["components"].append({"type": "CanvasGroup", "alpha": 1})
    avatars = popup("avatarPopupPanel", (760, 560), [
        label("avatarTitle", (0, 236), (600, 50), key="minipanel_avatar_title", font=34,
              color=GOLD, bold=True),
        node("unlockedAvatarsSlider", [rect((0, 180), (500, 24)), image(PANEL_LIGHT)],
             [node("Fill", [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 1],
                             "pivot": [0, 0.5], "anchoredPosition": [0, 0],
                             "sizeDelta": [0, 0]}, image(GREEN)])]),
        label("unlockedAvatarsText", (-54, 150), (80, 30), text="0", font=24, align="right"),
        label("avatarsOf", (0, 150), (20, 30), text="/", font=24),
        label("totalAvatarsText", (54, 150), (80, 30), text="0", font=24, align="left"),
        avatar_scroll,
        loading("avatarLoading"),
        close_button("avatarCloseButton", "MiniPanel_Close_Avatar", (-14, -14)),
    ], color="#17222e")  # opaque: the profile under it is busy
    register = popup("registerPanel", (700, 520), [
        label("registerTitle", (0, 214), (600, 50), key="minipanel_register_title", font=34,
              color=GOLD, bold=True),
        field("registerEmailField", (0, 130), (560, 60), "minipanel_email"),
        error_text("registerEmailError", (0, 84)),
        field("registerUsernameField", (0, 30), (560, 60), "minipanel_username", limit=20),
        error_text("registerUsernameError", (0, -16)),
        field("registerPasswordField", (0, -70), (560, 60), "minipanel_password",
              password=True),
        error_text("registerPasswordError", (0, -116)),
        button("registerButton", "MiniPanel_Register_RegisterButton", (-130, -194), (240, 66),
               "minipanel_register", color=GREEN, font=28),
        button("registerExitButton", "MiniPanel_Register_ExitButton", (130, -194), (240, 66),
               "minipanel_cancel", color=GREY, font=28, cancel=True),
    ])
    username = popup("usernamePanel", (700, 400), [
        label("usernameTitle", (0, 150), (600, 50), key="minipanel_username_title", font=34,
              color=GOLD, bold=True),
        field("usernameField", (0, 60), (560, 60), "minipanel_username", limit=20),
        error_text("usernameError", (0, 12)),
        button("changeUsernameButton", "MiniPanel_Register_UsernameButton", (-130, -120),
               (240, 66), "minipanel_change_username", color=GREEN, font=26),
        button("usernameExitButton", "MiniPanel_ChangeUsername_ExitButton", (130, -120),
               (240, 66), "minipanel_cancel", color=GREY, font=28, cancel=True),
    ])
    password = popup("passwordChangePanel", (700, 400), [
        label("passwordTitle", (0, 150), (600, 50), key="minipanel_password_title", font=34,
              color=GOLD, bold=True),
        field("passwordChangeField", (0, 60), (560, 60), "minipanel_new_password",
              password=True),
        error_text("passwordChangeError", (0, 12)),
        button("passwordChangeButton", "MiniPanel_PasswordChange_Confirm", (-130, -120),
               (240, 66), "minipanel_change_password", color=GREEN, font=26),
        button("passwordCloseButton", "MiniPanel_Close_PasswordChange", (130, -120),
               (240, 66), "minipanel_cancel", color=GREY, font=28, cancel=True),
    ])
    delete = popup("popupDeleteAccountMenu", (660, 340), [
        label("deleteQuestion", (0, 70), (600, 140), key="minipanel_delete_question", font=28,
              wrap=True),
        button("deleteYesButton", "MiniPanel_Delete1", (-130, -100), (220, 66),
               "minipanel_delete_yes", color=RED, font=28),
        button("deleteNoButton", "MiniPanel_Delete0", (130, -100), (220, 66),
               "minipanel_delete_no", color=GREY, font=28, cancel=True),
    ])
    p = panel("miniPanelPanel", (1280, 720),
              [buy, hat_error, avatars, register, username, password, delete], color=DIM)
    p["components"][0] = stretch()
    p["components"].append({"type": "MiniPanelView"})
    return menu_root("Mini Panel", [p], sorting=40)


def main(argv):
    check = "--check" in argv
    templates = [leaderboard_menu(), leaderboard_row(), friends_menu(), friends_row(),
                 profile_menu(), profile_avatar_row(), mini_panel()]
    stale = [t["name"] for t in templates if not write(BUNDLE, t, check)]
    if check and stale:
        print("out of date (run tools/ui/make_social.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
