#include "platform/DisplayLoss.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <cstdio>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>
#endif

const char* const DisplayLoss::MESSAGE = "Lost the connection to the display.";

#ifndef __EMSCRIPTEN__

namespace {

// Xlib calls its I/O error handler once the connection is broken and ends
// the process when the handler returns. Its default handler calls exit(),
// whose handlers and global destructors go back into SDL and Xlib on the dead
// connection and wait there for replies that never come. So the process ends
// here, without running any of them, after the one line. The line is the
// process's last word, so it goes straight to standard output rather than
// through the log sink, where a tool's capture would swallow it.
[[noreturn]] void endProcess(int status)
{
    fputs(DisplayLoss::MESSAGE, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    _exit(status);
}

// The handler takes no argument of ours, so there is one per exit status.
int endWithSuccess(Display*)
{
    endProcess(0);
}

int endWithFailure(Display*)
{
    endProcess(1);
}

// The window whose errors mean that it was destroyed, and the error handler
// that takes every other error. Xlib's handlers take no argument of ours, so
// these live here; only the thread that talks to the X server touches them.
XID watchedWindow = 0;
Display* watchedDisplay = nullptr;
bool destroyed = false;
XErrorHandler otherErrors = nullptr;

// SDL's queue takes events from any thread and from inside its own calls;
// this one is read as a close of the window.
void pushQuitOnce()
{
    if (destroyed)
        return;
    destroyed = true;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

int onXError(Display* display, XErrorEvent* error)
{
    // Xlib's default handler prints the error and calls exit(1): the raw
    // "BadWindow (XInputExtension)" text a destroyed window used to end with.
    const bool aboutTheWindow =
        watchedWindow != 0 && error->resourceid == watchedWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable ||
         error->error_code >= FirstExtensionError);
    if (!aboutTheWindow)
        return otherErrors != nullptr ? otherErrors(display, error) : 0;
    pushQuitOnce();
    return 0;
}

// A window that draws nothing (hidden, minimised) makes no call that could
// fail, so the destruction is also seen in the window's own DestroyNotify:
// SDL hands on the X events it reads as SDL_SYSWMEVENT, which this filter
// reads and keeps out of the queue (nothing else here asks for them). Other
// events go to the filter that was set before, if any.
SDL_EventFilter otherFilter = nullptr;
void* otherFilterData = nullptr;

int SDLCALL filterEvent(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT)
        return otherFilter != nullptr ? otherFilter(otherFilterData, event) : 1;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == watchedWindow)
        pushQuitOnce();
    return 0;
}

} // namespace

void DisplayLoss::endProcessOnLoss(int exitStatus)
{
    XSetIOErrorHandler(exitStatus == 0 ? endWithSuccess : endWithFailure);
}

void DisplayLoss::quitWhenDestroyed(SDL_Window* window)
{
    // Only X11 windows are asked for their id: on another driver (the
    // offscreen one SDL falls back to without a display) the question would
    // leave an error text in SDL that start-up's failure report then shows.
    // Whatever was watched before belongs to an earlier connection.
    watchedWindow = 0;
    watchedDisplay = nullptr;
    destroyed = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || SDL_strcmp(driver, "x11") != 0)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    watchedWindow = info.info.x11.window;
    watchedDisplay = info.info.x11.display;
    // Installed once: SDL sets handlers of its own around a few calls and
    // puts back the one it found, which is then this one.
    const XErrorHandler previous = XSetErrorHandler(onXError);
    if (previous != onXError)
        otherErrors = previous;
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    if (SDL_GetEventFilter(&filter, &data) == SDL_FALSE || filter != filterEvent) {
        otherFilter = filter;
        otherFilterData = data;
        SDL_SetEventFilter(filterEvent, nullptr);
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void DisplayLoss::settleErrors()
{
    // The connection closes in SDL_Quit, right after this.
    if (watchedDisplay != nullptr)
        XSync(watchedDisplay, False);
    watchedDisplay = nullptr;
}

#else

void DisplayLoss::endProcessOnLoss(int) {}

void DisplayLoss::quitWhenDestroyed(SDL_Window*) {}

void DisplayLoss::settleErrors() {}

#endif
