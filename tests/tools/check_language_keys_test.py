#!/usr/bin/env python3
"""The language key check finds each fault in a small tree of its own."""

import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "check-language-keys.py")

CODE = """
#include "ui/TranslateManager.h"
// GetString("commented_out") is no use of a key
void f() {
    label = TranslateManager::GetString("used_by_code");
    line = Translate(one ? "one_thing" : "many_things");
    zone = GetString("zone_" + name);
    const char* unit = "held_key";
    showTextError("username", "field_error");
}
"""
TEMPLATE = """{"name": "Menu", "components": [{"type": "Canvas"}],
 "children": [{"name": "Title", "components": [{"type": "UiText"},
   {"type": "TranslateText", "textTag": "menu_title"}]},
  {"name": "Filled By Code", "components": [{"type": "UiText"},
   {"type": "TranslateText", "textTag": ""}]}]}"""
KEYS = ["used_by_code", "one_thing", "many_things", "held_key", "field_error", "menu_title",
        "English", "Spanish"]


def language(name, keys, extra=""):
    entries = "".join(f'  <string name="{k}">{k} text</string>\n' for k in keys)
    return f'<?xml version="1.0"?>\n<languages>\n <{name}>\n{entries}{extra} </{name}>\n</languages>\n'


def tree(root, english=None, spanish=None):
    for folder in ("ui", os.path.join("content", "menu", "templates"),
                   os.path.join("content", "Languages")):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    with open(os.path.join(root, "ui", "Code.cpp"), "w") as f:
        f.write(CODE)
    with open(os.path.join(root, "content", "menu", "templates", "Menu.json"), "w") as f:
        f.write(TEMPLATE)
    with open(os.path.join(root, "content", "Languages", "English.xml"), "w") as f:
        f.write(english if english is not None else language("English", KEYS))
    with open(os.path.join(root, "content", "Languages", "Spanish.xml"), "w") as f:
        f.write(spanish if spanish is not None else language("Spanish", KEYS))


def run(root):
    p = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
    return p.returncode, p.stdout


CASES = [
    ("a good tree passes", {}, 0, ["languages agree"]),
    ("a key missing from one file",
     {"spanish": language("Spanish", [k for k in KEYS if k != "menu_title"])}, 1,
     ['Spanish.xml: key "menu_title" is missing (used by content/menu/templates/Menu.json',
      'Spanish.xml: key "menu_title" is missing (another language file has it)']),
    ("a key used by nothing",
     {"english": language("English", KEYS + ["stale"]),
      "spanish": language("Spanish", KEYS + ["stale"])}, 1, ['key "stale" is used by nothing']),
    ("a key twice", {"english": language("English", KEYS + ["held_key"])}, 1,
     ['English.xml: key "held_key" occurs twice']),
    ("the wrong language element", {"english": language("Spanish", KEYS)}, 1,
     ["English.xml: the root must hold exactly one element <English>"]),
    ("not XML", {"english": "<languages><English>"}, 1, ["English.xml: not XML"]),
    ("an entry without a name",
     {"english": language("English", KEYS, "  <string>nameless</string>\n")}, 1,
     ["English.xml: an entry <string> without a name attribute"]),
    ("text between entries", {"english": language("English", KEYS, "  stray words\n")}, 1,
     ["English.xml: text between entries"]),
    ("a key of the code missing from both files",
     {"english": language("English", [k for k in KEYS if k != "field_error"]),
      "spanish": language("Spanish", [k for k in KEYS if k != "field_error"])}, 1,
     ['English.xml: key "field_error" is missing (used by ui/Code.cpp: showTextError(...))']),
]


def main():
    failures = 0
    for name, files, code, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            tree(root, **files)
            got_code, out = run(root)
            bad = got_code != code or any(e not in out for e in expected)
            if name == "a good tree passes" and ("commented_out" in out or "zone_" in out):
                bad = True
            if bad:
                failures += 1
                print(f"FAIL {name}: exit {got_code} (wanted {code})\n{out}")
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
