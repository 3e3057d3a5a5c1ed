#!/usr/bin/env python3
"""Writes the options, credits and haptic vest menus of the "menu" bundle:
content/menu/templates/{Options Menu, Credits Menu, OWO Menu}.json.

    tools/ui/make_options.py           write the templates
    tools/ui/make_options.py --check   exit 1 when a committed template differs
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menukit import (BLUE, DIM, GREEN, GREY, ORANGE, PALE, PANEL, PANEL_LIGHT, RED, WHITE,  # noqa: E402
                     button, container, image, label, menu_root, node, panel, rect, stretch,
                     toggle, write)

SORTING = 20  # main-menu full screens

LEFT_LABEL_X = -305
LEFT_CONTROL_X = -110
RIGHT_LABEL_X = 100
RIGHT_CONTROL_X = 335


def row_label(name, key, x, y):
    return label(name, (x, y), (240, 56), key=key, font=24, align="left")


def exit_button(message, key):
    return button("exitButton", message, (395, 295), (110, 60), key=key, color=RED, font=26,
                  cancel=True)


def key_button(name, message, text_name, ask_name, y):
    """A key binding: the key's name, or the request for a key while one is awaited."""
    return button(name, message, (LEFT_CONTROL_X + 30, y), (150, 56), color=BLUE, children=[
        label(text_name, (0, 0), (150, 56), text="-", font=28, bold=True),
        node(ask_name, [stretch()] + label("x", (0, 0), (0, 0), key="options_presskey",
                                             font=18)["components"][1:], active=False),
    ])


# The full screens sit below the top bar (its 80 units and a margin): their rows are laid out
# for a 680-unit panel and drawn in 600, nearer together.
PANEL_SIZE = (920, 600)
PANEL_POS = (0, -40)
SQUEEZE = 0.87


def squeezed(kids):
    """The panel's children with their heights from the centre brought in by SQUEEZE."""
    for k in kids:
        r = k["components"][0]
        if r.get("type") == "UiRect" and "anchoredPosition" in r:
            x, y = r["anchoredPosition"]
            r["anchoredPosition"] = [x, round(y * SQUEEZE)]
    return kids


def quality_slot(i, key, x, y):
    """One quality level: its button and, beside it, the mark of the level in use."""
    return node("Quality%d" % i, [rect((x, y), (80, 84))], [
        button("Button", "OptionsMenu_QualitySetButton%d" % i, (0, 10), (80, 56), key=key,
               color=GREY, font=20),
        node("Image", [rect((0, -30), (60, 8)), image(GREEN)], active=False),
    ])


