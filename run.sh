#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and plays. With no display it plays
# a headless demo run and prints its summary. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTOBRIN_BUILD_TESTS=OFF -DTOBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$jobs"
bin=build-release/bin

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/tobrin" "$@"
else
  echo "run.sh: no display found, playing a headless demo run"
  "$bin/tobrin" --headless "$@"
fi
