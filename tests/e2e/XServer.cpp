/*
 * Runs an Xvfb child process and drives it over a single Xlib connection. The constructor forks
 * the server, reads its display number from a pipe and opens the connection, which the window
 * queries, requests and pixel reads then share. Key presses take another path: a separate xdotool
 * process finds the same server through the DISPLAY variable. Both paths depend on `display` being
 * set, so after a failed start or after stopServer the calls return false, 0 or an empty result.
 * Windows are found by title first, and the ID found is what the other methods take.
 */
#include "tests/e2e/XServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* dpyOf(void* p)
{
    return static_cast<Display*>(p);
}

// Xlib reports errors (a window that went away between two calls) through a
// handler that exits the process by default; the tests only need the call to
// fail.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Counts the zero bits below the mask's lowest set bit: 0xff00 gives 8, 0xff gives 0. The test for
// zero is needed because an empty mask would otherwise be shifted forever.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

} // namespace

XServer::XServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // The server is no part of the game: none of the libraries a sanitizer
        // run preloads into the game's processes belongs in it.
        unsetenv("LD_PRELOAD");
        // Descriptors from pipe() stay open across exec, so the server can write to the same
        // number the parent created.
        const std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server resets when its last client leaves
        // and drops the connections that come in meanwhile.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "+extension", "GLX", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and closing the pipe's last write end lets the parent stop waiting
        // early.
        _exit(127);
    }
    // The parent must drop its own write end, or read() could never report end of file when the
    // child dies before writing.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    // Stored before the wait below, so that the destructor still ends and reaps the child when one
    // of the later steps gives up.
    serverPid = pid;

    // Xvfb writes its display number and a line feed once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms so the loop gets back to the deadline check; a timeout and an
        // interrupted poll both just try again.
        if (poll(&pfd, 1, 100) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        // The number may arrive in pieces, so only the line feed marks it complete: "12" alone
        // could still be the start of "123".
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return;
    displayName = ":" + number.substr(0, number.find('\n'));

    // The handler is global to the process, so it also covers Xlib connections opened elsewhere in
    // it.
    XSetErrorHandler(ignoreXError);
    display = XOpenDisplay(displayName.c_str());
}

XServer::~XServer()
{
    stopServer(SIGTERM);
}

bool XServer::stopServer(int signal)
{
    // Closed while the server still runs: Xlib treats a lost connection as fatal and would end the
    // test process.
    if (display != nullptr)
        XCloseDisplay(dpyOf(display));
    display = nullptr;
    if (serverPid <= 0)
        return false;
    kill(serverPid, signal);
    int status = 0;
    // Blocks until the child has gone and reaps it, so no zombie is left behind.
    const bool ended = waitpid(serverPid, &status, 0) == serverPid;
    // Makes a second call, such as the destructor's after an explicit stop, return false instead
    // of signalling a process ID that may have been reused.
    serverPid = -1;
    return ended;
}

