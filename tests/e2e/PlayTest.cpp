// The real game played as a player would: started in its own folder on a
// private X server, keys pressed and held through xdotool, the window's
// pixels read back from the server. The game counts the frames it shows into
// a file the test reads (SwapCounter). Where a verdict depends on how many
// frames passed, the test holds the game at its frame gate: a key goes down
// and reaches the game, the test grants exactly N frames, and the key comes
// up before the next one, so the key is down for exactly N frames however the
// machine schedules the two processes, and distances follow from the game's
// own numbers.
//
// The figure is found by comparing the window with the background picture:
// above the waterline the scene is the background drawn 1:1, except for the
// figure and the help text.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/Picture.h"
#include "tests/e2e/SwapCounter.h"
#include "tests/e2e/XServer.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const TITLE = "QuibOpenGL Game";
// Rows between the help text and the waterline: there the window shows the
// background, the figure and nothing else.
constexpr int SCENE_TOP = 48;
constexpr int WATERLINE = 540;
// The figure's pivot at start-up: half the window less (20, 30).
const glm::vec2 START_POSITION(492.0f, 354.0f);
// Guards against a game that hangs; a loaded machine stays far inside them.
constexpr int START_TIMEOUT_MS = 60000;
constexpr int EXIT_TIMEOUT_MS = 30000;
// Rows that hold the standing figure's legs and no part of the help text.
constexpr int LEGS_TOP = 420;
constexpr int LEGS_ROWS = 100;

// Where the figure is drawn, as a solid shape: filtering seams along the
// scene's edges are left out, the figure's body stays.
PixelMask figureMask(const Picture& shot, const Picture& background)
{
    return shot.solidDifference(background, SCENE_TOP, WATERLINE, 48, 2);
}

// The figure's shape cut to its bounding box, for comparing poses and facing.
PixelMask figureShape(const Picture& shot, const Picture& background)
{
    const PixelMask mask = figureMask(shot, background);
    return mask.crop(mask.bounds());
}

// The figure set read from the game's own animation file, without the GPU:
// the sheet is looked for in a folder that does not exist, which the loader
// reports and goes past, so only the geometry is loaded.
class FigureData {
public:
    bool load()
    {
        ScopedChdir inAssets(QUIB_ASSETS_DIR);
        LogCapture quiet;
        const std::string folder = image_folder;
        image_folder = "no-sheet-wanted-here/";
        glm::vec2 scale = rescale;
        figure.Scale_To_Screen(scale, 1024, 768);
        const bool ok = figure.Load_TXT(animation_folder + "QuibBreath1.txt", scale);
        image_folder = folder;
        quiet.stop();
        resetErrorRecord();
        return ok;
    }

    // Window pixels covered by the parts whose name starts with `prefix` in
    // the first frame of `animation`, with the figure at the start position.
    Box partsBox(const std::string& animation, const std::string& prefix)
    {
        QuibPlayer player;
        player.Init("CiderSheet", START_POSITION, &figure, nullptr);
        player.Set_Animation(animation, false);
        player.Animate();
        Box box{100000, 100000, -100000, -100000};
        for (int i = 0; i < player.slot_count; i++) {
            const Final& f = player.finals[i];
            if (f.hidden || figure.parts[f.part].name.compare(0, prefix.size(), prefix) != 0)
                continue;
            for (const glm::vec2& corner : f.corners) {
                const glm::vec2 p = START_POSITION + corner;
                box.left = std::min(box.left, static_cast<int>(p.x));
                box.top = std::min(box.top, static_cast<int>(p.y));
                box.right = std::max(box.right, static_cast<int>(p.x) + 1);
                box.bottom = std::max(box.bottom, static_cast<int>(p.y) + 1);
            }
        }
        return box.empty() ? Box{} : box;
    }

    QuibMotion figure;
};

// Where the game puts the figure: its own arithmetic for the speed keys and
// the walking step, in the same float operations, frame by frame.
class Walker {
public:
    Walker()
    {
        glm::vec2 scale = rescale;
        QuibMotion figure;
        figure.Scale_To_Screen(scale, 1024, 768);
        stepAtSpeedOne = 3.3f * scale.x;
    }

