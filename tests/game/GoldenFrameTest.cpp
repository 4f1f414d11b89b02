// Golden pictures of the real game: after a fixed number of frames and
// inputs the frame in the back buffer (read before the swap) is compared with
// a reference picture under tests/golden. The game counts frames, not time,
// so on one driver the same inputs draw the same frame.
//
// References are the frame scaled down to half size (2 x 2 pixel averages).
// A comparison passes when at most MAX_DIFFERING pixels differ by more than
// CHANNEL_TOLERANCE in some channel. A failing one writes the actual picture
// and a difference picture into golden-output/ in the test's working folder.
// QUIB_UPDATE_GOLDEN=1 writes new references instead.
//
// The game's globals start once per process, so the suite wants a process of
// its own, as CTest gives every test here.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "tests/support/GameSession.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/TestPictures.h"

namespace {

// Per-channel difference that counts as noise: linear filtering and blending
// on another build of the same driver move values by a few steps.
constexpr int CHANNEL_TOLERANCE = 12;
// Pixels (of 512 x 384) allowed beyond that tolerance. The smallest real
// change the test below makes, one eye moved by 2 px, touches about 75.
constexpr int MAX_DIFFERING = 16;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top first
};

// The back buffer at half size, rows top first.
Frame readHalfFrame()
{
    const int w = swidth, h = sheight;
    const std::vector<uint8_t> full = readPixels(0, 0, w, h); // rows bottom first
    Frame half;
    half.width = w / 2;
    half.height = h / 2;
    half.rgba.resize(static_cast<size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; y++) {
        for (int x = 0; x < half.width; x++) {
            for (int c = 0; c < 4; c++) {
                int sum = 0;
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++) {
                        const int row = h - 1 - (2 * y + dy);
                        sum += full[(static_cast<size_t>(row) * w + 2 * x + dx) * 4 + c];
                    }
                half.rgba[(static_cast<size_t>(y) * half.width + x) * 4 + c] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    for (size_t i = 3; i < half.rgba.size(); i += 4)
        half.rgba[i] = 255; // the window has no use for alpha
    return half;
}

int countDiffering(const Frame& a, const Frame& b)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height + 1;
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 3; c++)
            differs = differs || std::abs(a.rgba[i + c] - b.rgba[i + c]) > CHANNEL_TOLERANCE;
        count += differs;
    }
    return count;
}

// The reference dimmed, with the pixels beyond the tolerance in red.
Frame differencePicture(const Frame& reference, const Frame& actual)
{
    Frame diff = actual;
    for (size_t i = 0; i < diff.rgba.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 3; c++)
            differs =
                differs || std::abs(reference.rgba[i + c] - actual.rgba[i + c]) > CHANNEL_TOLERANCE;
        for (int c = 0; c < 3; c++)
            diff.rgba[i + c] = static_cast<uint8_t>(reference.rgba[i + c] / 4);
        if (differs) {
            diff.rgba[i] = 255;
            diff.rgba[i + 1] = 0;
            diff.rgba[i + 2] = 0;
        }
    }
    return diff;
}

