// A private X server (Xvfb) for one test process, and what the tests ask of
// it: the game's window, its size and title, its pixels, a close request as
// a window manager would send it, and keys pressed through xdotool. Nothing
// else runs on this server, so every window on it is the game's.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/Picture.h"

class XServer {
public:
    // Starts Xvfb on a free display number and connects to it.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ready() const { return display != nullptr; }
    // The value for DISPLAY, e.g. ":3".
    const std::string& name() const { return displayName; }

    // Viewable top-level windows whose WM_NAME is `title`.
    std::vector<unsigned long> windowsTitled(const std::string& title);
    // The first such window, polling up to timeoutMs; 0 when none appeared.
    unsigned long waitForWindow(const std::string& title, int timeoutMs);

    std::string wmName(unsigned long window);
    std::string netWmName(unsigned long window);
    bool windowSize(unsigned long window, int& width, int& height);
    // WM_DELETE_WINDOW is among the window's WM_PROTOCOLS.
    bool acceptsDeleteWindow(unsigned long window);
    // What a window manager sends when the user closes the window: a
    // WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
    bool sendCloseRequest(unsigned long window);
    // Calls on another client's window, made on this process's own
    // connection as a task bar or `xdotool windowunmap / windowclose` makes
    // them: unmapping it, destroying it (XDestroyWindow), and closing the
    // connection of the client that made it (XKillClient). True once the
    // server has done it.
    bool unmapWindow(unsigned long window);
    bool destroyWindow(unsigned long window);
    bool killClientOf(unsigned long window);
    // The window's pixels as they are on the screen: `rows` rows from `top`
    // (all of them when rows is -1).
    Picture capture(unsigned long window, int top = 0, int rows = -1);

    // Ends the server with `signal` (SIGTERM or SIGKILL) under its clients,
    // this process's own connection closed first; true once it has ended.
    // Nothing else here works afterwards.
    bool stopServer(int signal);

    // Runs xdotool against this server; true when it exits with status 0.
    bool xdotool(const std::vector<std::string>& args);
    bool keyDown(unsigned long window, const std::string& key);
    bool keyUp(unsigned long window, const std::string& key);

private:
    void* display = nullptr; // Display*
    int serverPid = -1;
    std::string displayName;
};
