#!/usr/bin/env python3
"""Writes the characters' ground shadow: a soft dark ellipse (content/scene/sprites/Shadow.svg)
and its template (content/scene/templates/Shadow.json). Same output on every run.

    tools/art/make_shadow.py          write both files
    tools/art/make_shadow.py --check  fail when a file differs from what would be written
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W, H = 120, 30  # art units: 100 make one world unit

SVG = f"""<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
  <defs>
    <radialGradient id="shade" gradientUnits="userSpaceOnUse" cx="{W / 2:g}" cy="{H / 2:g}" r="{W / 2:g}"
                    gradientTransform="translate(0 {H / 2:g}) scale(1 {H / W:g}) translate(0 {-H / 2:g})">
      <stop offset="0" stop-color="#0b0a12" stop-opacity="0.55"/>
      <stop offset="0.55" stop-color="#0b0a12" stop-opacity="0.35"/>
      <stop offset="1" stop-color="#0b0a12" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <ellipse cx="{W / 2:g}" cy="{H / 2:g}" rx="{W / 2 - 1:g}" ry="{H / 2 - 1:g}" fill="url(#shade)"/>
</svg>
"""

TEMPLATE = {
    "name": "Shadow",
    "components": [
        {"type": "SpriteRenderer", "sprite": "Shadow", "size": [W / 100, H / 100]}
    ],
}


def outputs():
    return {
        os.path.join(ROOT, "content/scene/sprites/Shadow.svg"): SVG,
        os.path.join(ROOT, "content/scene/templates/Shadow.json"):
            json.dumps(TEMPLATE, indent=1) + "\n",
    }


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for path, text in outputs().items():
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                print(f"{os.path.relpath(path, ROOT)} is not what {sys.argv[0]} writes")
                bad += 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
