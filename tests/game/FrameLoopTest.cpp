// The frame loop driven one frame at a time on the real game: SDL events are
// pushed into the queue, RunFrame drains them, and the controls' effects on
// speed, position, walking state and the player's animation are checked.
#include <vector>

#include <gtest/gtest.h>

#include "anim/GameFigureTuning.h"
#include "anim/QuibClock.h"
#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"
#include "tests/support/GlReadBack.h"

namespace {

void press(SDL_Keycode key)
{
    pushKeyEvent(SDL_KEYDOWN, key);
}
void release(SDL_Keycode key)
{
    pushKeyEvent(SDL_KEYUP, key);
}

void pushWindowEvent(Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(gfx_window.window);
    e.window.event = what;
    SDL_PushEvent(&e);
}

// A stand-in for the limiter's clock that stands still and records the
// sleeps asked for.
std::vector<uint32_t> sleepsAskedFor;
uint32_t stillClock()
{
    return 5000;
}
void recordSleep(uint32_t ms)
{
    sleepsAskedFor.push_back(ms);
}

class FrameLoop : public ::testing::Test {
protected:
    // A failure here must fail every test (gtest would report a failed
    // SetUpTestSuite as skipped tests), so the result is checked in SetUp.
    static void SetUpTestSuite() { started = startGameInAssets(); }
    static void TearDownTestSuite() { ShutDown(); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "start-up failed: " << errorRecord;
        resetToStartState();
    }

    void frame() { RunFrame(quit, waterTimer); }
    int animation(const char* name) { return quib->Get_Animation_Index("CiderSheet", name); }
    QuibPlayer& player() { return players[0]; }

    static bool started;
    bool quit = false;
    float waterTimer = 0.0f;
};

bool FrameLoop::started = false;

} // namespace

TEST_F(FrameLoop, StartsAtTheCentreAndRestartsIdleOnTheFirstFrame)
{
    EXPECT_EQ(swidth, 1024);
    EXPECT_EQ(sheight, 768);
    EXPECT_FLOAT_EQ(rescale.x, 1.1008f);
    EXPECT_FLOAT_EQ(rescale.y, 1.1008f);
    EXPECT_EQ(playerPos, glm::vec2(492.0f, 354.0f));
    // The viewer previews the game's stage from the same definition.
    EXPECT_EQ(GameFigureTuning::SCREEN_WIDTH, swidth);
    EXPECT_EQ(GameFigureTuning::SCREEN_HEIGHT, sheight);
    EXPECT_EQ(GameFigureTuning::Scale(), rescale);
    EXPECT_EQ(GameFigureTuning::Position(), playerPos);
    EXPECT_EQ(player().name, "CiderSheet");

    player().timer = 500.0f; // a call of Set_Animation("idle") puts it back to 0
    frame();
    EXPECT_EQ(moveState, 4);
    EXPECT_EQ(prevMoveState, 4);
    EXPECT_EQ(player().anim_index, animation("idle"));
    EXPECT_NEAR(player().timer, 0.6f * QuibClock::FRAME_MS, 1e-3f);
    EXPECT_FALSE(quit);
}

TEST_F(FrameLoop, SpeedKeysStepByATenthWithinTheirBounds)
{
    press(KEY_W);
    for (int i = 0; i < 10; i++)
        frame();
    EXPECT_FLOAT_EQ(player().speed, 2.0000002f);
    frame();
    EXPECT_FLOAT_EQ(player().speed, 2.0000002f);
    release(KEY_W);

    player().speed = 1.0f;
    press(KEY_Q);
    for (int i = 0; i < 6; i++)
        frame();
    EXPECT_FLOAT_EQ(player().speed, 0.3999999f);
    frame();
    EXPECT_FLOAT_EQ(player().speed, 0.3999999f);
}

TEST_F(FrameLoop, ArrowsWalkTheFigureAndRightWins)
{
    frame();
    press(SDLK_RIGHT);
    frame();
    EXPECT_EQ(moveState, 1);
    EXPECT_TRUE(playerMirrored);
    EXPECT_TRUE(player().mirrored);
    EXPECT_FLOAT_EQ(playerPos.x, 492.0f + 3.63264f);
    EXPECT_EQ(player().position, playerPos);
    EXPECT_EQ(player().anim_index, animation("walk"));

    press(SDLK_LEFT); // both down: still walking right
    frame();
    EXPECT_TRUE(playerMirrored);
    EXPECT_FLOAT_EQ(playerPos.x, 492.0f + 2 * 3.63264f);

    // Releasing Right turns the figure at once without restarting the walk.
    const float walkTimer = player().timer;
    release(SDLK_RIGHT);
    frame();
    EXPECT_EQ(moveState, 1);
    EXPECT_FALSE(playerMirrored);
    EXPECT_FLOAT_EQ(playerPos.x, 492.0f + 3.63264f);
    EXPECT_EQ(player().anim_index, animation("walk"));
    EXPECT_TRUE(player().timer > walkTimer || player().current_key > 0);

    release(SDLK_LEFT);
    frame();
    EXPECT_EQ(moveState, 4);
    EXPECT_EQ(player().anim_index, animation("idle"));
    EXPECT_FALSE(player().mirrored);
}

