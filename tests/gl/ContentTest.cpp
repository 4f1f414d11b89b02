// The committed game content: the character's animation file and sprite sheet
// load cleanly and hold what the game asks for, the feet stay on one ground
// line and do not skate, a turn leaves the body where it was, standing
// blinks now and then, blinking works the way the "b" key uses it, and the
// background keeps the help text readable and the water where the water pass
// works. Everything is read from assets/ as the game reads it, and frames are
// drawn the way quib-render draws them.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "anim/DrawnParts.h"
#include "anim/GameFigureTuning.h"
#include "anim/QuibClock.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Shaders.h"
#include "render/SpriteBatch.h"
#include "tests/support/TempFolder.h"
#include "tools/animtools/FrameRenderer.h"

namespace {

using Tuning = GameFigureTuning;

const glm::vec2 ORIGIN = Tuning::Position(); // where start-up places the figure
const std::string FIGURE = Tuning::FIGURE;
// Highest point of the waving waterline, in window pixels.
const float WATERLINE = (WATER_TOP - WAVE_HEIGHT) * static_cast<float>(Tuning::SCREEN_HEIGHT);

// RGBA pixels of a PNG, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

bool loadPicture(const std::string& path, Picture& picture)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr)
        return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr)
        return false;
    picture.width = s->w;
    picture.height = s->h;
    picture.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; y++) {
        const uint8_t* row =
            static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        std::copy(row, row + s->w * 4, picture.rgba.begin() + static_cast<size_t>(y) * s->w * 4);
    }
    SDL_FreeSurface(s);
    return true;
}

// Relative luminance of an sRGB colour given as 0..255 bytes.
double luminance(const uint8_t* c)
{
    double sum = 0.0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; k++) {
        const double v = c[k] / 255.0;
        sum += weight[k] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
}

// The figure set loaded from the committed file, with the rate and offset
// tuning start-up applies after loading.
struct Content : ::testing::Test {
    QuibMotion set;
    QuibPlayer player;
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    FrameRenderer renderer;
    const glm::vec2 rescale = Tuning::Scale();
    std::string printed;
    bool loaded = false;

    void SetUp() override
    {
        resetErrorRecord();
        ASSERT_TRUE(batch->Init(Tuning::SCREEN_WIDTH, Tuning::SCREEN_HEIGHT));
        ASSERT_TRUE(renderer.Init(320, 200));
        {
            ScopedChdir cd(QUIB_ASSETS_DIR);
            LogCapture out;
            loaded = set.Load_TXT("images/animation/QuibBreath1.txt", rescale);
            printed = out.stop();
        }
        ASSERT_TRUE(loaded) << printed;
        player.Init(FIGURE, ORIGIN, &set, batch.get());
        Tuning::Apply(player);
    }

    // The drawn record of the part with this name (null when not drawn).
    const Final* drawnPart(const std::string& name) const
    {
        const Final* found = nullptr;
        forEachDrawn(player, [&](int, const Final& F) {
            if (set.parts[F.part].name == name)
                found = &F;
        });
        return found;
    }

    const QuibAnimation& animation(const std::string& name) const
    {
        return set.animations[set.dictionary.at(FIGURE + name)];
    }

    // How far the eyes are shut: 0 open, 1 shut, in between while a mix
    // fades one picture of each eye into the other. Each eye's open and
    // closed pictures are drawn with alphas that add up to 1, and both eyes
    // go together.
    float eyesShut()
    {
        float open[2] = {0.0f, 0.0f}, shut[2] = {0.0f, 0.0f};
        forEachDrawn(player, [&](int, const Final& F) {
            const std::string& n = set.parts[F.part].name;
            const int eye = n.find("near") != std::string::npos ? 0 : 1;
            if (n == "eye_near_open" || n == "eye_far_open")
                open[eye] += F.alpha;
            if (n == "eye_near_closed" || n == "eye_far_closed")
                shut[eye] += F.alpha;
        });
        for (int eye = 0; eye < 2; eye++)
            EXPECT_NEAR(open[eye] + shut[eye], 1.0f, 0.02f) << "eye " << eye << " drawn once";
        EXPECT_NEAR(shut[0], shut[1], 0.02f) << "both eyes together";
        return shut[0];
    }

