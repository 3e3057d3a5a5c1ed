#!/usr/bin/env python3
"""Checks that every source file includes only what its folder's layer may see.

Reads the `#include "..."` lines of every C++ file under the repository and fails (exit 1),
listing each offending include, when a folder includes one of a higher layer, or one of its own
layer that is not its peer. docs/architecture.md explains the layers; keep the two together.
tests/ and bench/ may include anything.
"""

import os
import re
import sys

# Lowest first. A folder may include its own files, any folder of a lower layer and the
# other folders of its own group; the folders of the gameplay group lean on each other.
LAYERS = [
    ["platform"],
    ["services", "economy", "audio", "haptics", "tools"],
    ["boot"],
    ["core", "player", "level", "enemies", "powerups"],
    ["ui"],
    ["app"],
    ["apps"],
]

# Programs of their own: they see only themselves and, for the backend, nothing of the game.
SEPARATE = {"backend": {"backend"}}

# Single platform files a separate program shares: header-only, standard library only.
SHARED = {
    # One list of the secrets both logs mask.
    ("backend", "platform/base/Redact.h"),
}

# Folders whose files may include anything.
UNCHECKED = {"tests", "bench"}

# Includes that break the order today, by including folder and included file (not by
# including file, so a file split in two keeps its exception). Each one is a debt: do not add
# to the list; remove an entry once its include is gone.
KNOWN = {
    # The game's bundle access and the save record lean on each other.
    ("services", "boot/AssetBundle_Manager.h"),
    # The save step's position among the after-frame steps.
    ("services", "core/AfterFrameOrder.h"),
    # The daily reward pays in coins.
    ("economy", "level/Coin.h"),
    # The intro triggers the runner's and the friend's look-back.
    ("boot", "core/GameManager.h"),
    ("boot", "player/PlayerController.h"),
    ("boot", "player/TobrinFollower_Friend.h"),
    # A recording holds the runner's input frames.
    ("boot", "player/InputFrame.h"),
    # The run and the runner drive the heads-up display and its texts.
    ("core", "ui/HUD_Manager.h"),
    ("core", "ui/TranslateManager.h"),
    ("player", "ui/HUD_Manager.h"),
    ("powerups", "ui/HUD_Manager.h"),
}

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank_of():
    ranks = {}
    for i, group in enumerate(LAYERS):
        for folder in group:
            ranks[folder] = i
    return ranks


def allowed(src, dst, ranks):
    if src == dst:
        return True
    if src in SEPARATE:
        return dst in SEPARATE[src]
    if dst in SEPARATE:
        return False
    return ranks[dst] <= ranks[src]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1:
        root = sys.argv[1]
    ranks = rank_of()
    known_folders = set(ranks) | set(SEPARATE) | UNCHECKED
    problems = []
    used_known = set()
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith(".") or top.startswith("build"):
            continue
        if top in UNCHECKED:
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                file = os.path.join(folder, name)
                rel = os.path.relpath(file, root)
                if top not in known_folders:
                    problems.append(f"{rel}: folder {top}/ has no layer (tools/check-layers.py)")
                    break
                with open(file, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue  # a file beside this one, or a library's own header
                        target = m.group(1)
                        dst = target.split("/")[0]
                        if dst not in known_folders or dst in UNCHECKED:
                            continue  # not one of ours (a library's header)
                        if allowed(top, dst, ranks) or (top, target) in SHARED:
                            continue
                        if (top, target) in KNOWN:
                            used_known.add((top, target))
                            continue
                        problems.append(f'{rel}:{number}: includes "{target}": {top}/ may not '
                                        f"include {dst}/")
    for folder, target in sorted(KNOWN - used_known):
        print(f'note: {folder}/ no longer includes "{target}": drop it from KNOWN', file=sys.stderr)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer order (docs/architecture.md)")
        return 1
    print("layers: every include keeps the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
