// Hidden SDL window with a compatibility GL context, as the game's own window
// has, so the runtime's sprite batch and textures work unchanged.
#include "tools/quib-render/OffscreenContext.h"

#include <cstdio>

#include <GL/glew.h>

#include "platform/DisplayLoss.h"
#include "platform/GfxWindow.h"

OffscreenContext::~OffscreenContext()
{
    Destroy();
}

bool OffscreenContext::Init()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "quib-render: SDL could not initialize: %s\n", SDL_GetError());
        return false;
    }
    sdlStarted = true;
    // Frames may be missing when the X server goes away: that ends the run
    // as a failure, before anything calls into the dead connection.
    DisplayLoss::EndProcessOnLoss(1);
    window = SDL_CreateWindow("quib-render", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64,
                              64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        fprintf(stderr, "quib-render: no window: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        fprintf(stderr, "quib-render: no OpenGL context: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        fprintf(stderr, "quib-render: glewInit failed:%s\n",
                GfxWindow::contextReport(context, glew).c_str());
        Destroy();
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

void OffscreenContext::Destroy()
{
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        sdlStarted = false;
        SDL_Quit();
    }
}
