#!/usr/bin/env python3
"""Checks the language files against the keys the game uses.

Fails, listing what is wrong, when:
  - a file in content/Languages is not a language document: an XML root, under it one element
    named as the file (English.xml -> <English>), under that only elements with a "name"
    attribute (one per text), or it is larger than the game reads;
  - a key occurs twice in one file;
  - a key is in one file and not in another;
  - a key the game uses is missing from a file;
  - a key of the files is used by nothing.

The keys used are collected from:
  - string literals passed to the calls in KEY_CALLS in the game's C++ code;
  - string literals assigned to the names in KEY_HOLDERS (variables and constants that hold a
    key which is then translated);
  - the "textTag" of every TranslateText component in every template of content/;
  - the key families in FAMILIES: a prefix (and suffix) around names read from a catalogue or
    an enumeration.
A key that appears as any string literal in the game's code also counts as used (keys handed
through variables), but only the sources above make a key required.

  tools/check-language-keys.py           check
  tools/check-language-keys.py --list    print every required key with where it comes from
  tools/check-language-keys.py --root DIR   check another tree
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Another tree (the script's own test fixtures) may lack catalogues and headers; the game's may not.
FIXTURE = "--root" in sys.argv[1:]
if FIXTURE:
    ROOT = os.path.abspath(sys.argv[sys.argv.index("--root") + 1])
LANGUAGES = os.path.join(ROOT, "content", "Languages")
MAX_FILE_BYTES = 1 << 20  # as TranslateManager::kMaxFileBytes

# The game's C++ folders (tests, benchmarks, the platform layer and the backend show no text).
CODE_DIRS = ["core", "player", "level", "enemies", "powerups", "economy", "services", "boot",
             "ui", "audio", "haptics", "tools", "app"]

# Calls whose literal arguments are keys: name -> argument positions (None: every argument).
KEY_CALLS = {
    "GetString": None,             # TranslateManager::GetString(key)
    "translate": None,             # the lower layers' hook to it
    "Translate": None,             # StoreManager::Translate(key)
    "TextError": None,             # HUD_Manager / IntroManager error line (key, code)
    "showTextError": [1],          # FirebaseManager::showTextError(field, key)
    "showError": [0, 1],           # FirebaseManager blocking error (main, description, ...)
    "displayError": [0, 1],        # the blocking error panel's hook
    "DisplayError": [0, 1],
    "showState": [0],              # IntroManager's state line
    "showResult": [0],             # the vest connection's result text
    "texts": [0, 1],               # DailyRewardManager's reward and status lines
    "setLabel": [2],               # PersistentManager's button labels (root, button, key)
    "Call_Zone": None,
    "SetZoneBanner": None,
}

# Names whose assigned literals are keys.
KEY_HOLDERS = {
    "unit": "economy/StoreManager.Purchase.cpp: the coins or gems word",
    "key": "economy/StoreManager.Purchase.cpp: the unlock panel's coins or gems word",
    "kLoadErrorKey": "services/DataManager.h: the game record could not be loaded",
    "kWeeklySeedMissing": "level/BlockManager.h: no weekly seed published",
}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_json(*parts):
    """A catalogue; an empty one when the tree has none."""
    path = os.path.join(ROOT, *parts)
    return json.loads(read(path)) if os.path.exists(path) else {}


def catalogue():
    return read_json("content", "scene", "texts", "StoreCatalogue.json")


def skin_names():
    return [s["name"] for s in catalogue().get("skinCost", [])]


def hat_names():
    return [h["name"] for h in catalogue().get("hatCost", [])]


def achievement_keys():
    # The digits of a name become one "#" in its key ("Hat Lv3" -> "Hat Lv#").
    data = read_json("content", "scene", "templates", "AchievementsManager.json")
    keys = []
    for c in data.get("components", []):
        for a in c.get("achievementsList", []):
            key, seen_digit = "", False
            for ch in a["achievementName"]:
                if ch.isdigit():
                    if not seen_digit:
                        key += "#"
                        seen_digit = True
                else:
                    key += ch
            if key not in keys:
                keys.append(key)
    return keys


def enum_names(header, enum):
    path = os.path.join(ROOT, header)
    m = re.search(r"enum class " + enum + r"\b[^{]*\{([^}]*)\}",
                  read(path) if os.path.exists(path) else "")
    if not m:
        if FIXTURE:
            return []
        raise SystemExit(f"check-language-keys: no enum {enum} in {header}")
    return [re.split(r"[\s=]", e.strip())[0] for e in m.group(1).split(",") if e.strip()]


def language_names():
    return sorted(f[:-4] for f in os.listdir(LANGUAGES) if f.endswith(".xml"))


# Key families: (prefix, suffix, where the names come from, names, required only when the code
# builds the family (its prefix appears as a literal in the code), None: always).
FAMILIES = [
    ("skin_name_", "", "content/scene/texts/StoreCatalogue.json skinCost", skin_names, None),
    ("hat_", "", "content/scene/texts/StoreCatalogue.json hatCost", hat_names, None),
    ("", "", "content/scene/templates/AchievementsManager.json achievementsList (titles)",
     achievement_keys, None),
    ("", "_Description", "content/scene/templates/AchievementsManager.json achievementsList",
     achievement_keys, None),
    ("zone_", "", "level/Config.h Config::Zone", lambda: enum_names("level/Config.h", "Zone"),
     None),
    ("username_error_", "", "services/FirebaseManager.h UsernameCharacterError (not Good)",
     lambda: [n for n in enum_names("services/FirebaseManager.h", "UsernameCharacterError")
              if n != "Good"], None),
    ("options_", "", "player/PlayerController.h PlayerController::ControlsType",
     lambda: enum_names("player/PlayerController.h", "ControlsType"), "options_"),
    ("", "", "content/Languages file names (the options screen names the language)",
     language_names, None),
]

STRING = r'"(?:[^"\\\n]|\\.)*"'


def strip_comments(code):
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            # Character literals go: a '"' must not open a string.
            out.append(code[i:j + 1] if c == '"' else "' '")
            i = j + 1
        elif code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unquote(s):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)),
                  s[1:-1])


def literals(text):
    return [unquote(s) for s in re.findall(STRING, text) if len(s) > 2]


def whole_literals(arg):
    """The literals of an argument that are keys by themselves: not a prefix or a suffix
    joined to something else with "+" (those are families)."""
    keys = []
    for m in re.finditer(STRING, arg):
        before = arg[:m.start()].rstrip()
        after = arg[m.end():].lstrip().lstrip(")").lstrip()
        if before.endswith("+") or after.startswith("+") or len(m.group(0)) <= 2:
            continue
        keys.append(unquote(m.group(0)))
    return keys


def call_arguments(code, start):
    """The arguments (texts) of the call whose "(" is at `start`."""
    args, depth, i, begin = [], 0, start, start + 1
    while i < len(code):
        c = code[i]
        if c == '"':
            m = re.compile(STRING).match(code, i)
            i = m.end() if m else i + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(code[begin:i])
                return args
        elif c == "," and depth == 1:
            args.append(code[begin:i])
            begin = i + 1
        i += 1
    return args


def code_files():
    for d in CODE_DIRS:
        for base, _, files in os.walk(os.path.join(ROOT, d)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    yield os.path.join(base, f)


def collect_code(required, any_literal):
    call = re.compile(r"\b(" + "|".join(KEY_CALLS) + r")\s*\(")
    holder = re.compile(r"(?:const char\s*\*|std::string)\s+(" + "|".join(KEY_HOLDERS) +
                        r")\s*=(?!=)([^;]*);")
    for path in code_files():
        code = strip_comments(read(path))
        rel = os.path.relpath(path, ROOT)
        any_literal.update(literals(code))
        for m in call.finditer(code):
            positions = KEY_CALLS[m.group(1)]
            for i, arg in enumerate(call_arguments(code, m.end() - 1)):
                if positions is None or i in positions:
                    for key in whole_literals(arg):
                        required.setdefault(key, f"{rel}: {m.group(1)}(...)")
        for m in holder.finditer(code):
            for key in whole_literals(m.group(2)):
                required.setdefault(key, f"{rel}: {m.group(1)} = ...")


def collect_templates(required):
    def walk(node, rel):
        if isinstance(node, dict):
            # A TranslateText without a key writes nothing (its text is filled by code).
            if node.get("type") == "TranslateText" and node.get("textTag"):
                required.setdefault(node["textTag"], f"{rel}: TranslateText")
            for v in node.values():
                walk(v, rel)
        elif isinstance(node, list):
            for v in node:
                walk(v, rel)

    content = os.path.join(ROOT, "content")
    for base, _, files in os.walk(content):
        if os.path.basename(base) != "templates":
            continue
        for f in sorted(files):
            if f.endswith(".json"):
                path = os.path.join(base, f)
                walk(json.loads(read(path)), os.path.relpath(path, ROOT))


def collect_families(required, any_literal):
    for prefix, suffix, source, names, when in FAMILIES:
        if when is not None and when not in any_literal:
            continue
        for name in names():
            required.setdefault(prefix + name + suffix, source)


def read_language(path, problems):
    """The file's keys in order, or None when it is not a language document."""
    name = os.path.basename(path)[:-4]
    if os.path.getsize(path) > MAX_FILE_BYTES:
        problems.append(f"{path}: larger than {MAX_FILE_BYTES} bytes")
        return None
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        problems.append(f"{path}: not XML: {e}")
        return None
    sections = [c for c in root if c.tag == name]
    if len(sections) != 1 or len(root) != 1:
        problems.append(f"{path}: the root must hold exactly one element <{name}>")
        return None
    section = sections[0]
    keys, ok = [], True
    if section.text and section.text.strip():
        problems.append(f"{path}: text directly under <{name}>")
        ok = False
    for entry in section:
        if entry.tail and entry.tail.strip():
            problems.append(f"{path}: text between entries after a <{entry.tag}>")
            ok = False
        if "name" not in entry.attrib:
            problems.append(f"{path}: an entry <{entry.tag}> without a name attribute")
            ok = False
            continue
        if len(entry):
            problems.append(f"{path}: entry \"{entry.attrib['name']}\" holds elements")
            ok = False
        keys.append(entry.attrib["name"])
    return keys if ok else None


