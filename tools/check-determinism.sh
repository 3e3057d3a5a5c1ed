#!/usr/bin/env bash
# Records a bot run per seed with `tobrin sim`, replays it with `tobrin verify` and plays the
# same seed with `tobrin --headless --bot`, and counts the seeds whose three runs agree in every
# deterministic value of the report.
#
#   tools/check-determinism.sh [--bin build/bin/tobrin] [--seeds 200] [--first 1] [--jobs N]
#                              [--sessions N]
#
# --sessions N also plays the first N seeds as sessions of three runs (the bot restarting after
# each game over) with --headless --record, and replays each session with verify --expect.
#
# Exit code 0 when every seed agrees, 1 when one does not, 2 on bad arguments.
set -euo pipefail

bin="$(dirname "$0")/../build/bin/tobrin"
seeds=200
first=1
jobs=$(nproc 2>/dev/null || echo 2)
keep=""
sessions=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --first) first="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;  # a folder to keep the recordings and reports in
    --sessions) sessions="$2"; shift 2 ;;
    *) echo "usage: $0 [--bin FILE] [--seeds N] [--first S] [--jobs N] [--keep DIR]" >&2; exit 2 ;;
  esac
done
if [ ! -x "$bin" ]; then
  echo "check-determinism: no program at $bin (build first, or give --bin)" >&2
  exit 2
fi
case "$seeds$first$jobs$sessions" in *[!0-9-]*) echo "check-determinism: numbers only" >&2; exit 2 ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tobrin-determinism.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The deterministic block of a report, the same text whoever wrote it.
deterministic() {
  sed -n '/^  "deterministic": {/,/^  }/p' "$1" | sed 's/^  },$/  }/'
}

one_seed() {
  local s=$1 d="$work/$1"
  mkdir -p "$d"
  "$bin" sim --seed "$s" --bot --until-death --record "$d/r.json" --report "$d/sim.json" \
    --data-dir "$d/sim" >/dev/null 2>"$d/err" || { echo "$s sim-failed"; return; }
  local replay=same headless=same frames
  "$bin" verify --replay "$d/r.json" --report "$d/verify.json" --data-dir "$d/verify" \
    >/dev/null 2>>"$d/err" || replay=fails
  [ "$(deterministic "$d/sim.json")" = "$(deterministic "$d/verify.json")" ] || replay=differs
  frames=$(sed -n 's/^    "frames": \([0-9]*\),$/\1/p' "$d/sim.json" | head -1)
  "$bin" --headless --bot --seed "$s" --frames "$frames" --report "$d/headless.json" \
    --data-dir "$d/headless" >/dev/null 2>>"$d/err" || headless=fails
  [ "$(deterministic "$d/sim.json")" = "$(deterministic "$d/headless.json")" ] || headless=differs
  local distance
  distance=$(sed -n 's/^    "distance": \(.*\),$/\1/p' "$d/sim.json" | head -1)
  echo "$s replay=$replay headless=$headless frames=$frames distance=$distance"
}
one_session() {
  local s=$1 d="$work/session-$1"
  mkdir -p "$d"
  "$bin" --headless --bot --runs 3 --seed "$s" --frames 100000 --record "$d/r.json" \
    --report "$d/played.json" --data-dir "$d/play" >/dev/null 2>"$d/err" \
    || { echo "$s session=play-failed"; return; }
  if "$bin" verify --replay "$d/r.json" --expect "$d/played.json" --data-dir "$d/verify" \
    >/dev/null 2>>"$d/err"; then
    echo "$s session=same"
  else
    echo "$s session=differs"
  fi
}
export -f one_seed one_session deterministic
export bin work

seq "$first" $((first + seeds - 1)) | xargs -P "$jobs" -I{} bash -c 'one_seed {}' \
  | sort -n > "$work/results.txt"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp -r "$work"/. "$keep"/
fi

if [ "$sessions" -gt 0 ]; then
  seq "$first" $((first + sessions - 1)) | xargs -P "$jobs" -I{} bash -c 'one_session {}' \
    | sort -n > "$work/sessions.txt"
fi
total=$(wc -l < "$work/results.txt")
replayed=$(grep -c ' replay=same' "$work/results.txt" || true)
agreed=$(grep -c ' replay=same headless=same' "$work/results.txt" || true)
grep -v ' replay=same headless=same' "$work/results.txt" || true
echo "check-determinism: $replayed of $total seeds replay exactly;" \
     "$agreed of $total agree across sim, --headless and verify"
sessionsSame=$sessions
if [ "$sessions" -gt 0 ]; then
  grep -v ' session=same' "$work/sessions.txt" || true
  sessionsSame=$(grep -c ' session=same' "$work/sessions.txt" || true)
  echo "check-determinism: $sessionsSame of $sessions sessions of three runs replay exactly"
fi
[ "$agreed" -eq "$seeds" ] && [ "$sessionsSame" -eq "$sessions" ]