def options_menu():
    left = [
        ("sfxRow", "options_sound", toggle("sfxToggle", "OptionsMenu_SFXToggle", (LEFT_CONTROL_X, 0), on=True)),
        ("musicRow", "options_music", toggle("musicToggle", "OptionsMenu_MusicToggle", (LEFT_CONTROL_X, 0), on=True)),
        ("voiceRow", "options_voices", toggle("voiceToggle", "OptionsMenu_VoiceToggle", (LEFT_CONTROL_X, 0), on=True)),
        ("tutorialRow", "options_tutorial", toggle("tutorialToggle", "OptionsMenu_PlayTutorialToggle", (LEFT_CONTROL_X, 0))),
        ("postProcessingRow", "options_postprocessing",
         toggle("postProcessingToggle", "OptionsMenu_PostProcessingToggle", (LEFT_CONTROL_X, 0))),
    ]
    kids = [
        label("title", (0, 295), (600, 64), key="options_title", font=44, bold=True),
        exit_button("OptionsMenu_ExitButton", "options_back"),
    ]
    y = 210
    for name, key, control in left:
        control[("components")][0]["anchoredPosition"] = [LEFT_CONTROL_X, y]
        kids.append(row_label(name + "Label", key, LEFT_LABEL_X, y))
        kids.append(control)
        y -= 70
    kids += [
        row_label("jumpKeyLabel", "options_jumpkey", LEFT_LABEL_X, y),
        key_button("jumpKeyButton", "OptionsMenu_JumpKeyButton", "jumpKeyText", "jumpKeyAsk", y),
        row_label("dashKeyLabel", "options_dashkey", LEFT_LABEL_X, y - 70),
        key_button("dashKeyButton", "OptionsMenu_DashKeyButton", "dashKeyText", "dashKeyAsk",
                   y - 70),
        node("keyBindings", [{"type": "KeyBindingCapture"}]),
    ]
    kids += [
        row_label("languageLabel", "options_language", RIGHT_LABEL_X, 210),
        button("languageButton", "OptionsMenu_LanguageButton", (RIGHT_CONTROL_X, 210), (220, 56),
               color=BLUE, children=[label("languageText", (0, 0), (220, 56), key="English",
                                           font=26, bold=True)]),
        row_label("controlsLabel", "options_controls", RIGHT_LABEL_X, 140),
        button("inputButton", "OptionsMenu_ControlsButton", (RIGHT_CONTROL_X, 140), (220, 56),
               color=BLUE, children=[label("inputText", (0, 0), (220, 56),
                                           key="options_SmallButtons", font=22, bold=True)]),
        # The stored side: 1 puts the dash on the left, 0 on the right.
        row_label("sideLabel", "options_side", RIGHT_LABEL_X, 70),
        button("setDashLeftButton", "OptionsMenu_ControlsSetButton1", (RIGHT_CONTROL_X - 56, 70),
               (108, 56), key="options_dashleft", color=ORANGE, font=20),
        button("setDashRightButton", "OptionsMenu_ControlsSetButton0", (RIGHT_CONTROL_X + 56, 70),
               (108, 56), key="options_dashright", color=ORANGE, font=20),
        row_label("qualityLabel", "options_quality", RIGHT_LABEL_X, 0),
        node("qualityButtons", [rect((RIGHT_CONTROL_X - 10, -10), (270, 84))], [
            quality_slot(0, "options_quality_low", -90, 0),
            quality_slot(1, "options_quality_medium", 0, 0),
            quality_slot(2, "options_quality_high", 90, 0),
        ]),
        button("cutsceneButton", "OptionsMenu_CutsceneButton", (RIGHT_CONTROL_X - 100, -110),
               (220, 60), key="options_cutscene", color=GREEN, font=24),
        button("owoButton", "OptionsMenu_OWO", (RIGHT_CONTROL_X - 100, -185), (220, 60),
               key="options_owo", color=GREEN, font=24),
        label("version", (-300, -305), (280, 30), font=18, color=PALE),
        label("bundle", (0, -305), (280, 30), font=18, color=PALE),
        label("device", (300, -305), (280, 30), font=18, color=PALE),
        # Covers the screen while a new quality level is applied behind the fade.
        node("qualityChangeBlocker", [stretch(), image(DIM)], [
            node("qualitySpinner", [rect((0, 0), (360, 60))] +
                 label("x", (0, 0), (0, 0), key="options_applying", font=30)["components"][1:]),
        ], active=False),
    ]
    return menu_root("Options Menu", [
        container(panel("optionsPanel", PANEL_SIZE, squeezed(kids), pos=PANEL_POS))],
        sorting=SORTING)


CREDITS = [
    ("credits_role_design", ["The Tobrin team"]),
    ("credits_role_programming", ["The Tobrin team"]),
    ("credits_role_art", ["The Tobrin team"]),
    ("credits_role_music", ["The Tobrin team"]),
    ("credits_thanks", ["Every player who ran with Tobrin"]),
]