    // Left and right edge (window x relative to the figure's position) of
    // the parts `figure` draws whose names `take` accepts.
    template <class Take> glm::vec2 spanOf(const QuibPlayer& figure, Take take) const
    {
        glm::vec2 span(1e9f, -1e9f);
        forEachDrawn(figure, [&](int, const Final& F) {
            if (!take(set.parts[F.part].name))
                return;
            for (const glm::vec2& c : F.corners) {
                span.x = std::min(span.x, c.x);
                span.y = std::max(span.y, c.x);
            }
        });
        return span;
    }

    // Frames one loop of the animation takes at speed 1, plus one.
    int cycleFrames(const std::string& name) const
    {
        const QuibAnimation& a = animation(name);
        return static_cast<int>(std::ceil(a.duration / (a.rate * QuibClock::FRAME_MS))) + 2;
    }

    // Lowest row (window y, down) in which the figure, drawn as quib-render
    // draws it and laid over white, has a dark pixel: the soles' outline, not
    // the faint shadow under them. The picture covers 320 x 200 window pixels
    // from row 400, centred on the figure.
    int lowestInkRow()
    {
        const int left = -160, top = 400 - static_cast<int>(player.position.y);
        std::vector<uint8_t> picture;
        renderer.Draw(player, set, left, top, picture);
        for (int row = renderer.height - 1; row >= 0; row--)
            for (int x = 0; x < renderer.width; x++) {
                // The picture's colour is already weighted by its coverage.
                const uint8_t* p = &picture[(static_cast<size_t>(row) * renderer.width + x) * 4];
                uint8_t overWhite[3];
                for (int k = 0; k < 3; k++)
                    overWhite[k] = static_cast<uint8_t>(std::min(255, p[k] + 255 - p[3]));
                if (luminance(overWhite) < 0.25)
                    return static_cast<int>(player.position.y) + top + row;
            }
        return -1;
    }
};

} // namespace

TEST_F(Content, AnimationFileLoadsSilentlyWithTheGamesAnimationsAndSheet)
{
    EXPECT_EQ(printed, "");
    EXPECT_EQ(errorRecord, "0 errors");
    EXPECT_NE(set.sheet.id, 0u) << "the sheet named by the file loads from images/";

    std::set<int> indices;
    for (const char* name : {"idle", "walk", "blink"}) {
        ASSERT_EQ(set.dictionary.count(FIGURE + name), 1u) << name;
        const QuibAnimation& a = animation(name);
        indices.insert(set.dictionary.at(FIGURE + name));
        EXPECT_TRUE(a.looping) << name;
        EXPECT_GE(a.skeletal, 0) << name << " plays the figure's bones";
        EXPECT_GT(a.duration, 0.0f) << name;
    }
    // A bone and a slot per part, and a leg reaching for each foot.
    ASSERT_EQ(set.skeletons.size(), 1u);
    const QuibSkeleton& skeleton = set.skeletons[0];
    EXPECT_EQ(skeleton.bones.size(), static_cast<size_t>(set.part_count));
    EXPECT_EQ(skeleton.slots.size(), static_cast<size_t>(set.part_count));
    EXPECT_EQ(skeleton.constraints.size(), 2u);
    EXPECT_EQ(indices.size(), 3u) << "three different animations";
    EXPECT_EQ(set.total_animations, 3);

    // Parts lie inside the sheet, apart from each other, with a transparent
    // border inside their rectangle so no quad edge cuts through a drawing.
    Picture sheet;
    ASSERT_TRUE(loadPicture(std::string(QUIB_ASSETS_DIR) + "/images/CiderSheet.png", sheet));
    EXPECT_EQ(sheet.width, set.sheet.width);
    EXPECT_EQ(sheet.height, set.sheet.height);
    for (int i = 0; i < set.part_count; i++) {
        const glm::vec4 r = set.parts[i].rectangle;
        const std::string& name = set.parts[i].name;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.z > 2 && r.w > 2 && r.x + r.z <= sheet.width &&
                    r.y + r.w <= sheet.height)
            << name << " at " << r.x << "," << r.y << " size " << r.z << "x" << r.w;
        for (int j = 0; j < i; j++) {
            const glm::vec4 o = set.parts[j].rectangle;
            EXPECT_TRUE(r.x + r.z < o.x || o.x + o.z < r.x || r.y + r.w < o.y || o.y + o.w < r.y)
                << name << " touches " << set.parts[j].name;
        }
        const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
        const int x1 = x0 + static_cast<int>(r.z) - 1, y1 = y0 + static_cast<int>(r.w) - 1;
        int opaqueBorder = 0;
        for (int x = x0; x <= x1; x++)
            opaqueBorder += (sheet.at(x, y0)[3] != 0) + (sheet.at(x, y1)[3] != 0);
        for (int y = y0; y <= y1; y++)
            opaqueBorder += (sheet.at(x0, y)[3] != 0) + (sheet.at(x1, y)[3] != 0);
        EXPECT_EQ(opaqueBorder, 0) << name;
    }

    // Transparent pixels next to a drawing carry its colour, so linear
    // filtering with straight alpha blends towards the edge colour, not black.
    int fringe = 0;
    for (int y = 1; y + 1 < sheet.height; y++)
        for (int x = 1; x + 1 < sheet.width; x++) {
            const uint8_t* p = sheet.at(x, y);
            if (p[3] != 0)
                continue;
            for (const auto& d : {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1),
                                  std::make_pair(0, -1)}) {
                const uint8_t* n = sheet.at(x + d.first, y + d.second);
                if (n[3] < 128)
                    continue;
                for (int k = 0; k < 3; k++)
                    if (std::abs(p[k] - n[k]) > 64)
                        fringe++;
            }
        }
    EXPECT_EQ(fringe, 0) << "transparent pixels whose colour is far from the edge beside them";
}

