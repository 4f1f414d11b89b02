#include "render/Shaders.h"
const char* const DEFAULT_VERTEX_SHADER = "";
const char* const DEFAULT_FRAGMENT_SHADER = "";
const char* const WATER_FRAGMENT_SHADER = "";
