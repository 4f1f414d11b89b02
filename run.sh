#!/usr/bin/env bash
# Installs what building and running the game needs (and nothing for the
# tests), builds the game with the animator tools and the manual pages into
# build-game/ and starts it with assets/ as its working folder.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh game
cmake --preset game >/dev/null
cmake --build --preset game -j"$(nproc)"

cd assets
exec ../build-game/quib_game
