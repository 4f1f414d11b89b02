// What happens when the X server, or the window on it, goes away under a
// running program. A lost server: one line on standard output and the end of
// the process, at once. A window another client destroyed (a task bar's
// "kill window", xdotool windowclose): a quit, as if the window had been
// closed, with none of the X errors that the calls on it then raise printed.
#pragma once

struct SDL_Window;

class DisplayLoss {
public:
    // The line printed (a line feed follows it).
    static const char* const MESSAGE;

    // From now on a broken connection to the X server prints MESSAGE and
    // ends the process with `exitStatus` (0, or 1 for anything else). Call it
    // once SDL's video start-up is done (SDL may set Xlib's handler there).
    // In the browser it does nothing.
    static void endProcessOnLoss(int exitStatus);

    // From now on an X error about `window` (BadWindow, BadDrawable or an
    // extension's error on it: what any call on it raises once another
    // client has destroyed it), or its DestroyNotify event (for a hidden
    // window, which makes no such call), is taken for that destruction: the
    // first one puts an SDL_QUIT event in SDL's queue, and none of the errors
    // is printed or ends the process. Other X errors go to the handler that
    // was there before. The window stays watched after it is destroyed here, since the
    // errors of the calls on it may come in later, as late as SDL_Quit; the
    // next window watched takes its place. Does nothing for a window that is
    // not on X11, and in the browser.
    static void quitWhenDestroyed(SDL_Window* window);

    // Takes in the errors still on their way about the watched window
    // (an XSync) while the handler above is in place. GfxWindow calls it
    // between destroying its window and SDL_Quit, which puts Xlib's
    // default handler back before its last round trip to the server.
    static void settleErrors();
};
