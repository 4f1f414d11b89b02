# Installing the game, its assets and the animator tools.
