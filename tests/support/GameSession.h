// Running the real game inside a test process: start-up in assets/, putting
// the frame loop's state back between tests, and pushing input events.
#pragma once

#include <SDL.h>

// InitGame and LoadContent with assets/ as the working folder.
bool startGameInAssets();

// The state right after start-up: no pending events (the window's own first
// events, such as the pointer entering, drained too), the window taken as
// shown, no key known, the figure
// standing at its start position facing left at speed 1, playing "idle" from
// its start, and the walking state of the first frame.
void resetToStartState();

// Puts a key-down or key-up event (SDL_KEYDOWN / SDL_KEYUP) into SDL's queue.
void pushKeyEvent(Uint32 type, SDL_Keycode key);