std::string referencePath(const std::string& name)
{
    return std::string(QUIB_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

bool loadFrame(const std::string& path, Frame& frame)
{
    return readRgbaPng(path, frame.width, frame.height, frame.rgba);
}

// Passes when `actual` matches the reference `name`; otherwise writes the
// actual and the difference picture and says where they are.
::testing::AssertionResult matchesReference(const std::string& name, const Frame& actual)
{
    const std::string reference = referencePath(name);
    const char* update = getenv("QUIB_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        if (!writeRgbaPng(reference, actual.width, actual.height, actual.rgba))
            return ::testing::AssertionFailure() << "could not write " << reference;
        printf("wrote %s\n", reference.c_str());
        return ::testing::AssertionSuccess();
    }

    mkdir("golden-output", 0755);
    const std::string actualPath = "golden-output/" + name + "-actual.png";
    Frame expected;
    if (!loadFrame(reference, expected)) {
        writeRgbaPng(actualPath, actual.width, actual.height, actual.rgba);
        return ::testing::AssertionFailure()
               << "no reference " << reference << " (QUIB_UPDATE_GOLDEN=1 writes it); actual in "
               << actualPath;
    }
    const int differing = countDiffering(expected, actual);
    if (differing <= MAX_DIFFERING)
        return ::testing::AssertionSuccess() << differing << " pixels differ";

    const std::string diffPath = "golden-output/" + name + "-diff.png";
    writeRgbaPng(actualPath, actual.width, actual.height, actual.rgba);
    if (expected.width == actual.width && expected.height == actual.height) {
        const Frame diff = differencePicture(expected, actual);
        writeRgbaPng(diffPath, diff.width, diff.height, diff.rgba);
    }
    char cwd[4096] = "";
    const std::string where = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" : "";
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ by more than " << CHANNEL_TOLERANCE
           << " (at most " << MAX_DIFFERING << " may); actual " << where << actualPath
           << ", difference " << where << diffPath;
}

class GoldenFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = startGameInAssets(); }
    static void TearDownTestSuite() { ShutDown(); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "start-up failed: " << errorRecord;
        reset();
    }

    // Back to the state right after start-up.
    void reset()
    {
        resetToStartState();
        waterTimer = 0.0f;
    }

    // Runs `frames` frames with `key` held from the first (0: none) and
    // returns the last one, read back before its swap. `beforeDraw` may
    // change the state just before the last frame is drawn.
    Frame frameAfter(int frames, SDL_Keycode key, const std::function<void()>& beforeDraw = {})
    {
        if (key != 0)
            pushKeyEvent(SDL_KEYDOWN, key);
        bool quit = false;
        Frame last;
        for (int i = 1; i <= frames; i++) {
            UpdateFrame(quit);
            if (i == frames && beforeDraw)
                beforeDraw();
            DrawFrame(waterTimer);
            if (i == frames)
                last = readHalfFrame();
            gfx_window.swap();
        }
        EXPECT_FALSE(quit);
        return last;
    }

    // The drawing position at which the slot showing the part `name` is drawn.
    int drawingPositionOf(const std::string& name)
    {
        const QuibPlayer& player = players[0];
        for (int i = 0; i < player.slot_count; i++) {
            const int slot = player.finals[i].order;
            if (slot >= 0 && slot < player.slot_count && !player.finals[slot].hidden &&
                quib->parts[player.finals[slot].part].name == name)
                return i;
        }
        return -1;
    }

    static bool started;
    float waterTimer = 0.0f;
};

bool GoldenFrames::started = false;

constexpr int STANDING_FRAMES = 30;

} // namespace

TEST_F(GoldenFrames, FramesMatchTheirReferences)
{
    const struct {
        const char* name;
        int frames;
        SDL_Keycode key;
    } scenes[] = {
        {"standing", STANDING_FRAMES, 0},
        {"walking-right", 40, SDLK_RIGHT},
        {"blinking", 6, SDLK_b},
    };
    for (const auto& scene : scenes) {
        reset();
        EXPECT_TRUE(matchesReference(scene.name, frameAfter(scene.frames, scene.key)));
    }
    EXPECT_FALSE(errorRecordHoldsFailure()) << errorRecord;
}

// Each of these small changes to what is drawn must fail the comparison with
// the standing reference: the tolerance lets driver noise through, not them.
TEST_F(GoldenFrames, SmallChangesFailTheComparison)
{
    Frame reference;
    ASSERT_TRUE(loadFrame(referencePath("standing"), reference));

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"figure 2 px to the right", [] { players[0].position.x += 2.0f; }},
        {"one eye 2 px to the left",
         [this] {
             const int at = drawingPositionOf("eye_far_open");
             ASSERT_GE(at, 0);
             Final& eye = players[0].finals[players[0].finals[at].order];
             for (glm::vec2& corner : eye.corners)
                 corner.x -= 2.0f;
         }},
        {"head drawn behind the torso",
         [this] {
             const int head = drawingPositionOf("head");
             const int torso = drawingPositionOf("torso");
             ASSERT_GE(head, 0);
             ASSERT_GE(torso, 0);
             ASSERT_GT(head, torso) << "the head is drawn after the torso";
             std::swap(players[0].finals[head].order, players[0].finals[torso].order);
         }},
        {"no reflection below the waterline",
         [] {
             // Distortion alone; the frame's own setting is skipped by
             // pointing it at no uniform.
             waterEffect.use();
             glUniform1i(justDistortLoc, 1);
             waterEffect.unuse();
             justDistortLoc = -1;
         }},
    };
    const int savedJustDistortLoc = justDistortLoc;
    for (const auto& c : changes) {
        reset();
        const Frame changed = frameAfter(STANDING_FRAMES, 0, c.change);
        justDistortLoc = savedJustDistortLoc;
        const int differing = countDiffering(reference, changed);
        // With room to spare, so that the limit is not a near miss.
        EXPECT_GT(differing, 2 * MAX_DIFFERING) << c.name << ": only " << differing << " differ";
    }
    // Unchanged, the same frame still matches.
    reset();
    EXPECT_LE(countDiffering(reference, frameAfter(STANDING_FRAMES, 0)), MAX_DIFFERING);
}
