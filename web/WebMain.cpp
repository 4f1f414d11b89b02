// Browser entry of QuibOpenGL Game: the console program's start-up and
// shut-down, with the frame loop driven by the browser's animation frame. A
// start-up failure goes to the page, which shows the text the console would
// print, instead of waiting for a key.
//
// The animation frame comes at the display's rate; GameClock turns it, by
// the frame's timestamp, into game frames at 60 per second of page time. When
// a callback owes more than one frame (a display slower than 60 Hz), the
// frames before the last only update the game and advance the water's timer
// as their drawing would; the last one is drawn. So the picture is drawn at
// most once per callback and moves at the desktop's pace.
//
// The page and its tests drive the game through a few exported functions: the
// frames run so far, a frame at which the loop holds (so keys can be pressed
// between two known frames and the canvas read) and the player's state.
#include <algorithm>
#include <cstdint>
#include <string>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "GameClock.h"
#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "render/Shaders.h"

namespace {

bool quit = false;
// Set when the loop is to stop: the next callback asks for no other.
bool loopStopped = false;
float waterTimer = 0.0f;
GameClock gameClock;
int framesRun = 0;
int framesDrawn = 0;
int callbacks = 0;
// No frame runs once framesRun reaches holdAt; -1 runs freely.
int holdAt = -1;
// Time spent running frames, summed over the callbacks, in milliseconds.
double frameMilliseconds = 0.0;

// The animation frame paces the loop; a sleep would only stall the page.
void noDelay(uint32_t) {}

void stopLoop()
{
    loopStopped = true;
}

// One animation-frame callback; frameMs is the frame's timestamp. Returns
// whether the browser should call again on the next frame.
EM_BOOL browserFrame(double frameMs, void*)
{
    if (loopStopped)
        return EM_FALSE;
    callbacks++;
    int frames = gameClock.framesDue(frameMs);
    if (holdAt >= 0)
        frames = std::min(frames, std::max(0, holdAt - framesRun));
    if (frames == 0)
        return EM_TRUE;

    const double start = emscripten_get_now();
    for (int i = 0; i < frames && !quit; i++) {
        if (i + 1 < frames) {
            // DrawFrame's step of the water's clock, without the drawing.
            UpdateFrame(quit);
            waterTimer += WATER_STEP;
        } else {
            RunFrame(quit, waterTimer);
            framesDrawn++;
        }
        framesRun++;
    }
    frameMilliseconds += emscripten_get_now() - start;

    if (quit) {
        stopLoop();
        ShutDown();
        EM_ASM(if (Module.quibStopped) Module.quibStopped(););
        return EM_FALSE;
    }
    return EM_TRUE;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int quib_frames_run()
{
    return framesRun;
}
EMSCRIPTEN_KEEPALIVE int quib_frames_drawn()
{
    return framesDrawn;
}
EMSCRIPTEN_KEEPALIVE int quib_callbacks()
{
    return callbacks;
}
EMSCRIPTEN_KEEPALIVE void quib_hold_at(int frame)
{
    holdAt = frame;
}
EMSCRIPTEN_KEEPALIVE double quib_frame_milliseconds()
{
    return frameMilliseconds;
}
// The page stops the loop when the canvas has lost its context: the game's
// textures are gone, and frames drawn into nothing would only spend time.
EMSCRIPTEN_KEEPALIVE void quib_stop()
{
    stopLoop();
}
// 1: every frame draws the whole window, as before the canvas kept its
// picture; 0: only what changed (the default).
EMSCRIPTEN_KEEPALIVE void quib_repaint_in_full(int on)
{
    canvasRepaint.everyFrameInFull = on != 0;
}
// Runs `frames` frames back to back, then waits for the GPU with a one-pixel
// read; returns the milliseconds per frame (for the build's frame-time figure).
EMSCRIPTEN_KEEPALIVE double quib_measure_frames(int frames)
{
    const double start = emscripten_get_now();
    for (int i = 0; i < frames; i++)
        RunFrame(quit, waterTimer);
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    framesRun += frames;
    framesDrawn += frames;
    return (emscripten_get_now() - start) / frames;
}
EMSCRIPTEN_KEEPALIVE float quib_player_x()
{
    return playerPos.x;
}
EMSCRIPTEN_KEEPALIVE int quib_player_mirrored()
{
    return playerMirrored ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE float quib_player_speed()
{
    return players.empty() ? 0.0f : players[0].speed;
}

} // extern "C"

int main()
{
    FrameLimiter::delay = noDelay;
    // The JavaScript inside EM_ASM is no C++: the formatter would split its ===.
    // clang-format off
    holdAt = EM_ASM_INT(return Module.quibHoldAt === undefined ? -1 : Module.quibHoldAt;);
    // clang-format on

    if (InitGame() && LoadContent()) {
        EM_ASM(if (Module.quibStarted) Module.quibStarted(););
        emscripten_request_animation_frame_loop(browserFrame, nullptr);
        return 0;
    }

    // The page shows what start-up printed and the record, as the console
    // would before its prompt; then everything is released as usual.
    EM_ASM(
        {
            if (Module.quibFailed)
                Module.quibFailed(UTF8ToString($0));
        },
        errorRecord.c_str());
    ShutDown();
    return 0;
}