TEST_F(FrameLoop, SpeedScalesTheWalkingStep)
{
    player().speed = 2.0f;
    press(SDLK_LEFT);
    frame();
    EXPECT_FLOAT_EQ(playerPos.x, 492.0f - (3.3f * 1.1008f) * 2.0f);
    EXPECT_FALSE(playerMirrored);
}

TEST_F(FrameLoop, HoldingBKeepsBlinkAtItsStart)
{
    press(KEY_B);
    for (int i = 0; i < 5; i++) {
        frame();
        EXPECT_EQ(player().anim_index, animation("blink"));
        EXPECT_EQ(player().current_key, 0);
        EXPECT_NEAR(player().timer, 0.7f * QuibClock::FRAME_MS, 1e-3f);
    }
    release(KEY_B);
    frame();
    frame();
    EXPECT_EQ(player().anim_index, animation("blink")); // plays on after release
    EXPECT_NEAR(player().timer, 3 * 0.7f * QuibClock::FRAME_MS, 1e-2f);
}

// Quick taps: each key-down and its key-up arrive between the same two
// frames. Every tap acts for exactly one frame, as if held for that frame.
TEST_F(FrameLoop, ATapBetweenTwoFramesActsForOneFrame)
{
    auto tap = [](SDL_Keycode key, int times) {
        for (int i = 0; i < times; i++) {
            press(key);
            release(key);
        }
    };

    tap(SDLK_ESCAPE, 1);
    frame();
    EXPECT_TRUE(quit) << "a tapped Escape must end the game";
    quit = false;
    frame();
    EXPECT_FALSE(quit);

    tap(SDLK_w, 1);
    frame();
    frame();
    EXPECT_FLOAT_EQ(player().speed, 1.1f) << "one tap of w, one step";
    tap(SDLK_w, 3);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_FLOAT_EQ(player().speed, 1.1f + 0.1f + 0.1f + 0.1f) << "three taps of w, three steps";
    player().speed = 1.0f;
    tap(SDLK_q, 1);
    frame();
    frame();
    EXPECT_FLOAT_EQ(player().speed, 0.9f) << "one tap of q, one step";
    player().speed = 1.0f;

    tap(SDLK_b, 1);
    frame();
    EXPECT_EQ(player().anim_index, animation("blink"));
    EXPECT_NEAR(player().timer, 0.7f * QuibClock::FRAME_MS, 1e-3f);
    frame();
    EXPECT_NEAR(player().timer, 2 * 0.7f * QuibClock::FRAME_MS, 1e-3f) << "the blink starts once";

    const float x = playerPos.x;
    tap(SDLK_RIGHT, 1);
    frame();
    EXPECT_EQ(moveState, 1);
    EXPECT_TRUE(playerMirrored);
    EXPECT_FLOAT_EQ(playerPos.x, x + 3.63264f);
    frame();
    EXPECT_EQ(moveState, 4) << "one tap of an arrow, one step";
    EXPECT_FLOAT_EQ(playerPos.x, x + 3.63264f);
}

TEST_F(FrameLoop, WaterTimerAdvancesByFifteenHundredthsAfterEachFrame)
{
    float sent[3] = {};
    for (float& value : sent) {
        frame();
        glGetUniformfv(waterEffect.programID, timerLoc, &value);
    }
    EXPECT_FLOAT_EQ(sent[0], 0.0f);
    EXPECT_FLOAT_EQ(sent[1], 0.15f);
    EXPECT_FLOAT_EQ(sent[2], 0.15f + 0.15f);
    EXPECT_FLOAT_EQ(waterTimer, 0.15f + 0.15f + 0.15f);
    GLfloat top = 0.0f;
    GLint justDistort = -1;
    glGetUniformfv(waterEffect.programID, waterTopLoc, &top);
    glGetUniformiv(waterEffect.programID, justDistortLoc, &justDistort);
    EXPECT_FLOAT_EQ(top, 0.73f);
    EXPECT_EQ(justDistort, 0);
}

