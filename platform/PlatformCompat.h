// What the window needs from SDL in the browser and not on the desktop, kept
// in one place. On the desktop these do nothing.
#pragma once

#include <SDL.h>

namespace platformcompat {

// GL attributes asked for before the context is made. The desktop asks for
// none (the default context serves). In the browser SDL would make an
// OpenGL ES 2 (WebGL 1) context; the game's shaders need ES 3 (WebGL 2).
inline void RequestContextAttributes()
{
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
}

} // namespace platformcompat
