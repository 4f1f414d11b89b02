#include "platform/GfxWindow.h"

#include <cstdio>

#include <GL/glew.h>

#include "base/ErrorRecord.h"
#include "platform/DisplayLoss.h"
#include "platform/PlatformCompat.h"

namespace {

// Records the failure and keeps its detail for failureDetail.
bool failInit(std::string& failureDetail, const char* message, const std::string& detail)
{
    failureDetail = detail;
    reportError(message, detail);
    return false;
}

} // namespace

GfxWindow::~GfxWindow()
{
    destroy();
}

bool GfxWindow::Init(int swidth, int sheight, const char* title, bool FULLSCREEN, bool depthTest)
{
    failureDetail.clear();
    // SDL's X11 driver takes the class from the environment as it starts.
    if (!windowClass.empty())
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", windowClass.c_str(), 0);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS |
                 SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) < 0)
        return failInit(failureDetail, "SDL could not initialize",
                        std::string(" SDL_Error: ") + SDL_GetError());
    // SDL's video start-up is done: a lost X server now ends the process
    // before anything calls into the dead connection.
    DisplayLoss::endProcessOnLoss(displayLostStatus);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    platformcompat::RequestContextAttributes();

    Uint32 flags = SDL_WINDOW_OPENGL | (hiddenWindow ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (FULLSCREEN)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, swidth,
                              sheight, flags);
    if (window == nullptr)
        return failInit(failureDetail, "Window Creation FAIL",
                        std::string(" SDL_Error: ") + SDL_GetError());
    // Destroyed by another client, the window ends the program as a close
    // does, instead of Xlib's print-and-exit on the first call on it.
    DisplayLoss::quitWhenDestroyed(window);
    mouseFocus = true;
    keyboardFocus = true;
    width = swidth;
    height = sheight;

    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return failInit(failureDetail, "SDL_GL_CreateContext FAIL",
                        std::string(" SDL_Error: ") + SDL_GetError() +
                            "; video driver: " + (driver != nullptr ? driver : "(none)"));
    }

    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
        return failInit(failureDetail, "glewInit FAIL", contextReport(context, glew));
    // glewInit may leave a harmless GL_INVALID_ENUM behind; drop it so later
    // error checks start clean.
    while (glGetError() != GL_NO_ERROR) {
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    SDL_GL_SetSwapInterval(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, swidth, sheight);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    return true;
}

void GfxWindow::setIcon(SDL_Surface* picture)
{
    if (window != nullptr && picture != nullptr)
        SDL_SetWindowIcon(window, picture);
}

void GfxWindow::swap()
{
    SDL_GL_SwapWindow(window);
}

void GfxWindow::destroy()
{
    if (window != nullptr) {
        // The context does not go away with the window in SDL: delete it here,
        // which also frees every GL name still held, so nothing leaks and no
        // later release finds a context to call into.
        SDL_GLContext context = SDL_GL_GetCurrentContext();
        if (context != nullptr) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
        window = nullptr;
        DisplayLoss::settleErrors();
    }
    mouseFocus = false;
    keyboardFocus = false;
    width = 0;
    height = 0;
    SDL_Quit();
}

void GfxWindow::setFullscreen(bool on)
{
    if (on) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
        fullscreen = true;
        minimized = false;
    } else {
        SDL_SetWindowFullscreen(window, 0);
        fullscreen = false;
    }
}

void GfxWindow::handleWindowEvent(const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT)
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        width = event.window.data1;
        height = event.window.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        minimized = true;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        minimized = false;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        hidden = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        hidden = false;
        break;
    case SDL_WINDOWEVENT_ENTER:
        mouseFocus = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouseFocus = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        keyboardFocus = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        keyboardFocus = false;
        break;
    default:
        break;
    }
}

bool GfxWindow::contextIsCurrent()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}

std::string GfxWindow::contextReport(SDL_GLContext made, unsigned glewResult)
{
    std::string text = " glewInit: " + std::to_string(glewResult) + " (";
    const char* meaning = reinterpret_cast<const char*>(glewGetErrorString(glewResult));
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    // GLEW has no text of its own for this one. It is what a GLEW built for
    // GLX says of any other kind of context, such as the EGL one SDL makes
    // when it falls back to its offscreen driver.
    if (glewResult == GLEW_ERROR_NO_GLX_DISPLAY)
        meaning = "no GLX display: the context is not a GLX one";
#endif
    text += meaning;
    // Null when no context is current.
    const GLubyte* version = glGetString(GL_VERSION);
    text += "); GL_VERSION: ";
    text += version != nullptr ? reinterpret_cast<const char*>(version) : "(null)";
    const char* driver = SDL_GetCurrentVideoDriver();
    text += "; video driver: ";
    text += driver != nullptr ? driver : "(none)";
    const SDL_GLContext current = SDL_GL_GetCurrentContext();
    text += "; current context: ";
    text += current == nullptr ? "none" : current == made ? "the new one" : "another one";
    const char* error = SDL_GetError();
    text += "; SDL_Error: ";
    text += error[0] != '\0' ? error : "(none)";
    return text;
}