std::vector<unsigned long> XServer::windowsTitled(const std::string& title)
{
    std::vector<unsigned long> found;
    if (display == nullptr)
        return found;
    Display* dpy = dpyOf(display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes attributes;
        // A window can vanish after XQueryTree listed it; the call then returns 0 and the window
        // is skipped.
        if (XGetWindowAttributes(dpy, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        if (wmName(children[i]) == title)
            found.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

unsigned long XServer::waitForWindow(const std::string& title, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The lookup comes before the deadline check, so even a timeout of 0 looks once.
    do {
        const std::vector<unsigned long> windows = windowsTitled(title);
        if (!windows.empty())
            return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

std::string XServer::wmName(unsigned long window)
{
    char* name = nullptr;
    if (display == nullptr || XFetchName(dpyOf(display), window, &name) == 0 || name == nullptr)
        return std::string();
    std::string text = name;
    XFree(name);
    return text;
}

std::string XServer::netWmName(unsigned long window)
{
    if (display == nullptr)
        return std::string();
    Display* dpy = dpyOf(display);
    const Atom property = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title. A property
    // of a type other than UTF8_STRING yields no items.
    if (XGetWindowProperty(dpy, window, property, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &data) != Success ||
        data == nullptr)
        return std::string();
    std::string text(reinterpret_cast<char*>(data), items);
    XFree(data);
    return text;
}

// On failure `width` and `height` keep the values the caller gave them.
bool XServer::windowSize(unsigned long window, int& width, int& height)
{
    XWindowAttributes attributes;
    if (display == nullptr || XGetWindowAttributes(dpyOf(display), window, &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XServer::acceptsDeleteWindow(unsigned long window)
{
    if (display == nullptr)
        return false;
    Display* dpy = dpyOf(display);
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(dpy, window, &protocols, &count) == 0)
        return false;
    bool found = false;
    for (int i = 0; i < count; i++)
        found = found || protocols[i] == deleteWindow;
    XFree(protocols);
    return found;
}

bool XServer::sendCloseRequest(unsigned long window)
{
    if (display == nullptr)
        return false;
    Display* dpy = dpyOf(display);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    // Format 32 selects the `data.l` array, whose elements are longs even where a long has 64
    // bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, window, False, NoEventMask, &event);
    // Requests wait in Xlib's buffer; XSync sends them and returns after the server has processed
    // them. It does not wait for the window's owner to react.
    XSync(dpy, False);
    return sent != 0;
}

bool XServer::unmapWindow(unsigned long window)
{
    if (display == nullptr)
        return false;
    XUnmapWindow(dpyOf(display), window);
    XSync(dpyOf(display), False);
    return true;
}

bool XServer::destroyWindow(unsigned long window)
{
    if (display == nullptr)
        return false;
    XDestroyWindow(dpyOf(display), window);
    XSync(dpyOf(display), False);
    return true;
}

bool XServer::killClientOf(unsigned long window)
{
    if (display == nullptr)
        return false;
    XKillClient(dpyOf(display), window);
    XSync(dpyOf(display), False);
    return true;
}

Picture XServer::capture(unsigned long window, int top, int rows)
{
    Picture picture;
    int width = 0, height = 0;
    if (!windowSize(window, width, height) || top < 0 || top >= height)
        return picture;
    // Clipped to the window because XGetImage fails for a rectangle reaching outside it. With a
    // height of 600, top 580 and rows 50 give 20 rows; top 100 and rows -1 give 500.
    height = rows < 0 ? height - top : std::min(rows, height - top);
    Display* dpy = dpyOf(display);
    XImage* image = XGetImage(dpy, window, 0, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    const int rs = shiftOf(image->red_mask);
    const int gs = shiftOf(image->green_mask);
    const int bs = shiftOf(image->blue_mask);
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * height * 4);
    // The usual 24-bit visual: bytes B, G, R, unused, read straight away.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                       image->blue_mask == 0xff;
    for (int y = 0; y < height; y++) {
        for (int x = 0; plain && x < width; x++) {
            // Rows are stepped by `bytes_per_line`, since an image row may be padded beyond its
            // pixels.
            const uint8_t* in = reinterpret_cast<const uint8_t*>(image->data) +
                                static_cast<size_t>(y) * image->bytes_per_line + x * 4;
            uint8_t* out = picture.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
        // Any other layout goes through XGetPixel, which handles depth and byte order. With a red
        // mask of 0xff0000, pixel 0x123456 gives 0x12 for red.
        for (int x = 0; !plain && x < width; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = picture.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> rs);
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> gs);
            out[2] = static_cast<uint8_t>((pixel & image->blue_mask) >> bs);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return picture;
}

bool XServer::xdotool(const std::vector<std::string>& args)
{
    if (display == nullptr)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("xdotool"));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // Set after the fork, so only the child's environment changes and the test process keeps
        // its own DISPLAY.
        setenv("DISPLAY", displayName.c_str(), 1);
        unsetenv("LD_PRELOAD");
        execvp("xdotool", argv.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as failure, as does status 127 from a failed exec.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sends only the press; the release is a separate keyUp call with the same window and key.
bool XServer::keyDown(unsigned long window, const std::string& key)
{
    return xdotool({"keydown", "--window", std::to_string(window), key});
}

bool XServer::keyUp(unsigned long window, const std::string& key)
{
    return xdotool({"keyup", "--window", std::to_string(window), key});
}
