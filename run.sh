#!/usr/bin/env bash
# Installs what is missing, builds the game in Release, starts the local backend and plays.
# With no display it plays a headless demo run and prints its summary. Extra arguments go to
# the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTOBRIN_BUILD_TESTS=OFF -DTOBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$jobs"
bin=build-release/bin

# The local backend, on loopback, with its data in the per-user data folder.
backend_port=${TOBRIN_BACKEND_PORT:-8787}
backend_data="${XDG_DATA_HOME:-$HOME/.local/share}/tobrin-backend"
backend_log="$(mktemp -t tobrin-backend.XXXXXX.log)"
backend_pid=""
if [ -x "$bin/tobrin-backend" ]; then
  "$bin/tobrin-backend" --config backend/tobrin-backend.json --port "$backend_port" \
    --data-dir "$backend_data" >"$backend_log" 2>&1 &
  backend_pid=$!
  trap 'kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    grep -q "listening on" "$backend_log" && break
    kill -0 "$backend_pid" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q "listening on" "$backend_log"; then
    echo "run.sh: local backend at http://127.0.0.1:$backend_port/"
  else
    echo "run.sh: the local backend did not start (see $backend_log); playing without it"
  fi
fi

backend_args=()
if [ -n "$backend_pid" ] && grep -q "listening on" "$backend_log"; then
  backend_args=(--backend "http://127.0.0.1:$backend_port/" --time-url "http://127.0.0.1:$backend_port/timestamp")
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/tobrin" "${backend_args[@]}" "$@"
else
  echo "run.sh: no display found, the bot plays a headless run"
  report="$(mktemp -t tobrin-report.XXXXXX.json)"
  "$bin/tobrin" sim --bot --frames 3600 --report "$report" "$@"
fi
