// The game's frame loop on animation files with one slot at the ends of the
// float range (tests/support/HugeValueFiles.h). The sanitizer build fails on
// any undefined conversion of those numbers; here the frames themselves are
// checked: the render target is repainted only where the figure was, so a
// box computed wrongly from such a slot leaves stale pieces of the figure
// behind. A slot placed wholly off screen must give exactly the frames of
// the slot hidden, and after any of them the next frame must be exactly the
// one a fully repainted target gives.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/HugeValueFiles.h"
#include "tests/support/TempFolder.h"

namespace {

using Frame = std::vector<uint8_t>;

// Frames of one run: half of them standing, then walking right (mirrored).
constexpr int FRAMES = 8;

size_t differingBytes(const Frame& a, const Frame& b)
{
    if (a.size() != b.size())
        return a.size() + b.size();
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i++)
        count += a[i] != b[i];
    return count;
}

class HugeValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = startGameInAssets(); }
    static void TearDownTestSuite() { ShutDown(); }

    void SetUp() override { ASSERT_TRUE(started) << "start-up failed: " << errorRecord; }

    // Start-up's loading of the content again, with `text` as the animation
    // file.
    void load(const std::string& text)
    {
        writeFile(folder.file("QuibBreath1.txt"), text);
        const std::string savedFolder = animation_folder;
        animation_folder = folder.path() + "/";
        bool loaded = false;
        {
            ScopedChdir inAssets(QUIB_ASSETS_DIR);
            loaded = LoadContent();
        }
        animation_folder = savedFolder;
        ASSERT_TRUE(loaded) << errorRecord;
    }

    // `frames` frames from the start state, each read back before its swap.
    // With `repaintAll` the target is first painted in full, as after
    // start-up; without it the first frame repaints what the last one
    // covered.
    std::vector<Frame> play(int frames, bool repaintAll)
    {
        clearWindow();
        resetToStartState();
        if (repaintAll)
            renderTarget.repaint.Forget();
        float waterTimer = 0.0f;
        bool quit = false;
        std::vector<Frame> shown;
        for (int i = 0; i < frames; i++) {
            if (i == frames / 2 && frames > 1)
                pushKeyEvent(SDL_KEYDOWN, SDLK_RIGHT);
            UpdateFrame(quit);
            DrawFrame(waterTimer);
            shown.push_back(readPixels(0, 0, swidth, sheight));
            gfx_window.swap();
        }
        EXPECT_EQ(drainGlErrors(), 0);
        return shown;
    }

    // The water pass blends the target over what the window showed before
    // (where the figure's edges left the target's alpha below 1), so every
    // run starts from the same cleared window buffers.
    static void clearWindow()
    {
        GLfloat saved[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        for (int i = 0; i < 3; i++) {
            glClear(GL_COLOR_BUFFER_BIT);
            gfx_window.swap();
        }
        glClearColor(saved[0], saved[1], saved[2], saved[3]);
    }

    static bool started;
    TempDir folder;
};

bool HugeValues::started = false;

} // namespace

TEST_F(HugeValues, ASlotFarOffScreenDrawsTheFramesOfTheSlotHidden)
{
    load(hiddenSlotFile());
    const std::vector<Frame> hidden = play(FRAMES, true);
    int cases = 0;
    for (const HugeValueCase& c : hugeValueCases()) {
        if (!c.offScreen)
            continue;
        cases++;
        load(hugeValueFile(c));
        const std::vector<Frame> shown = play(FRAMES, true);
        ASSERT_EQ(shown.size(), hidden.size());
        for (size_t i = 0; i < shown.size(); i++)
            EXPECT_EQ(differingBytes(shown[i], hidden[i]), 0u) << c.name << ", frame " << i + 1;
    }
    EXPECT_GT(cases, 0);
}

TEST_F(HugeValues, TheFrameAfterHugeValuesLeavesNothingStale)
{
    load(hiddenSlotFile());
    const Frame clean = play(1, true).front();
    for (const HugeValueCase& c : hugeValueCases()) {
        load(hugeValueFile(c));
        play(FRAMES, true);
        load(hiddenSlotFile());
        EXPECT_EQ(differingBytes(play(1, false).front(), clean), 0u) << c.name;
    }
}
