// The one application window and its OpenGL context: SDL start-up, window
// creation, GLEW and the fixed GL state (clear colour, blending, viewport).
#pragma once

#include <SDL.h>

class GfxWindow {
public:
    GfxWindow() = default;
    ~GfxWindow();
    GfxWindow(const GfxWindow&) = delete;
    GfxWindow& operator=(const GfxWindow&) = delete;

    bool Init(int swidth, int sheight, const char* title, bool FULLSCREEN, bool depthTest);
    void swap();
    // Deletes the GL context, destroys the window and shuts SDL down; safe to repeat.
    void destroy();
    void setFullscreen(bool on);
    // Keeps size, focus and visibility up to date from SDL window events;
    // other events are ignored.
    void handleWindowEvent(const SDL_Event& event);
    // False while the window is hidden (unmapped) or minimised: nothing drawn
    // into it can be seen.
    bool visible() const { return !hidden && !minimized; }

    // True while some GL context is current on this thread. Every class that
    // owns GL names checks it before releasing them, so destructors that run
    // after the window is gone make no GL call.
    static bool contextIsCurrent();

    int width = 800;
    int height = 600;
    bool mouseFocus = false;
    bool keyboardFocus = false;
    bool fullscreen = false;
    bool minimized = false;
    bool hidden = false;
    SDL_Window* window = nullptr;
};
