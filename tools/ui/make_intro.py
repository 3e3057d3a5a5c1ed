#!/usr/bin/env python3
"""Writes the title screen of the "intro" bundle: content/intro/templates/Intro Canvas.json (the
title, the login panel, the recovery / create-account panel and the hidden offline area) and
content/intro/templates/Background.json (the night street behind it, created once the bundle
is open).

    tools/ui/make_intro.py           write the templates
    tools/ui/make_intro.py --check   exit 1 when a committed template differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (BLUE, DIM, GOLD, GREEN, GREY, ORANGE, PALE, PANEL_LIGHT, RED,  # noqa: E402
                     WHITE, button, image, label, node, rect, stretch, text_components, write)

SORTING = 5  # above the background, below the fader and the error panel
NIGHT = "#15233a"
SOLID = "#17222e"  # the panels hide the title behind them
ZOMBIE = "#4f7a45"


def bool_controller(name, bools, triggers=()):
    """An animation controller that only carries parameters: the code shows the states."""
    params = [{"name": b, "type": "bool"} for b in bools]
    params += [{"name": t, "type": "trigger"} for t in triggers]
    return {"name": name, "parameters": params,
            "layers": [{"name": "Base", "weight": 1, "entry": "Idle",
                        "states": [{"name": "Idle", "length": 1, "loop": True}]}]}


def field(name, pos, size, placeholder_key, password=False, limit=0):
    comp = {"type": "UiInputField"}
    if password:
        comp["contentType"] = "password"
    if limit:
        comp["characterLimit"] = limit
    return node(name, [rect(pos, size), image(PANEL_LIGHT), comp], [
        node("Placeholder", [rect((0, 0), (size[0] - 24, size[1]))] +
             text_components("", placeholder_key, 26, GREY, False, "left")),
        node("Text", [rect((0, 0), (size[0] - 24, size[1]))] +
             text_components("", None, 26, WHITE, False, "left")),
    ])


def error_line(name, pos, size=(600, 28)):
    """A line the account operations write a translated error into for three seconds."""
    return node(name, [rect(pos, size)] + text_components("", "", 20, ORANGE, False))


def login_panel():
    return node("Login Panel", [rect((0, -40), (620, 560)), image(SOLID)], [
        label("Login Title", (0, 236), (560, 56), key="login_title", font=38, bold=True,
              color=GOLD),
        field("Email Field", (0, 160), (520, 64), "login_email_hint", limit=120),
        field("Password Field", (0, 84), (520, 64), "login_password_hint", password=True,
              limit=64),
        button("Login Button", "", (0, 4), (520, 70), key="login_button", font=30),
        button("Forgot Password Button", "", (0, -62), (520, 44), key="login_forgot",
               color="#00000000", font=22),
        button("Guest Button", "", (0, -120), (520, 52), key="login_guest", color=BLUE,
               font=24),
        button("Create Account Button", "", (0, -180), (520, 52), key="login_create",
               color=ORANGE, font=24),
        button("Google Button", "", (0, -240), (520, 52), key="login_google", color=GREY,
               font=22),
    ], active=False)


def recover_pending():
    return node("Recover Pending", [stretch()], [
        label("Recover Title", (0, 190), (540, 56), key="recover_title", font=34, bold=True,
              color=GOLD),
        label("Recover Hint", (0, 118), (540, 70), key="recover_hint", font=22, color=PALE,
              wrap=True),
        field("Recovery Email Field", (0, 40), (500, 64), "login_email_hint", limit=120),
        button("Send Reset Button", "", (0, -50), (500, 66), key="recover_send", font=28),
    ], active=False)


def recover_sent():
    return node("Recover Sent", [stretch()], [
        label("Sent Title", (0, 150), (540, 56), key="recover_title", font=34, bold=True,
              color=GOLD),
        label("Sent Text", (0, 40), (540, 120), key="recover_sent", font=26, color=WHITE,
              wrap=True),
        button("Sent Button", "", (0, -80), (300, 64), key="error_return", font=28),
    ], active=False)


def create_account():
    return node("Create Account", [stretch()], [
        label("Create Title", (0, 210), (540, 56), key="create_title", font=34, bold=True,
              color=GOLD),
        field("Create Username Field", (0, 140), (500, 60), "create_username_hint", limit=20),
        error_line("Username Error", (0, 98)),
        field("Create Email Field", (0, 52), (500, 60), "login_email_hint", limit=120),
        error_line("Email Error", (0, 10)),
        field("Create Password Field", (0, -36), (500, 60), "login_password_hint",
              password=True, limit=64),
        error_line("Password Error", (0, -78)),
        button("Create Button", "", (0, -136), (500, 66), key="create_button", font=28),
    ], active=False)


def password_recover():
    """The recovery / create-account panel: one of its three views shows while it is open."""
    return node("Password Recover", [stretch(),
                                     {"type": "Animator",
                                      "controller": bool_controller("PasswordRecover", ["Open"]),
                                      "unscaledTime": True}], [
        node("Dim", [stretch(), image(DIM)]),
        node("Recover Box", [rect((0, 0), (620, 520)), image(SOLID)], [
            recover_pending(), recover_sent(), create_account(),
            button("Close Recover Button", "", (-22, -22), (64, 64), text="X", color=RED,
                   font=30, cancel=True, anchor=(1, 1)),
        ]),
    ], active=False)


def offline_area():
    """Ten quick taps on the top-right corner play without the backend (a developer's way)."""
    area = node("Offline Button", [rect((0, 0), (140, 140), (1, 1), (1, 1)),
                                   image("#00000000"),
                                   {"type": "UiButton", "navigable": False}])
    marker = node("Offline", [rect((-24, -24), (220, 48), (1, 1), (1, 1)), image(RED),
                              {"type": "Animator",
                               "controller": bool_controller("OfflineMarker", [], ["Offline"]),
                               "unscaledTime": True}],
                  [node("Label", [stretch()] +
                        text_components("", "intro_offline", 26, WHITE, True))],
                  active=False)
    return [area, marker]


def corner_text(name, y):
    return label(name, (24, y), (420, 28), font=20, color=PALE, align="left",
                 anchor=(0, 0), pivot=(0, 0))


def intro_canvas():
    return node("Intro Canvas", [
        {"type": "Canvas", "sortingOrder": SORTING, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        {"type": "Animator",
         "controller": bool_controller("Intro",
                                       ["Loading Data", "Connecting", "Login", "Network Error"]),
         "unscaledTime": True},
    ], [
        label("Title", (0, 200), (900, 150), text="TOBRIN", font=120, color=GOLD, bold=True),
        label("State", (0, 70), (900, 50), font=32, color=PALE),
        button("Start Button", "", (0, -120), (600, 92), key="intro_start", color=GREEN,
               font=38),
        corner_text("Version", 76),
        corner_text("Device", 48),
        corner_text("Bundles", 20),
        login_panel(),
        password_recover(),
        *offline_area(),
    ])


def background():
    """The night street: the moon, the houses and the horde waiting at the edge of town."""
    houses = [node("House %d" % i, [rect((-520 + i * 260, -40), (200, 170 + (i % 2) * 70)),
                                    image("#1d2c46")]) for i in range(5)]
    zombies = [node("Zombie %d" % i, [rect((-560 + i * 100, -190 + (i % 3) * 10), (54, 120)),
                                      image(ZOMBIE)]) for i in range(12)]
    return node("Background", [
        {"type": "Canvas", "sortingOrder": 0, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        image(NIGHT),
    ], [
        node("Moon", [rect((430, 230), (130, 130)), image("#f4eed0", "circle")]),
        *houses,
        node("Ground", [rect((0, -290), (1600, 200)), image("#10151e")]),
        *zombies,
    ])


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for template in (intro_canvas(), background()):
        if not write("intro", template, check):
            print("content/intro/templates/%s.json is not what this script writes: run "
                  "tools/ui/make_intro.py" % template["name"])
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
