// A real OpenGL context on a window that is never shown, for drawing into
// framebuffer objects without anything appearing on screen.
#pragma once

#include <SDL.h>

class OffscreenContext {
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // SDL, a hidden window, its GL context and GLEW. False with a message on
    // standard error.
    bool Init();
    // Deletes the context, the window and shuts SDL down; safe to repeat.
    void Destroy();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlStarted = false;
};
