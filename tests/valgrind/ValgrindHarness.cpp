// The real game for a memcheck run: start-up in the assets folder, a few
// hundred frames of the frame loop with scripted input pushed into SDL's event
// queue (walking both ways, both speed keys, blinking, the mouse), Escape on
// the last frame, and the normal shut-down. Every frame runs the events,
// controls and playback; every DRAW_EVERY-th frame (and the last) is also
// drawn and shown, since the software GL driver needs seconds for one frame
// under memcheck and the game's drawing code is the same in every frame.
// Exits 0 only when start-up worked, nothing was recorded as a failure and
// Escape ended the loop when it should.
#include <cstdio>

#include <SDL.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"

namespace {

constexpr int FRAMES = 300;
// Seven drawn frames: standing, walking right fast, walking left, standing
// again, blinking, after the mouse, and the last; each costs seconds.
constexpr int DRAW_EVERY = 50;

// Input for frame `frame`; Escape goes in on the last one.
void pushInput(int frame)
{
    switch (frame) {
    case 10:
        pushKeyEvent(SDL_KEYDOWN, SDLK_RIGHT);
        break;
    case 20:
        pushKeyEvent(SDL_KEYDOWN, SDLK_w);
        break;
    case 35:
        pushKeyEvent(SDL_KEYUP, SDLK_w);
        break;
    case 70:
        pushKeyEvent(SDL_KEYUP, SDLK_RIGHT);
        break;
    case 80:
        pushKeyEvent(SDL_KEYDOWN, SDLK_LEFT);
        break;
    case 90:
        pushKeyEvent(SDL_KEYDOWN, SDLK_q);
        break;
    case 110:
        pushKeyEvent(SDL_KEYUP, SDLK_q);
        break;
    case 150:
        pushKeyEvent(SDL_KEYUP, SDLK_LEFT);
        break;
    case 160:
        pushKeyEvent(SDL_KEYDOWN, SDLK_b);
        break;
    case 190:
        pushKeyEvent(SDL_KEYUP, SDLK_b);
        break;
    case FRAMES - 1:
        pushKeyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
        break;
    default:
        break;
    }
    if (frame >= 200 && frame < 240) {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 20 * (frame - 200);
        motion.motion.y = 10 * (frame - 200);
        SDL_PushEvent(&motion);
    }
    if (frame == 220 || frame == 230) {
        SDL_Event button{};
        button.type = frame == 220 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&button);
    }
}

} // namespace

int main()
{
    const bool started = startGameInAssets();
    int quitAt = -1;
    if (started) {
        bool quit = false;
        float waterTimer = 0.0f;
        for (int frame = 0; frame < FRAMES && !quit; frame++) {
            pushInput(frame);
            if (frame % DRAW_EVERY == 0 || frame == FRAMES - 1)
                RunFrame(quit, waterTimer);
            else
                UpdateFrame(quit);
            if (quit)
                quitAt = frame;
        }
    }
    const bool failed = errorRecordHoldsFailure();
    if (failed)
        fprintf(stderr, "error record: %s\n", errorRecord.c_str());
    ShutDown();

    if (!started || failed)
        return 1;
    if (quitAt != FRAMES - 1) {
        fprintf(stderr, "Escape should end the loop in frame %d, not %d\n", FRAMES - 1, quitAt);
        return 1;
    }
    return 0;
}