def credits_menu():
    lines = []
    y = -30
    for key, names in CREDITS:
        lines.append(label(key, (0, y), (760, 44), key=key, font=32, bold=True, color=ORANGE,
                           anchor=(0.5, 1)))
        y -= 50
        for i, name in enumerate(names):
            lines.append(label("%s_%d" % (key, i), (0, y), (760, 40), text=name, font=28,
                               anchor=(0.5, 1)))
            y -= 44
        y -= 60
    content_height = -y + 335
    view = node("creditsViewport", [
        rect((0, -10), (800, 410)), image(PANEL_LIGHT),
        {"type": "UiScrollView", "content": "creditsContent", "vertical": False,
         "horizontal": False},
    ], [node("creditsContent", [rect((0, 0), (800, content_height), anchor=(0.5, 1))], lines)])
    link = button("creditsLink", "OpenLink", (0, -285), (300, 60), key="credits_website",
                  color=BLUE, font=26)
    link["components"].append({"type": "Animator", "controller": "DailyRewardClaim",
                               "unscaledTime": True})
    kids = [
        label("title", (0, 295), (600, 64), key="credits_title", font=44, bold=True),
        exit_button("CreditsMenu_ExitButton", "credits_back"),
        view,
        link,
    ]
    p = panel("creditsPanel", PANEL_SIZE, squeezed(kids), pos=PANEL_POS)
    p["components"].append({"type": "Credits", "contentContainer": "creditsContent",
                            "linkGrow": "creditsLink", "startValue": 0, "endValue": 335,
                            "timeModifier": 20, "manualScrollPushValue": 1})
    return menu_root("Credits Menu", [container(p)], sorting=SORTING)


def owo_menu():
    field = node("owoIpField", [rect((-90, 40), (360, 60)), image(WHITE),
                                {"type": "UiInputField", "characterLimit": 64,
                                 "text": "127.0.0.1"}], [
        node("Text", [rect((0, 0), (340, 56))] +
             label("x", (0, 0), (0, 0), text="", font=28, color="#17222e",
                   align="left")["components"][1:]),
        node("Placeholder", [rect((0, 0), (340, 56))] +
             label("x", (0, 0), (0, 0), key="owo_address", font=26, color=GREY,
                   align="left")["components"][1:]),
    ])
    link = button("owoLink", "Owo_Link", (0, -190), (320, 60), key="owo_link", color=BLUE,
                  font=26)
    link["components"].append({"type": "Animator", "controller": "DailyRewardClaim",
                               "unscaledTime": True})
    main = panel("owoPanel", (760, 520), [
        label("title", (-40, 205), (520, 60), key="owo_title", font=34, bold=True),
        button("exitButton", "Owo_ExitButton", (315, 205), (110, 56), key="owo_back", color=RED,
               font=24, cancel=True),
        label("description", (0, 120), (680, 90), key="owo_description", font=24, color=PALE,
              wrap=True),
        field,
        button("connectButton", "Owo_Conect", (210, 40), (200, 60), key="owo_connect",
               color=GREEN, font=28),
        label("owoConnect", (0, -50), (400, 44), key="owo_connecting", font=26, color=PALE),
        link,
    ])
    mini = panel("owoMiniPanel", (560, 300), [
        label("owoPanelText", (0, 40), (500, 140), key="owo_connect_error_good", font=28,
              wrap=True),
        button("closeButton", "Owo_CloseMiniPanel", (0, -95), (200, 60), key="owo_ok",
               color=GREEN, font=28, cancel=True),
    ], color=PANEL)
    return menu_root("OWO Menu", [
        # Over the options it opens from: their controls dim and out of reach.
        container(main, [node("dim", [stretch(), image(DIM)])], name="owoContainer"),
        container(mini, [node("dim", [stretch(), image(DIM)])], name="owoMiniContainer"),
    ], sorting=SORTING)


def main():
    check = "--check" in sys.argv[1:]
    ok = True
    for template in (options_menu(), credits_menu(), owo_menu()):
        if not write("menu", template, check):
            print("differs: content/menu/templates/%s.json" % template["name"])
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
