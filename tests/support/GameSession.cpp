#include "tests/support/GameSession.h"

#include <gtest/gtest.h>

#include "anim/GameFigureTuning.h"
#include "app/Game.h"
#include "tests/support/TempFolder.h"

namespace {

// Whatever a test left behind, the window and its GL context go when the
// test run ends, inside main: left to the exit handlers, SDL_Quit with a
// context still current can hang inside the driver.
class CloseWindowAtEnd : public ::testing::Environment {
public:
    void TearDown() override { gfx_window.destroy(); }
};

const ::testing::Environment* const closeWindowAtEnd =
    ::testing::AddGlobalTestEnvironment(new CloseWindowAtEnd);

} // namespace

bool startGameInAssets()
{
    ScopedChdir inAssets(QUIB_ASSETS_DIR);
    return InitGame() && LoadContent();
}

void resetToStartState()
{
    for (int i = 0; i < 5; i++) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Delay(10);
    }
    gfx_window.hidden = false;
    gfx_window.minimized = false;
    inputManager.keyMap.clear();
    inputManager.previousKeyMap.clear();
    inputManager.pendingPresses.clear();
    playerPos = GameFigureTuning::Position();
    moveState = 4;
    prevMoveState = 0;
    playerMirrored = false;
    // As start-up leaves it: a player with no pose on screen yet, so idle
    // starts at its first key rather than mixing in from the last test's pose.
    players[0].Init(GameFigureTuning::FIGURE, playerPos, quib, &spriteBatch);
    players[0].Set_Animation("idle", false);
}

void pushKeyEvent(Uint32 type, SDL_Keycode key)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}
