// The one application window and its OpenGL context: SDL start-up, window
// creation, GLEW and the fixed GL state (clear colour, blending, viewport).
#pragma once

#include <string>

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

    // One line on what SDL and GL say about a context that glewInit did not
    // take: GLEW's result, the GL version (if any), SDL's video driver,
    // whether `made` (or any context) is current, and SDL's error. Starts
    // with a space, to follow the failure's quoted message.
    static std::string contextReport(SDL_GLContext made, unsigned glewResult);

    // The exit status of the process when the X server goes away under it
    // (see DisplayLoss); set before Init. The game's is 0; a test or a tool
    // that loses its display has failed.
    int displayLostStatus = 1;
    // Set before Init: the window is made hidden and never shown, for a
    // program that draws only into framebuffer objects (quib-render).
    bool hiddenWindow = false;
    // Set before Init: the window's class on X11 (WM_CLASS), which a desktop
    // entry names in StartupWMClass. Empty keeps SDL's (the program's file
    // name); an SDL_VIDEO_X11_WMCLASS in the environment wins either way.
    std::string windowClass;
    // Gives the window an icon. A null picture (one that did not load)
    // leaves the window as it is.
    void setIcon(SDL_Surface* picture);
    // What the last failed Init said beyond the error record's text (the
    // libraries' own error texts), empty after one that succeeded.
    std::string failureDetail;

    int width = 800;
    int height = 600;
    bool mouseFocus = false;
    bool keyboardFocus = false;
    bool fullscreen = false;
    bool minimized = false;
    bool hidden = false;
    SDL_Window* window = nullptr;
};
