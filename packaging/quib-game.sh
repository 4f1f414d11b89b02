#!/bin/sh
# Starts QuibOpenGL Game from any folder: the game reads its pictures and its
# animation file relative to its working folder, the installed share/quib-game.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../share/quib-game" || exit 1
exec "$here/../lib/quib-game/quib_game"
