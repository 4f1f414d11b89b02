#!/usr/bin/env bash
# Installs what is missing, builds the game into build/ and starts it with
# assets/ as its working folder.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quib_game -j"$(nproc)"

cd assets
exec ../build/quib_game
