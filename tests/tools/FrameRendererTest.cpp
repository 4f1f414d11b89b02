// The tools' off-screen drawing of a pose (quib-render's pictures, the
// content tests' view of the figure): a half-transparent part keeps its
// colour in the straight-alpha picture instead of coming out darkened. The
// box quib-render measures: one pass over the frames however long the
// animation runs, and a refusal, with what did not fit, for corners no
// picture can hold.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "render/CornerBox.h"
#include "tests/support/FigureSetBuilder.h"
#include "tests/support/GlReadBack.h"
#include "tools/animtools/FrameRenderer.h"
#include "tools/animtools/FrameSteps.h"

TEST(FrameRenderer, HalfTransparentPartsKeepTheirColour)
{
    // One 8 x 8 part of one colour, drawn 16 x 16 at alpha 0.5.
    QuibMotion set;
    FigureSetBuilder()
        .part(glm::vec4(0.0f, 0.0f, 8.0f, 8.0f),
              FigureSetBuilder::box({-8.0f, -8.0f}, {8.0f, 8.0f}))
        .animation("still", {0, 100})
        .keys([](int, int, Key& key) { key.alpha = 0.5f; })
        .finish(set);
    std::vector<uint8_t> sheet(8 * 8 * 4);
    for (size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = 200;
        sheet[i + 1] = 100;
        sheet[i + 2] = 50;
        sheet[i + 3] = 255;
    }
    set.sheet.id = createRgbaTexture(8, 8, sheet, GL_NEAREST);
    set.sheet.width = set.sheet.height = 8;

    QuibPlayer player;
    player.Init("", glm::vec2(0.0f, 0.0f), &set, nullptr);
    player.Set_Animation("still", false);
    player.Animate();
    FrameRenderer renderer;
    ASSERT_TRUE(renderer.Init(32, 32));
    std::vector<uint8_t> rgba;
    renderer.Draw(player, set, -16, -16, rgba);
    renderer.Dispose();
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);

    const uint8_t* centre = &rgba[(16 * 32 + 16) * 4];
    EXPECT_NEAR(centre[3], 128, 2);
    EXPECT_NEAR(centre[0], 200, 3);
    EXPECT_NEAR(centre[1], 100, 3);
    EXPECT_NEAR(centre[2], 50, 3);
    const uint8_t* corner = &rgba[0];
    EXPECT_EQ(corner[3], 0) << "outside the part the picture stays transparent";
    EXPECT_EQ(drainGlErrors(), 0);
}

namespace {

// One part with corners at (-half, -half) .. (half, half) about its origin,
// which moves from `from` to `to` between keys at 0 and `endMs`.
void makeMovingPart(QuibMotion& set, glm::vec2 half, glm::vec2 from, glm::vec2 to, int endMs,
                    bool looping)
{
    set.part_count = set.max_parts = 1;
    set.parts.assign(1, SpritePart());
    SpritePart& part = set.parts[0];
    part.rectangle = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    part.local_points[0] = glm::vec2(-half.x, -half.y);
    part.local_points[1] = glm::vec2(half.x, -half.y);
    part.local_points[2] = glm::vec2(half.x, half.y);
    part.local_points[3] = glm::vec2(-half.x, half.y);
    QuibAnimation moving;
    moving.key_count = 2;
    moving.looping = looping;
    moving.times = {0, endMs};
    moving.end_part = 1;
    moving.keys.assign(1, std::vector<Key>(2));
    for (int k = 0; k < 2; k++) {
        Key& key = moving.keys[0][k];
        key.active = true;
        key.alpha = 1.0f;
        key.scale = glm::vec2(1.0f, 1.0f);
        key.pos = k == 0 ? from : to;
    }
    set.animations.assign(1, moving);
    set.total_animations = 1;
    set.dictionary.clear();
    set.dictionary.emplace("moving", 0);
}

void play(QuibPlayer& player, QuibMotion& set)
{
    player.Init("", glm::vec2(0.0f, 0.0f), &set, nullptr);
    player.Set_Animation("moving", false);
}

} // namespace

