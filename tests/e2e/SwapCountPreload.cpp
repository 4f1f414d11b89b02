// Preloaded (LD_PRELOAD) into the real game (or quib-view) by the end-to-end
// tests, so a test can count frames instead of waiting for a stretch of time
// and, when it asks, let the game draw only the frames it grants. It shares
// one file with the test (SharedFrameState, named by QUIB_SWAP_COUNT_FILE):
//
// - SDL_GL_SwapWindow, once the real swap has returned, counts the frame and
//   then waits at the gate while the test holds it;
// - SDL_PollEvent counts the polls that find no event: one per pass of the
//   frame loop, drawn or not;
// - an event watch counts key presses and releases and the window being
//   hidden and shown as they reach SDL's queue, so the test knows an event it
//   sent is there before it grants the frame that is to see it.
//
// While the game waits at the gate it pumps SDL's events from its own thread,
// which is what brings the test's keys into the queue. Without the variable
// (or with the gate open) the calls are only passed on and counted.
//
// SDL and Xlib are found at run time among what the program has loaded, so
// the library needs nothing of its own and can be preloaded into any process
// the game is started through.
#include <SDL.h>
#include <SDL_syswm.h>

#include "tests/e2e/SharedFrameState.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using SwapFunction = void (*)(SDL_Window*);
using PollFunction = int (*)(SDL_Event*);
using PumpFunction = void (*)();
using AddWatchFunction = void (*)(SDL_EventFilter, void*);
using WmInfoFunction = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
using XSyncFunction = int (*)(Display*, Bool);

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int SDLCALL countEvent(void* userdata, SDL_Event* event)
{
    SharedFrameState* state = static_cast<SharedFrameState*>(userdata);
    switch (event->type) {
    case SDL_KEYDOWN:
        if (event->key.repeat == 0)
            state->keyPresses.fetch_add(1);
        break;
    case SDL_KEYUP:
        state->keyReleases.fetch_add(1);
        break;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_HIDDEN)
            state->windowHidden.fetch_add(1);
        else if (event->window.event == SDL_WINDOWEVENT_SHOWN)
            state->windowShown.fetch_add(1);
        break;
    default:
        break;
    }
    return 1;
}

// The shared file, mapped on the first call into SDL (SDL is running by
// then), with the event watch added; null without QUIB_SWAP_COUNT_FILE.
SharedFrameState* attach()
{
    const char* path = getenv("QUIB_SWAP_COUNT_FILE");
    if (path == nullptr)
        return nullptr;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* shared =
        mmap(nullptr, sizeof(SharedFrameState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED)
        return nullptr;
    SharedFrameState* state = static_cast<SharedFrameState*>(shared);
    const AddWatchFunction addWatch = next<AddWatchFunction>("SDL_AddEventWatch");
    if (addWatch != nullptr)
        addWatch(countEvent, state);
    return state;
}

SharedFrameState* sharedState()
{
    static SharedFrameState* const state = attach();
    return state;
}

// A round trip to the X server on the window's connection: once it returns,
// the server has taken in the picture the swap sent, so a screenshot the test
// takes next shows that frame.
void syncWithServer(SDL_Window* window)
{
    static const WmInfoFunction wmInfo = next<WmInfoFunction>("SDL_GetWindowWMInfo");
    static void* const x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    static const XSyncFunction xSync =
        x11 != nullptr ? reinterpret_cast<XSyncFunction>(dlsym(x11, "XSync")) : nullptr;
    if (wmInfo == nullptr || xSync == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (wmInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        xSync(info.info.x11.display, False);
}

// Waits while the test holds the gate shut after frame `frame`, pumping
// events so that keys sent meanwhile are in the queue before the next frame.
// A test that has gone away (the game's parent changed) opens it for good.
void waitAtGate(SharedFrameState* state, SDL_Window* window, uint64_t frame)
{
    static const pid_t test = getppid();
    if (state->gateOn.load() == 0 || state->grantedUpTo.load() > frame || getppid() != test)
        return;
    static const PumpFunction pump = next<PumpFunction>("SDL_PumpEvents");
    syncWithServer(window);
    if (pump != nullptr)
        pump();
    state->waitingAfter.store(frame);
    while (state->gateOn.load() != 0 && state->grantedUpTo.load() <= frame && getppid() == test) {
        usleep(500);
        // An event counted during this pump is in the queue before the
        // condition above is read again.
        if (pump != nullptr)
            pump();
    }
    state->waitingAfter.store(0);
}

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    static const SwapFunction realSwap = next<SwapFunction>("SDL_GL_SwapWindow");
    SharedFrameState* state = sharedState();
    if (realSwap != nullptr)
        realSwap(window);
    if (state == nullptr)
        return;
    const uint64_t frame = state->shown.fetch_add(1) + 1;
    waitAtGate(state, window, frame);
}

extern "C" int SDL_PollEvent(SDL_Event* event)
{
    static const PollFunction realPoll = next<PollFunction>("SDL_PollEvent");
    SharedFrameState* state = sharedState();
    const int got = realPoll != nullptr ? realPoll(event) : 0;
    if (state != nullptr && event != nullptr && got == 0)
        state->loops.fetch_add(1);
    return got;
}