TEST_F(FrameLoop, EscapeAndWindowCloseEndTheLoopAfterTheFrame)
{
    press(SDLK_ESCAPE);
    frame();
    EXPECT_TRUE(quit);
    EXPECT_EQ(moveState, 4); // the rest of the frame still ran

    quit = false;
    release(SDLK_ESCAPE);
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    frame();
    EXPECT_TRUE(quit);
}

TEST_F(FrameLoop, MouseIsRecordedButMovesNothing)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 200;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&button);
    frame();
    EXPECT_EQ(inputManager.mouseCoords, glm::vec2(100.0f, 200.0f));
    EXPECT_TRUE(inputManager.isKeyDown(1));
    EXPECT_EQ(playerPos, glm::vec2(492.0f, 354.0f));
    // The viewer previews the game's stage from the same definition.
    EXPECT_EQ(GameFigureTuning::SCREEN_WIDTH, swidth);
    EXPECT_EQ(GameFigureTuning::SCREEN_HEIGHT, sheight);
    EXPECT_EQ(GameFigureTuning::Scale(), rescale);
    EXPECT_EQ(GameFigureTuning::Position(), playerPos);
    EXPECT_EQ(moveState, 4);
}

TEST_F(FrameLoop, AFullFrameLeavesNoGlErrorAndNoFailure)
{
    drainGlErrors();
    frame();
    EXPECT_EQ(drainGlErrors(), 0);
    EXPECT_FALSE(errorRecordHoldsFailure()) << errorRecord;
}

// The off-screen picture after one frame from the start state, rows bottom first.
static std::vector<uint8_t> offScreenPicture()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderTarget.framebuffer);
    std::vector<uint8_t> pixels = readPixels(0, 0, swidth, sheight);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return pixels;
}

// The background is repainted only where the figure was: after a walk far
// to the right and a jump back to the start, the off-screen picture must be
// exactly the one the start state draws, with no trace of the walk.
TEST_F(FrameLoop, TheOffScreenPictureKeepsNoTraceOfWhereTheFigureWas)
{
    frame();
    const std::vector<uint8_t> standing = offScreenPicture();

    press(SDLK_RIGHT);
    for (int i = 0; i < 60; i++)
        frame();
    release(SDLK_RIGHT);
    frame();
    ASSERT_GT(playerPos.x, 492.0f + 200.0f) << "the walk should leave the start area";

    resetToStartState();
    frame();
    const std::vector<uint8_t> again = offScreenPicture();
    ASSERT_EQ(standing.size(), again.size());
    size_t differing = 0;
    for (size_t i = 0; i < standing.size(); i += 4)
        differing += standing[i] != again[i] || standing[i + 1] != again[i + 1] ||
                     standing[i + 2] != again[i + 2] || standing[i + 3] != again[i + 3];
    EXPECT_EQ(differing, 0u) << "pixels of the off-screen picture differ";
}

// The water pass draws its rows above the waterline with the batch's own
// program: the window must come out exactly as from one full-screen quad
// through the water program, waterline and reflection band included.
TEST_F(FrameLoop, TheWaterPassDrawsWhatOneFullScreenWaterQuadDraws)
{
    for (int i = 0; i < 3; i++)
        frame();
    float timer = waterTimer;

    glClear(GL_COLOR_BUFFER_BIT);
    float drawn = timer;
    DrawFrame(drawn);
    const std::vector<uint8_t> split = readPixels(0, 0, swidth, sheight);

    // The same frame's passes 3 and 4 as one water quad, over the same
    // off-screen picture.
    glClear(GL_COLOR_BUFFER_BIT);
    const glm::vec4 white(1.0f);
    const glm::vec4 rect(0.0f, 0.0f, static_cast<float>(renderTarget.targetWidth),
                         static_cast<float>(renderTarget.targetHeight));
    spriteBatch.SetShader(&waterEffect);
    spriteBatch.FlipProjection();
    spriteBatch.FlipProjection(); // y-down, as after the frame's second flip
    spriteBatch.Begin(&renderTarget.texture);
    spriteBatch.Draw(rect, rect, glm::vec2(0.0f), 0.0f, white, 0);
    waterEffect.use();
    glUniform1f(timerLoc, timer);
    glUniform1f(waterTopLoc, 0.73f);
    glUniform1i(justDistortLoc, 0);
    waterEffect.unuse();
    spriteBatch.End();
    spriteBatch.SetShader(nullptr);
    spriteBatch.Begin(font.texture);
    font.Draw_String(&spriteBatch, HELP_TEXT, glm::vec2(10.0f, 10.0f),
                     glm::vec4(0.0f, 1.0f, 0.1f, 1.0f));
    spriteBatch.End();
    const std::vector<uint8_t> whole = readPixels(0, 0, swidth, sheight);

    ASSERT_EQ(split.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < split.size(); i += 4)
        differing +=
            split[i] != whole[i] || split[i + 1] != whole[i + 1] || split[i + 2] != whole[i + 2];
    EXPECT_EQ(differing, 0u) << "pixels of the window differ";
}