TEST(FrameRenderer, BoundsTakeOnePassOverALongRange)
{
    // The part moves 1000 pixels over 1.2e8 frames: every frame of the range
    // needs the whole walk up to it, which seeking to each frame anew would
    // repeat.
    QuibMotion set;
    makeMovingPart(set, glm::vec2(2.0f, 3.0f), glm::vec2(0.0f), glm::vec2(1000.0f, 0.0f),
                   2000000000, false);
    QuibPlayer player;
    play(player, set);
    const long long frames = 20000;
    FrameSteps steps(player, 1, frames);
    CornerBox corners;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(FrameRenderer::Bounds(steps, corners, left, top, width, height));
    EXPECT_EQ(steps.seeks, 1);
    EXPECT_EQ(steps.steps, frames - 1);
    EXPECT_EQ(steps.frame, frames);
    // 20000 frames move the part 1000 * 20000 / 1.2e8 of a pixel.
    EXPECT_EQ(left, -3);
    EXPECT_EQ(top, -4);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 8);
}

TEST(FrameRenderer, StepsGiveThePosesSeekingGives)
{
    // Frames 3 to 90 of a 60-frame animation, looping and not (then it holds
    // its last key from frame 60).
    for (const bool looping : {false, true}) {
        QuibMotion set;
        makeMovingPart(set, glm::vec2(1.0f), glm::vec2(0.0f), glm::vec2(60.0f, 30.0f), 1000,
                       looping);
        QuibPlayer walked, sought;
        play(walked, set);
        play(sought, set);
        FrameSteps steps(walked, 3, 90);
        long long frame = 3;
        while (steps.Next()) {
            ASSERT_EQ(steps.frame, frame);
            sought.Seek_Frame(frame);
            for (int c = 0; c < 4; c++)
                ASSERT_EQ(walked.finals[0].corners[c], sought.finals[0].corners[c])
                    << "frame " << frame << (looping ? ", looping" : "");
            ASSERT_EQ(walked.finished, sought.finished);
            frame++;
        }
        EXPECT_EQ(frame, 91);
    }
}

TEST(FrameRenderer, AStopEndsTheWalk)
{
    QuibMotion set;
    makeMovingPart(set, glm::vec2(1.0f), glm::vec2(0.0f), glm::vec2(1.0f), 2000000000, false);
    QuibPlayer player;
    play(player, set);
    FrameSteps steps(player, 1, 1000000);
    int asked = 0;
    steps.stop = [&asked] { return ++asked > 10; };
    CornerBox corners;
    int left = 0, top = 0, width = 0, height = 0;
    EXPECT_FALSE(FrameRenderer::Bounds(steps, corners, left, top, width, height));
    EXPECT_TRUE(steps.stopped);
    EXPECT_EQ(steps.frame, 10);
    EXPECT_EQ(steps.seeks + steps.steps, 10);
}

TEST(FrameRenderer, BoundsRefuseWhatNoPictureHolds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        glm::vec2 half;
        glm::vec2 from, to;
        bool fits;
        long long farAway, notFinite;
        int width; // of the picture, when known
    } cases[] = {
        {"a million pixels out", glm::vec2(1.0f), glm::vec2(1.0e6f, 0.0f), glm::vec2(1.0e6f, 0.0f),
         true, 0, 0, 5},
        {"2e9 out", glm::vec2(1.0f), glm::vec2(2.0e9f, 0.0f), glm::vec2(2.0e9f, 0.0f), false, 4, 0,
         0},
        {"-3.4e38 out", glm::vec2(1.0f), glm::vec2(0.0f, -3.4e38f), glm::vec2(0.0f, -3.4e38f),
         false, 4, 0, 0},
        {"scaled to 1e30", glm::vec2(1.0e30f), glm::vec2(0.0f), glm::vec2(0.0f), false, 4, 0, 0},
        {"at infinity", glm::vec2(1.0f), glm::vec2(inf, 0.0f), glm::vec2(inf, 0.0f), false, 0, 4,
         0},
        {"not a number", glm::vec2(1.0f), glm::vec2(0.0f, nan), glm::vec2(0.0f, nan), false, 0, 4,
         0},
        {"5000 pixels wide", glm::vec2(2500.0f, 1.0f), glm::vec2(0.0f), glm::vec2(0.0f), false, 0,
         0, 5002},
    };
    for (const auto& c : cases) {
        QuibMotion set;
        makeMovingPart(set, c.half, c.from, c.to, 1000, false);
        QuibPlayer player;
        play(player, set);
        FrameSteps steps(player, 1, 1);
        CornerBox corners;
        int left = 0, top = 0, width = 0, height = 0;
        EXPECT_EQ(FrameRenderer::Bounds(steps, corners, left, top, width, height), c.fits)
            << c.name;
        EXPECT_EQ(corners.farAway, c.farAway) << c.name;
        EXPECT_EQ(corners.notFinite, c.notFinite) << c.name;
        if (c.width > 0) {
            EXPECT_EQ(width, c.width) << c.name;
        }
    }
}
