// The GLSL sources built into the game: the sprite batch's default pair and
// the water fragment shader that ripples and reflects the lower picture.
#pragma once

extern const char* const DEFAULT_VERTEX_SHADER;
extern const char* const DEFAULT_FRAGMENT_SHADER;
extern const char* const WATER_FRAGMENT_SHADER;
