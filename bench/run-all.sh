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

# shellcheck source=tools/private-xvfb.sh
. ./tools/private-xvfb.sh
quib_private_xvfb

python3 bench/run_all.py "${1:-5}"
