#!/usr/bin/env bash
# Runs the real game for a while and prints the frames it showed per second
# and the CPU time (all its threads) per frame.
#
#   bench/game-fps.sh [SECONDS] [two-cores]
#
# "two-cores" pins the game to cores 0 and 1 with two llvmpipe threads. Needs
# DISPLAY (an X server such as Xvfb) and a build in build/ (quib_game and the
# swap-counting library of the end-to-end tests).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
mode=${2:-all-cores}
build=${QUIB_BUILD_DIR:-build}
preload="$PWD/$build/tests/e2e/libquib_swap_count_preload.so"
game="$PWD/$build/quib_game"
[ -x "$game" ] && [ -f "$preload" ] || { echo "build quib_game and quib_swap_count_preload first" >&2; exit 1; }

counter=$(mktemp /tmp/quib-swaps-XXXXXX)
head -c 8 /dev/zero >"$counter"
trap 'rm -f "$counter"' EXIT

prefix=()
if [ "$mode" = "two-cores" ]; then
  prefix=(taskset -c 0,1 env LP_NUM_THREADS=2)
fi

(cd assets && exec "${prefix[@]}" env LD_PRELOAD="$preload" QUIB_SWAP_COUNT_FILE="$counter" "$game" >/dev/null) &
pid=$!

swaps() { od -An -t u8 "$counter" | tr -d ' '; }
# utime + stime of the whole process, in clock ticks.
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

sleep 2  # start-up and the first frames
s0=$(swaps); c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
s1=$(swaps); c1=$(cpu); t1=$(date +%s.%N)
kill -TERM "$pid"   # SDL turns this into a quit event
wait "$pid" || true

hz=$(getconf CLK_TCK)
awk -v s="$((s1 - s0))" -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v mode="$mode" 'BEGIN {
  fps = s / (t1 - t0);
  printf "%s: %.1f frames/s, %.1f ms CPU per frame (%d frames)\n", mode, fps, (c / hz) * 1000 / s, s
}'