TEST_F(Content, EveryFrameDrawsEachPartOnceWithTheFarLimbsBehind)
{
    // Every part but the hidden picture of each eye, each once, in every
    // frame of every animation; the far arm and leg behind the torso, the
    // near ones in front of it.
    for (const char* name : {"idle", "walk", "blink"}) {
        player.Set_Animation(name, false);
        for (int frame = 0; frame < cycleFrames(name); frame++) {
            player.Animate();
            std::map<std::string, int> position;
            int drawn = 0;
            forEachDrawn(player, [&](int at, const Final& F) {
                EXPECT_EQ(position.count(set.parts[F.part].name), 0u)
                    << name << " frame " << frame << ": " << set.parts[F.part].name;
                position[set.parts[F.part].name] = at;
                drawn++;
            });
            ASSERT_EQ(drawn, set.part_count - 2) << name << " frame " << frame;
            for (const char* limb :
                 {"arm_far_upper", "arm_far_lower", "leg_far_upper", "leg_far_lower", "foot_far"})
                EXPECT_LT(position.at(limb), position.at("torso")) << name << " " << limb;
            for (const char* limb : {"arm_near_upper", "arm_near_lower", "leg_near_upper",
                                     "leg_near_lower", "foot_near"})
                EXPECT_GT(position.at(limb), position.at("torso")) << name << " " << limb;
        }
    }
}

TEST_F(Content, FeetRestOnOneGroundLineInEveryAnimationAndDirection)
{
    int lowest = 10000, highest = -1;
    for (const char* name : {"idle", "walk", "blink"})
        for (bool mirrored : {false, true}) {
            player.Set_Animation(name, mirrored);
            int low = 10000, high = -1;
            for (int frame = 0; frame < cycleFrames(name); frame++) {
                player.Animate();
                const int row = lowestInkRow();
                ASSERT_GE(row, 0) << name << " frame " << frame;
                low = std::min(low, row);
                high = std::max(high, row);
            }
            EXPECT_LE(high - low, 2) << name << (mirrored ? " mirrored" : "")
                                     << ": the soles stay on the ground through the cycle";
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
    EXPECT_LE(highest - lowest, 2) << "idle, walk and blink share one ground line";
    EXPECT_LT(highest, WATERLINE - 10.0f) << "the figure stands on the shore, above the water";
    EXPECT_GT(lowest, ORIGIN.y + 100.0f);
}

TEST_F(Content, PlantedFootKeepsStillOnTheGroundWhileWalking)
{
    const char* const feet[2] = {"foot_near", "foot_far"};
    struct Case {
        float speed;
        bool mirrored;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.0f, true}, Case{2.0f, false}}) {
        player.Init(FIGURE, ORIGIN, &set, batch.get());
        player.speed = c.speed;
        player.Set_Animation("walk", c.mirrored);
        const float step = Tuning::WALK_STEP * rescale.x * c.speed * (c.mirrored ? 1.0f : -1.0f);

        // Three loops: world position of each foot's bottom edge per frame.
        const int frames = 3 * cycleFrames("walk");
        std::vector<glm::vec2> world[2];
        float ground = -1.0f;
        for (int f = 0; f < frames; f++) {
            player.position.x += step;
            player.Animate();
            for (int i = 0; i < 2; i++) {
                const Final* F = drawnPart(feet[i]);
                ASSERT_NE(F, nullptr) << feet[i];
                const glm::vec2 bottom = player.position + (F->corners[2] + F->corners[3]) * 0.5f;
                world[i].push_back(bottom);
                ground = std::max(ground, bottom.y);
            }
        }
        const std::string label =
            "speed " + std::to_string(c.speed) + (c.mirrored ? " walking right" : " walking left");
        for (int f = 1; f < frames; f++) {
            bool planted = false;
            for (int i = 0; i < 2; i++) {
                // Flat on the ground in both frames (a lifting foot leaves it at once).
                const bool down =
                    world[i][f].y > ground - 0.05f && world[i][f - 1].y > ground - 0.05f;
                if (!down)
                    continue;
                planted = true;
                EXPECT_NEAR(world[i][f].x, world[i][f - 1].x, 0.5f)
                    << label << " frame " << f << ": foot " << i << " skates";
            }
            EXPECT_TRUE(planted) << label << " frame " << f << ": no foot on the ground";
        }
    }
}

