// Pulled into every game source of the browser build (see CMakeLists.txt):
// emscripten's C library lacks strtol_l, which the animation loader uses to
// read numbers in the "C" locale. That library has only the "C" locale's
// number format, so plain strtol reads the same.
#pragma once

#include <locale.h>
#include <stdlib.h>

inline long strtol_l(const char* text, char** end, int base, locale_t)
{
    return strtol(text, end, base);
}
