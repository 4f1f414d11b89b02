#!/usr/bin/env bash
# Builds the benchmarks and runs them all; writes bench/results/results.md
# (the table) and bench/results/results.png (the plot). Without a display it
# starts a private Xvfb for the run. Takes several minutes.
#
#   bench/run-all.sh [REPETITIONS]     (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"

XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp +extension GLX >/tmp/quib-xvfb-${n}.log 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":${n}"
      break
    fi
  done
  for _ in $(seq 1 50); do
    if xdpyinfo >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; exit 1; }
fi

python3 bench/run_all.py "${1:-5}"