    // `frames` frames with "w" or "q" held.
    void holdW(int frames) { changeSpeed(frames, +1); }
    void holdQ(int frames) { changeSpeed(frames, -1); }
    // `frames` frames with an arrow held; returns how far the pivot moved.
    float walk(int frames, int direction)
    {
        const float from = x;
        for (int i = 0; i < frames; i++)
            x += static_cast<float>(direction) * (stepAtSpeedOne * speed);
        return std::abs(x - from);
    }

    float stepAtSpeedOne = 0.0f;
    float x = START_POSITION.x;
    float speed = 1.0f;

private:
    void changeSpeed(int frames, int sign)
    {
        for (int i = 0; i < frames; i++) {
            if (sign > 0 && speed < 2.0f)
                speed += 0.1f;
            if (sign < 0 && speed > 0.4f)
                speed -= 0.1f;
        }
    }
};

// The standing figure's body is centred on its pivot and its feet stand
// evenly about it, so its box stays put to within a pixel when it turns
// (measured: distances between two standing poses come out 0.3 to 1.1 px
// short of the steps walked). Turning adds nothing to them.
constexpr float TURN_SHIFT = 0.0f;
// Frames from the release of a walking key until the figure stands.
constexpr int SETTLE_FRAMES = 26;
// The box's centre is read to half a pixel, and the breathing of the pose the
// test starts from moves it by up to half a pixel either way.
constexpr float STANDING_TOLERANCE = 1.5f;

