#!/usr/bin/env bash
# Pictures of every menu in English and Spanish at 16:9 (1280x720) and 4:3 (960x720), written
# to docs/images/menus/<menu>-<language>-<16x9|4x3>.png. Each picture comes from a fresh data
# folder whose first start takes its language from the locale. Runs under xvfb-run when there
# is no display. A menu that does not exist (yet) is reported and skipped.
#   tools/ui/menu-screenshots.sh [--bin DIR] [--out DIR] [--only "Menu Name"] [--jobs N]
set -uo pipefail
cd "$(dirname "$0")/../.."
bin=build/bin
out=docs/images/menus
only=""
jobs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--out DIR] [--only MENU] [--jobs N]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${MENU_SHOTS_UNDER_XVFB:-}" ]; then
  MENU_SHOTS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --bin "$bin" --out "$out" --jobs "$jobs" ${only:+--only "$only"}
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
# One picture: its own fresh data folder, so that its first start takes the language.
shot() {
  local menu=$1 language=$2 size=$3 n=$4
  local shape file data="$work/data-$n"
  shape=$([ "$size" = 1280x720 ] && echo 16x9 || echo 4x3)
  file="$out/$menu-$language-$shape.png"
  if "$bin/tobrin" --menu "$menu" --language "$language" --size "$size" --seed 2024 \
      --screenshot "$file" --data-dir "$data" >"$work/out-$n.txt" 2>"$work/err-$n.txt"; then
    echo "wrote $file"
    touch "$work/ok-$n"
  else
    echo "no picture of \"$menu\" ($language, $size): $(grep 'tobrin:' "$work/err-$n.txt" | tail -1)" >&2
  fi
  rm -rf "$data"
}
n=0
for menu in "${menus[@]}"; do
  [ -n "$only" ] && [ "$menu" != "$only" ] && continue
  for language in English Spanish; do
    for size in 1280x720 960x720; do
      n=$((n + 1))
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
      shot "$menu" "$language" "$size" "$n" &
    done
  done
done
wait
written=$(find "$work" -name 'ok-*' | wc -l)
echo "menu-screenshots: $written written, $((n - written)) missing"
[ "$written" -gt 0 ]