def main():
    required, any_literal = {}, set()
    collect_code(required, any_literal)
    collect_templates(required)
    collect_families(required, any_literal)
    if "--list" in sys.argv[1:]:
        for key in sorted(required):
            print(f"{key}\t{required[key]}")
        return 0

    problems = []
    files = {}
    for f in sorted(os.listdir(LANGUAGES)):
        if f.endswith(".xml"):
            keys = read_language(os.path.join(LANGUAGES, f), problems)
            if keys is not None:
                files[f] = keys
    if len(files) < 2 and not problems:
        problems.append(f"{LANGUAGES}: fewer than two language files")

    all_keys = set()
    for f, keys in files.items():
        seen = set()
        for k in keys:
            if k in seen:
                problems.append(f"{f}: key \"{k}\" occurs twice")
            seen.add(k)
        all_keys |= seen
    for f, keys in files.items():
        have = set(keys)
        for k in sorted(all_keys - have):
            problems.append(f"{f}: key \"{k}\" is missing (another language file has it)")
        for k in sorted(set(required) - have):
            problems.append(f"{f}: key \"{k}\" is missing (used by {required[k]})")
    for k in sorted(all_keys - set(required) - any_literal):
        problems.append(f"key \"{k}\" is used by nothing")

    for p in problems:
        print(p)
    if problems:
        print(f"check-language-keys: {len(problems)} problem(s)")
        return 1
    print(f"check-language-keys: {len(required)} keys used, {len(files)} languages agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
