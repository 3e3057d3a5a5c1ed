"""Building blocks of the menu templates (objects with interface components), shared by the
scripts that write the menus of each bundle (tools/ui/make_*.py).

Units are the canvas's reference pixels (1280x720). Keep a full-screen menu's controls inside
the middle 960x720 (the 4:3 safe area): anchor what must sit at a screen edge to that edge.
Texts shown to the player carry a translation key (`key=`); a text without one is a number or
a name filled by code.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The menus' palette.
PANEL = "#17222ef0"
PANEL_LIGHT = "#243447"
DIM = "#000000a8"
GREEN = "#2e9e4f"
ORANGE = "#e07a1f"
GREY = "#56677a"
BLUE = "#2f6fb5"
RED = "#b53a2f"
WHITE = "#ffffff"
PALE = "#c8d4e0"
GOLD = "#ffd23f"
GEM = "#38d6ff"


def node(name, components=None, children=None, active=None):
    n = {"name": name, "components": components or []}
    if children:
        n["children"] = children
    if active is not None:
        n["active"] = active
    return n


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=None, anchor_max=None):
    """A box of `size` whose pivot sits `pos` away from its anchor point in the parent."""
    return {
        "type": "UiRect",
        "anchorMin": list(anchor),
        "anchorMax": list(anchor_max or anchor),
        "pivot": list(pivot or anchor),
        "anchoredPosition": list(pos),
        "sizeDelta": list(size),
    }


def stretch():
    return {"type": "UiRect", "stretch": True}


def image(color, shape=None, sprite=None):
    c = {"type": "UiImage", "color": color}
    if shape:
        c["shape"] = shape
    if sprite:
        c["sprite"] = sprite
    return c


def text_components(text="", key=None, size=32, color=WHITE, bold=False, align="center",
                    wrap=False):
    comps = [{"type": "UiText", "text": text if key is None else key, "fontSize": size,
              "alignment": align, "color": color, "bold": bold, "wrap": wrap}]
    if key is not None:
        comps.append({"type": "TranslateText", "textTag": key})
    return comps


def label(name, pos, size, text="", key=None, font=32, color=WHITE, bold=False,
          align="center", wrap=False, anchor=(0.5, 0.5), pivot=None):
    return node(name, [rect(pos, size, anchor, pivot)] +
                text_components(text, key, font, color, bold, align, wrap))


def button(name, message, pos, size, key=None, text="", color=GREEN, font=34,
           cancel=False, anchor=(0.5, 0.5), pivot=None, children=None, interactable=True):
    b = {"type": "UiButton", "message": message}
    if cancel:
        b["cancel"] = True
    if not interactable:
        b["interactable"] = False
    kids = []
    if key is not None or text:
        kids.append(node("Label", [stretch()] +
                         text_components(text, key, font, WHITE, True, "center")))
    kids += children or []
    return node(name, [rect(pos, size, anchor, pivot), image(color), b], kids)


def toggle(name, message, pos, size=(96, 52), on=False, anchor=(0.5, 0.5)):
    """An on/off switch: its "Checkmark" child shows while it is on."""
    return node(name, [rect(pos, size, anchor), image(GREY),
                       {"type": "UiToggle", "message": message, "isOn": on}],
                [node("Checkmark", [rect((0, 0), (size[0] - 12, size[1] - 12)), image(GREEN)])])


def menu_root(name, children, sorting=10):
    """A menu: a full-screen canvas with the menu's handler component."""
    return node(name, [
        {"type": "Canvas", "sortingOrder": sorting, "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 1},
        stretch(),
        {"type": "CanvasGroup", "alpha": 1},
        {"type": "HUDButtons"},
    ], children)


def container(panel, children_before=None, name="container"):
    """The menu's container: the parent of its panel (what opening activates)."""
    return node(name, [stretch()], (children_before or []) + [panel])


def panel(name, size, children, color=PANEL, pos=(0, 0), anchor=(0.5, 0.5)):
    """A menu's panel (the object the menu manager animates: named as the menus' table says)."""
    return node(name, [rect(pos, size, anchor), image(color), {"type": "CanvasGroup"}],
                children)


def write(bundle, template, check=False):
    """Writes content/<bundle>/templates/<name>.json; with `check`, returns whether it is
    unchanged instead."""
    path = os.path.join(ROOT, "content", bundle, "templates", template["name"] + ".json")
    text = json.dumps(template, indent=1, ensure_ascii=False) + "\n"
    if check:
        return os.path.exists(path) and open(path, encoding="utf-8").read() == text
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True