TEST_F(Content, HeldBlinkKeepsTheEyesShutThenOpensAndBlinksOnceALoop)
{
    // Holding "b": the game selects blink again before every frame's
    // playback step. From the start the eyes are shut at once.
    for (int frame = 0; frame < 60; frame++) {
        player.Set_Animation("blink", false);
        player.Animate();
        ASSERT_GE(eyesShut(), 0.99f) << "held, frame " << frame;
    }
    // Released: the eyes open within a quarter of a second and stay open
    // until the loop comes round, when they blink once.
    std::vector<bool> shutFrames;
    for (int frame = 0; frame < 2 * cycleFrames("blink"); frame++) {
        player.Animate();
        const float shut = eyesShut();
        EXPECT_TRUE(shut < 0.01f || shut > 0.99f)
            << "released, frame " << frame << ": no fade outside a mix";
        shutFrames.push_back(shut > 0.5f);
    }
    const auto firstOpen = std::find(shutFrames.begin(), shutFrames.end(), false);
    ASSERT_NE(firstOpen, shutFrames.end());
    EXPECT_LE(firstOpen - shutFrames.begin(), 15);
    int blinks = 0;
    for (size_t f = 1; f < shutFrames.size(); f++)
        blinks += shutFrames[f] && !shutFrames[f - 1];
    EXPECT_EQ(blinks, 2) << "one blink per loop over two loops";
    EXPECT_LE(std::count(shutFrames.begin(), shutFrames.end(), true), 3 * 15);

    // Held from standing or walking, the switches mix: the eyes close within
    // the mix into blink (130 ms at blink's rate 0.7: 12 frames) and stay
    // shut while "b" is down.
    for (const char* from : {"idle", "walk"}) {
        player.Set_Animation(from, false);
        for (int frame = 0; frame < 40; frame++)
            player.Animate();
        int closedBy = -1;
        for (int frame = 0; frame < 60; frame++) {
            player.Set_Animation("blink", false);
            player.Animate();
            const float shut = eyesShut();
            if (closedBy < 0 && shut >= 0.9f)
                closedBy = frame;
            if (closedBy >= 0) {
                EXPECT_GE(shut, 0.9f) << from << ", held frame " << frame;
            }
        }
        EXPECT_GE(closedBy, 0) << from;
        EXPECT_LE(closedBy, 12) << from << ": frames until the eyes are shut";
    }
}

