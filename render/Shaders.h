// The GLSL sources built into the game: the sprite batch's default pair and
// the water fragment shader that ripples and reflects the lower picture, and
// the water's numbers that the frame drawing it shares with its shader.
#pragma once

extern const char* const DEFAULT_VERTEX_SHADER;
extern const char* const DEFAULT_FRAGMENT_SHADER;
extern const char* const WATER_FRAGMENT_SHADER;

// The water pass works in texture units of the window: v runs from 0 at the
// top to 1 at the bottom.
// The waterline the frame hands the program (its waterTop).
constexpr float WATER_TOP = 0.73f;
// How far the waving waterline rises above and falls below the waterline.
// A macro as well, so that the shader's text is built from the same number.
#define QUIB_WAVE_HEIGHT 0.01f
constexpr float WAVE_HEIGHT = QUIB_WAVE_HEIGHT;
// What the water's clock (the program's timer) advances per game frame.
constexpr float WATER_STEP = 0.15f;
