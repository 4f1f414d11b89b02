#!/bin/sh
# Starts QuibOpenGL Game from any folder: the game reads its pictures and its
# animation file relative to its working folder, the installed
# share/games/quib-game. Arguments go to the game (the desktop entry passes
# --from-desktop).
here=$(dirname "$(readlink -f "$0")")
cd "$here/../share/games/quib-game" || exit 1
exec "$here/../lib/games/quib-game/quib_game" "$@"