// While the window is hidden or minimised, a frame takes in input and plays
// the figure on, draws nothing (neither the off-screen picture nor the
// window's back buffer changes, and the water's clock stands still) and
// still asks the limiter to sleep out the whole frame.
TEST_F(FrameLoop, AHiddenWindowGetsNoDrawingButTheLoopRunsOn)
{
    const struct {
        Uint8 hide, show;
    } cases[] = {
        {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hide == SDL_WINDOWEVENT_HIDDEN ? "hidden" : "minimised");
        resetToStartState();
        frame();
        const std::vector<uint8_t> before = offScreenPicture();
        // A colour no frame draws, in the back buffer the next frame would draw into.
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        const float timerBefore = waterTimer;

        pushWindowEvent(c.hide);
        press(SDLK_RIGHT);
        uint32_t (*const ticks)() = FrameLimiter::getTicks;
        void (*const sleep)(uint32_t) = FrameLimiter::delay;
        FrameLimiter::getTicks = stillClock;
        FrameLimiter::delay = recordSleep;
        sleepsAskedFor.clear();
        for (int i = 0; i < 5; i++)
            frame();
        FrameLimiter::getTicks = ticks;
        FrameLimiter::delay = sleep;

        EXPECT_FALSE(gfx_window.visible());
        EXPECT_FLOAT_EQ(playerPos.x, 492.0f + 5 * 3.63264f) << "the figure walks on";
        EXPECT_EQ(player().anim_index, animation("walk"));
        EXPECT_TRUE(player().timer > 0.0f || player().current_key > 0) << "the walk plays";
        EXPECT_EQ(waterTimer, timerBefore) << "the water pass ran";
        EXPECT_EQ(sleepsAskedFor, std::vector<uint32_t>(5, 16u)) << "each frame sleeps it all out";
        EXPECT_TRUE(offScreenPicture() == before) << "the off-screen picture was drawn";
        const std::vector<uint8_t> window = readPixels(0, 0, swidth, sheight);
        size_t unmarked = 0;
        for (size_t i = 0; i < window.size(); i += 4)
            unmarked += window[i] != 255 || window[i + 1] != 0 || window[i + 2] != 255;
        EXPECT_EQ(unmarked, 0u) << "pixels drawn into the window";

        // Shown again, the next frame draws.
        pushWindowEvent(c.show);
        frame();
        EXPECT_TRUE(gfx_window.visible());
        EXPECT_FLOAT_EQ(waterTimer, timerBefore + 0.15f);
        release(SDLK_RIGHT);
    }
}

// Frames left undrawn keep the off-screen picture's record of where the
// figure was: the first frame drawn afterwards repaints the place of the last
// one drawn, so it shows exactly what a full repaint shows, with no trace
// of the figure at the start.
TEST_F(FrameLoop, TheFirstFrameDrawnAfterHiddenOnesRepaintsWhereTheFigureWas)
{
    frame();
    pushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    press(SDLK_RIGHT);
    for (int i = 0; i < 60; i++)
        frame();
    release(SDLK_RIGHT);
    pushWindowEvent(SDL_WINDOWEVENT_SHOWN);
    frame();
    ASSERT_GT(playerPos.x, 492.0f + 200.0f) << "the walk should leave the start area";
    const std::vector<uint8_t> afterHidden = offScreenPicture();

    renderTarget.repaint.Forget();
    float timer = waterTimer;
    DrawFrame(timer);
    const std::vector<uint8_t> repainted = offScreenPicture();
    ASSERT_EQ(afterHidden.size(), repainted.size());
    size_t differing = 0;
    for (size_t i = 0; i < afterHidden.size(); i += 4)
        differing += afterHidden[i] != repainted[i] || afterHidden[i + 1] != repainted[i + 1] ||
                     afterHidden[i + 2] != repainted[i + 2] ||
                     afterHidden[i + 3] != repainted[i + 3];
    EXPECT_EQ(differing, 0u) << "pixels of the off-screen picture differ";
}