TEST(ContentBackground, FillsTheWindowKeepsTheHelpTextReadableAndHoldsTheWater)
{
    Picture bg;
    ASSERT_TRUE(loadPicture(std::string(QUIB_ASSETS_DIR) + "/Images/background.png", bg));
    ASSERT_EQ(bg.width, Tuning::SCREEN_WIDTH);
    ASSERT_EQ(bg.height, Tuning::SCREEN_HEIGHT);

    // The help line: green (0, 1, 0.1) text from (10, 10), about 24 px tall.
    const uint8_t text[3] = {0, 255, 25};
    const double textLum = luminance(text);
    double worst = 1e9;
    for (int y = 0; y < 44; y++)
        for (int x = 0; x < 820; x++) {
            const double lum = luminance(bg.at(x, y));
            worst =
                std::min(worst, (std::max(lum, textLum) + 0.05) / (std::min(lum, textLum) + 0.05));
        }
    EXPECT_GE(worst, 4.5) << "contrast between the help text and the sky behind it";

    // Water from just above the waterline down; the ground line above it is not water.
    auto meanRow = [&](int y, double* mean) {
        mean[0] = mean[1] = mean[2] = 0.0;
        for (int x = 0; x < bg.width; x++)
            for (int k = 0; k < 3; k++)
                mean[k] += bg.at(x, y)[k] / static_cast<double>(bg.width);
    };
    double m[3];
    for (int y = static_cast<int>(std::ceil(WATERLINE)); y < bg.height; y += 4) {
        meanRow(y, m);
        EXPECT_GT(m[2], m[0] + 30.0) << "row " << y << " should be water";
    }
    meanRow(530, m);
    EXPECT_LT(m[2], m[0]) << "row 530, where the feet stand, is ground";
}

// The game turns the figure by mirroring it about its position: the body
// (torso and head) is centred there in every frame, so a turn moves it by
// at most 2 px, and a standing figure's feet stand evenly about it, so
// after a turn there is again a foot where each one was.
TEST_F(Content, TurnLeavesTheBodyInPlaceAndAStandingFigureOnTheSameFootprints)
{
    auto isBody = [](const std::string& n) { return n == "torso" || n == "head"; };
    auto centreOf = [](glm::vec2 span) { return 0.5f * (span.x + span.y); };
    QuibPlayer mirror;
    for (const char* name : {"idle", "walk", "blink"}) {
        // Fresh players: each animation from its start, not mixed in.
        player.Init(FIGURE, ORIGIN, &set, batch.get());
        mirror.Init(FIGURE, ORIGIN, &set, batch.get());
        player.Set_Animation(name, false);
        mirror.Set_Animation(name, true);
        float worstBody = 0.0f, worstFoot = 0.0f;
        for (int frame = 0; frame < cycleFrames(name); frame++) {
            player.Animate();
            mirror.Animate();
            worstBody = std::max(worstBody, std::fabs(centreOf(spanOf(mirror, isBody)) -
                                                      centreOf(spanOf(player, isBody))));
            float feet[2], turnedFeet[2];
            for (int i = 0; i < 2; i++) {
                auto isFoot = [i](const std::string& n) {
                    return n == (i == 0 ? "foot_near" : "foot_far");
                };
                feet[i] = centreOf(spanOf(player, isFoot));
                turnedFeet[i] = centreOf(spanOf(mirror, isFoot));
            }
            // Each foot of the turned figure stands where one foot stood.
            for (float turned : turnedFeet)
                worstFoot = std::max(
                    worstFoot, std::min(std::fabs(turned - feet[0]), std::fabs(turned - feet[1])));
        }
        EXPECT_LE(worstBody, 2.0f) << name << ": the body moves this far on a turn";
        if (std::string(name) != "walk") {
            EXPECT_LE(worstFoot, 2.0f) << name << ": a turned foot lands this far from either foot";
        }
    }
}

// Standing alone, the figure blinks once a loop on its own, briefly.
TEST_F(Content, StandingBlinksNowAndThenOnItsOwn)
{
    player.Set_Animation("idle", false);
    std::vector<bool> shutFrames;
    for (int frame = 0; frame < 2 * cycleFrames("idle"); frame++) {
        player.Animate();
        const float shut = eyesShut();
        EXPECT_TRUE(shut < 0.01f || shut > 0.99f) << "frame " << frame << ": no fade outside a mix";
        shutFrames.push_back(shut > 0.5f);
    }
    int blinks = 0, longest = 0, run = 0;
    for (size_t f = 0; f < shutFrames.size(); f++) {
        blinks += shutFrames[f] && (f == 0 || !shutFrames[f - 1]);
        run = shutFrames[f] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_FALSE(shutFrames[0]) << "standing starts with the eyes open";
    EXPECT_EQ(blinks, 2) << "one blink per loop over two loops";
    EXPECT_GE(longest, 4) << "a blink long enough to see";
    EXPECT_LE(longest, 15) << "a blink, not a nap";
    EXPECT_GE(cycleFrames("idle"), 4 * 60) << "now and then: seconds apart";
}
