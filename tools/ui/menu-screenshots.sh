#!/usr/bin/env bash
# Pictures of every menu in English and Spanish at 16:9 (1280x720) and 4:3 (960x720), written
# to docs/images/menus/<menu>-<language>-<16x9|4x3>.png. Each picture comes from a fresh data
# folder whose first start takes its language from the locale. Runs under xvfb-run when there
# is no display. A menu that does not exist (yet) is reported and skipped.
#   tools/ui/menu-screenshots.sh [--bin DIR] [--out DIR] [--only "Menu Name"]
set -uo pipefail
cd "$(dirname "$0")/../.."
bin=build/bin
out=docs/images/menus
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--out DIR] [--only MENU]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${MENU_SHOTS_UNDER_XVFB:-}" ]; then
  MENU_SHOTS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --bin "$bin" --out "$out" ${only:+--only "$only"}
fi
menus=(
  "Main Menu - Panel" "Main Menu - Fade" "Options Menu" "Credits Menu" "Store Menu"
  "Leaderboard Menu" "Achievements Menu" "Profile Menu" "Mini Panel" "Friends Menu"
  "Daily Reward Menu" "OWO Menu" "Unlock Panel"
  "Game HUD" "Pause Menu" "Revive Menu" "Game Over Menu" "Simple Shop Menu"
)
mkdir -p "$out"
work=$(mktemp -d -t tobrin-menu-shots.XXXXXX)
trap 'rm -rf "$work"' EXIT
written=0 failed=0
for menu in "${menus[@]}"; do
  [ -n "$only" ] && [ "$menu" != "$only" ] && continue
  for language in English Spanish; do
    for size in 1280x720 960x720; do
      shape=$([ "$size" = 1280x720 ] && echo 16x9 || echo 4x3)
      file="$out/$menu-$language-$shape.png"
      data="$work/data-$written-$failed"
      if "$bin/tobrin" --menu "$menu" --language "$language" --size "$size" --seed 2024 \
          --screenshot "$file" --data-dir "$data" >"$work/out.txt" 2>"$work/err.txt"; then
        written=$((written + 1))
        echo "wrote $file"
      else
        failed=$((failed + 1))
        echo "no picture of \"$menu\" ($language, $size): $(tail -1 "$work/err.txt")" >&2
      fi
      rm -rf "$data"
    done
  done
done
echo "menu-screenshots: $written written, $failed missing"
[ "$written" -gt 0 ]