Box unite(const Box& a, const Box& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

class Play : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << "no private X server (is Xvfb installed?)";
        ASSERT_TRUE(background.load(std::string(QUIB_ASSETS_DIR) + "/Images/background.png"));
        legsBackground = background.rows(LEGS_TOP, LEGS_ROWS);
        ASSERT_TRUE(swaps.ready());
        std::vector<std::string> env = swaps.environment();
        env.push_back("DISPLAY=" + server.name());
        game = std::make_unique<GameProcess>(QUIB_ASSETS_DIR, env);
        ASSERT_TRUE(game->started());
        window = server.waitForWindow(TITLE, START_TIMEOUT_MS);
        ASSERT_NE(window, 0u) << "no window titled \"" << TITLE << "\"; the game printed:\n"
                              << game->output();
        // The window is mapped before the first frame is shown.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(START_TIMEOUT_MS);
        while (shot().fractionMatching(background, SCENE_TOP, WATERLINE, 40) < 0.9) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the scene never showed";
            ASSERT_TRUE(swaps.waitFrames(1)) << "the game stopped drawing";
        }
        ASSERT_GT(swaps.frames(), 0u) << "the frame counter is not in the game";
    }

    void TearDown() override
    {
        if (HasFailure() && game != nullptr && game->running())
            server.capture(window).save(
                std::string("play-failure-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }

    Picture shot() { return server.capture(window); }
    // The figure's centre from the band of its legs alone: a fifth of the
    // window to read and compare, quick enough to follow a walking figure.
    float legsX()
    {
        const PixelMask legs = server.capture(window, LEGS_TOP, LEGS_ROWS)
                                   .solidDifference(legsBackground, 0, LEGS_ROWS, 48, 2);
        return legs.bounds().centreX();
    }
    Box figure() { return figureMask(shot(), background).bounds(); }
    float figureX() { return figure().centreX(); }

    // The helpers below need the gate held (swaps.holdGate()).

    // The key goes down and has reached the game's queue; no frame has run
    // since.
    bool pressKey(const std::string& key)
    {
        const uint64_t presses = swaps.keyPresses();
        return server.keyDown(window, key) && swaps.waitKeyPresses(presses + 1);
    }
    // The same for the key coming up.
    bool releaseKey(const std::string& key)
    {
        const uint64_t releases = swaps.keyReleases();
        return server.keyUp(window, key) && swaps.waitKeyReleases(releases + 1);
    }

    // Holds `key` for exactly `frames` frames; true when the game drew them.
    bool holdKey(const std::string& key, uint64_t frames)
    {
        const bool down = pressKey(key);
        const bool drawn = down && swaps.grant(frames);
        return releaseKey(key) && drawn;
    }

    // After a release: the figure has mixed from its walk into standing (the
    // mix lasts 250 ms of idle's playback at rate 0.6, 25 frames) and the
    // window shows it.
    void settle() { ASSERT_TRUE(swaps.grant(SETTLE_FRAMES)) << "the game stopped drawing"; }

    // Holds `key` one frame at a time until the centre of the figure's legs
    // passes `target` in the direction of travel, or `maxFrames` frames have
    // gone by; then lets the figure come to rest. `frames` is how many frames
    // the key was down.
    bool walkUntil(const std::string& key, float target, int maxFrames, int& frames)
    {
        const bool right = key == "Right";
        frames = 0;
        bool reached = false;
        if (!pressKey(key))
            return false;
        while (!reached && frames < maxFrames && swaps.grant(1)) {
            frames++;
            const float x = legsX();
            reached = right ? x >= target : x <= target;
        }
        reached = releaseKey(key) && reached;
        settle();
        return reached;
    }

    // Holds `key` for `frames` frames, lets the figure come to rest, and
    // returns how far its centre moved.
    float distanceWalked(const std::string& key, uint64_t frames)
    {
        const float before = figureX();
        EXPECT_TRUE(holdKey(key, frames));
        settle();
        return std::abs(figureX() - before);
    }

    XServer server;
    Picture background;
    Picture legsBackground;
    SwapCounter swaps;
    std::unique_ptr<GameProcess> game;
    unsigned long window = 0;
};

} // namespace

TEST_F(Play, ShowsTheSceneInItsWindowAndEscapeEndsIt)
{
    EXPECT_EQ(server.windowsTitled(TITLE).size(), 1u);
    int width = 0, height = 0;
    ASSERT_TRUE(server.windowSize(window, width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(server.wmName(window), TITLE);
    EXPECT_EQ(server.netWmName(window), TITLE);

    const Picture start = shot();
    const Box fig = figureMask(start, background).bounds();
    ASSERT_FALSE(fig.empty()) << "no figure over the background";
    EXPECT_NEAR(fig.centreX(), START_POSITION.x, 15.0f);
    EXPECT_GT(fig.height(), 200); // a standing figure, not a stray part
    // The help text: green letters along the top.
    int green = 0;
    for (int y = 0; y < SCENE_TOP; y++)
        for (int x = 0; x < start.width; x++) {
            const uint8_t* p = start.pixel(x, y);
            green += p[1] > 180 && p[0] < 120 && p[2] < 120;
        }
    EXPECT_GT(green, 1000);

    // A run in which nothing fails ends without a prompt, with status 0.
    // The window is gone before the key comes up again.
    server.keyDown(window, "Escape");
    ASSERT_TRUE(game->waitForExit(EXIT_TIMEOUT_MS)) << "Escape did not end the game";
    EXPECT_EQ(game->exitStatus(), 0);
    EXPECT_EQ(game->output(), "");
    EXPECT_TRUE(server.windowsTitled(TITLE).empty());
}

// xdotool's "key" sends the press and the release at once, usually between
// two frames: the frame after them must still see Escape.
TEST_F(Play, ATappedEscapeEndsIt)
{
    ASSERT_TRUE(server.xdotool({"key", "--window", std::to_string(window), "Escape"}));
    ASSERT_TRUE(game->waitForExit(EXIT_TIMEOUT_MS)) << "a tap of Escape did not end the game";
    EXPECT_EQ(game->exitStatus(), 0);
    EXPECT_EQ(game->output(), "");
}

TEST_F(Play, ClosingTheWindowEndsIt)
{
    ASSERT_TRUE(server.acceptsDeleteWindow(window));
    ASSERT_TRUE(server.sendCloseRequest(window));
    ASSERT_TRUE(game->waitForExit(EXIT_TIMEOUT_MS)) << "the close request did not end the game";
    EXPECT_EQ(game->exitStatus(), 0);
    EXPECT_EQ(game->output(), "");
}

TEST_F(Play, RightWalksTheFigureRightMirroredAndLeftBringsItBack)
{
    ASSERT_TRUE(swaps.holdGate());
    const Picture start = shot();
    const PixelMask facingLeft = figureShape(start, background);
    const float x0 = figureMask(start, background).bounds().centreX();
    Walker walker;

    // 150 px take about 41 frames at speed 1; the legs, ahead of the pivot
    // while walking, get there a little sooner.
    int rightFrames = 0;
    ASSERT_TRUE(walkUntil("Right", x0 + 150.0f, 300, rightFrames))
        << "holding Right did not move it 150 px";
    walker.walk(rightFrames, +1);
    const Picture right = shot();
    const PixelMask afterRight = figureShape(right, background);
    // Standing again after the walk, as far on as the frames walked take it.
    EXPECT_NEAR(figureMask(right, background).bounds().centreX(),
                x0 + (walker.x - START_POSITION.x) + TURN_SHIFT, STANDING_TOLERANCE)
        << rightFrames << " frames to the right";
    // The figure faces left as drawn: after walking right it is its mirror image.
    EXPECT_GT(PixelMask::overlap(afterRight, facingLeft.mirrored()),
              PixelMask::overlap(afterRight, facingLeft) + 0.1);

    int leftFrames = 0;
    ASSERT_TRUE(walkUntil("Left", x0, 300, leftFrames)) << "holding Left did not bring it back";
    walker.walk(leftFrames, -1);
    const Picture back = shot();
    const PixelMask afterLeft = figureShape(back, background);
    EXPECT_NEAR(figureMask(back, background).bounds().centreX(), x0 + (walker.x - START_POSITION.x),
                STANDING_TOLERANCE)
        << rightFrames << " frames to the right, " << leftFrames << " back";
    EXPECT_GT(PixelMask::overlap(afterLeft, facingLeft),
              PixelMask::overlap(afterLeft, facingLeft.mirrored()) + 0.1);
    swaps.openGate();
}

TEST_F(Play, WAndQChangeTheGroundCoveredInTheSameNumberOfFrames)
{
    // Speed 1, then 2 after "w" (10 frames of it reach the top), then 0.4
    // after "q" (16 frames from the top); directions alternate so the figure
    // stays in the window. Each key is down for exactly the frames given, so
    // each distance is the game's own step times the frames, plus the shift
    // of the figure's box when it turns.
    ASSERT_TRUE(swaps.holdGate());
    const int holdFrames = 40;
    Walker walker;
    const float normal = distanceWalked("Right", holdFrames);
    const float normalExpected = walker.walk(holdFrames, +1) + TURN_SHIFT;
    ASSERT_TRUE(holdKey("w", 16));
    walker.holdW(16);
    const float fastSpeed = walker.speed;
    const float fast = distanceWalked("Left", holdFrames);
    const float fastExpected = walker.walk(holdFrames, -1) + TURN_SHIFT;
    ASSERT_TRUE(holdKey("q", 22));
    walker.holdQ(22);
    const float slowSpeed = walker.speed;
    const float slow = distanceWalked("Right", holdFrames);
    const float slowExpected = walker.walk(holdFrames, +1) + TURN_SHIFT;
    swaps.openGate();

    const std::string walked = "normal " + std::to_string(normal) + " px, after w " +
                               std::to_string(fast) + " px, after q " + std::to_string(slow) +
                               " px";
    // 3.63 px a frame at speed 1 (3.3 times the window's scale, 1.1008).
    EXPECT_NEAR(walker.stepAtSpeedOne, 3.63264f, 1e-5f);
    EXPECT_NEAR(fastSpeed, 2.0f, 1e-5f);
    EXPECT_NEAR(slowSpeed, 0.4f, 1e-5f);
    EXPECT_NEAR(normal, normalExpected, STANDING_TOLERANCE) << walked;
    EXPECT_NEAR(fast, fastExpected, STANDING_TOLERANCE) << walked;
    EXPECT_NEAR(slow, slowExpected, STANDING_TOLERANCE) << walked;
}

TEST_F(Play, HoldingBClosesTheEyes)
{
    // The eyes' place, from the animation data: every eye part, open or shut,
    // in the first frame of "idle" and of "blink" (the tuning offsets that
    // start-up adds are a few pixels, hence the margin).
    FigureData data;
    ASSERT_TRUE(data.load());
    const Box eyes = unite(data.partsBox("idle", "eye"), data.partsBox("blink", "eye")).grown(8);
    ASSERT_FALSE(eyes.empty());
    ASSERT_LT(eyes.width() * eyes.height(), 80 * 60) << "the eye region should be small";

    // Open eyes have white in them on the sprite sheet, shut ones none: that
    // is what tells them apart on screen.
    Picture sheet;
    ASSERT_TRUE(sheet.load(std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png"));
    int openWhite = 0, shutWhite = 0;
    for (const SpritePart& part : data.figure.parts) {
        if (part.name.compare(0, 3, "eye") != 0)
            continue;
        const glm::vec4 r = part.rectangle;
        const Box onSheet{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.x + r.z),
                          static_cast<int>(r.y + r.w)};
        const bool open = part.name.find("open") != std::string::npos;
        (open ? openWhite : shutWhite) += sheet.countNearWhite(onSheet, 220);
    }
    ASSERT_GT(openWhite, 40);
    ASSERT_EQ(shutWhite, 0);

    ASSERT_TRUE(swaps.holdGate());
    const Picture open = shot();
    EXPECT_GT(open.countNearWhite(eyes, 220), 20) << "the eyes should start open";
    // Ten frames with "b" down, the last of them on the screen.
    ASSERT_TRUE(pressKey("b"));
    ASSERT_TRUE(swaps.grant(10)) << "the game stopped drawing";
    const Picture blinking = shot();
    ASSERT_TRUE(releaseKey("b"));
    swaps.openGate();
    EXPECT_LE(blinking.countNearWhite(eyes, 220), 2) << "holding b should keep the eyes shut";
    // Only the eyes changed: the figure still stands where it stood.
    EXPECT_NEAR(figureMask(blinking, background).bounds().centreX(),
                figureMask(open, background).bounds().centreX(), STANDING_TOLERANCE);
}

// Nothing drawn into an unmapped window can be seen: while it is hidden the
// game shows no frame, and its frame loop runs on (that each such frame
// sleeps out its time is pinned by the frame-loop test in tests/game).
// Mapped again, it draws again.
TEST_F(Play, AHiddenWindowGetsNoFramesWhileTheLoopRunsOn)
{
    const std::string id = std::to_string(window);
    // Two seconds of frames at 60 a second.
    constexpr uint64_t STRETCH = 120;

    // The frame that takes in the event already draws nothing, so every
    // frame shown so far has been counted once the event is in the queue.
    const uint64_t hidden = swaps.windowHidden();
    ASSERT_TRUE(server.xdotool({"windowunmap", "--sync", id}));
    ASSERT_TRUE(swaps.waitWindowHidden(hidden + 1)) << "the game was not told";
    const uint64_t shown = swaps.frames();
    const uint64_t loops = swaps.loops();
    ASSERT_TRUE(swaps.waitLoops(loops + STRETCH)) << "the frame loop stopped";
    EXPECT_EQ(swaps.frames(), shown) << "frames shown in a hidden window";
    EXPECT_TRUE(game->running());

    const uint64_t mapped = swaps.windowShown();
    ASSERT_TRUE(server.xdotool({"windowmap", "--sync", id}));
    ASSERT_TRUE(swaps.waitWindowShown(mapped + 1)) << "the game was not told";
    ASSERT_TRUE(swaps.waitFrames(2)) << "drawing did not resume";
    const Picture again = shot();
    EXPECT_GT(again.fractionMatching(background, SCENE_TOP, WATERLINE, 40), 0.9);
    EXPECT_NEAR(figureMask(again, background).bounds().centreX(), START_POSITION.x, 15.0f);
}
