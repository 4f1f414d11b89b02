// Mixing in the player (the blend from the pose at a switch into the new
// animation) and key curves in playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/DrawnParts.h"
#include "anim/KeyCurve.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempFolder.h"

namespace {

// Parts: 0 body, 1 eye (open), 2 shut (the closed eye), 3 hat.
// "stand": body at x 0, eye, hat; "walk": body at x 100, eye, hat, moving;
// "blink": body, shut instead of eye (its slot 1), hat, and the hat drawn
// below the body; "shot": a 50 ms one-shot of the body alone.
std::string slot(int part, float x, float y, int order, bool hidden = false)
{
    return "PART," + std::to_string(part) + "\nORDER," + std::to_string(order) +
           "\nK_SCALE,1,1\nK_ALPHA,1\nK_POS," + std::to_string(x) + "," + std::to_string(y) + "\n" +
           (hidden ? "NOT_ACTIVE,1\n" : "");
}

// Slots a key leaves out are hidden at their own drawing position.
std::string key(int k, int time, const std::string& slots, int listed = 3)
{
    std::string out = "KEY," + std::to_string(k) + "\nTIME," + std::to_string(time) + "\n" + slots;
    for (int s = listed; s < 4; s++)
        out += "PART,0\nORDER," + std::to_string(s) + "\nNOT_ACTIVE,1\n";
    return out;
}

std::string figureFile(const std::string& mixLines)
{
    std::string f =
        "SPRITESHEET_FILENAME,missing.png\nNUM_PARTS,4\nROOT_INDEX,0\nNUM_ANIMATIONS,4\n";
    const char* names[] = {"body", "eye", "shut", "hat"};
    for (int p = 0; p < 4; p++)
        f += "PART_INDEX," + std::to_string(p) + "\nPART_NAME," + names[p] +
             "\nPART_RECTANGLE,0,0,8,8\nLOCAL_POINTS_M1M2M3M4,0,0,10,0,10,10,0,10\n";
    f += mixLines;
    f += "ANIMATION_NAME,stand\nANIMATION_NUMBER,0\nLOOPING,1\nANIMATION_KEY_COUNT,2\n" +
         key(0, 0, slot(0, 0, 0, 0) + slot(1, 2, -20, 1) + slot(3, 0, -30, 2)) +
         key(1, 1000, slot(0, 0, 4, 0) + slot(1, 2, -16, 1) + slot(3, 0, -26, 2));
    f += "ANIMATION_NAME,walk\nANIMATION_NUMBER,1\nLOOPING,1\nANIMATION_KEY_COUNT,2\n" +
         key(0, 0, slot(0, 100, 0, 0) + slot(1, 102, -20, 1) + slot(3, 100, -30, 2)) +
         key(1, 500, slot(0, 140, 0, 0) + slot(1, 142, -20, 1) + slot(3, 140, -30, 2));
    f += "ANIMATION_NAME,blink\nANIMATION_NUMBER,2\nANIMATION_KEY_COUNT,1\n" +
         key(0, 0, slot(0, 0, 0, 1) + slot(2, 2, -20, 2) + slot(3, 0, -30, 0));
    f += "ANIMATION_NAME,shot\nANIMATION_NUMBER,3\nANIMATION_KEY_COUNT,2\n" +
         key(0, 0, slot(0, 0, 0, 0), 1) + key(1, 50, slot(0, 30, 0, 0), 1);
    return f;
}

const std::string MIXES = "MIX_DEFAULT,200\nMIX,stand,walk,300\nMIX,walk,stand,0\n";

// One drawn part: its name, alpha and corners, in drawing order.
struct Drawn {
    std::string part;
    float alpha;
    glm::vec2 corners[4];
};

std::vector<Drawn> drawn(const QuibPlayer& player)
{
    std::vector<Drawn> out;
    forEachDrawn(player, [&](int, const Final& F) {
        Drawn d{player.quib->parts[F.part].name, F.alpha, {}};
        std::copy(F.corners, F.corners + 4, d.corners);
        out.push_back(d);
    });
    return out;
}

std::vector<std::string> names(const std::vector<Drawn>& parts)
{
    std::vector<std::string> out;
    for (const Drawn& d : parts)
        out.push_back(d.part);
    return out;
}

const Drawn* find(const std::vector<Drawn>& parts, const std::string& name)
{
    for (const Drawn& d : parts)
        if (d.part == name)
            return &d;
    return nullptr;
}

// The largest distance between corners of the parts both show.
float largestMove(const std::vector<Drawn>& a, const std::vector<Drawn>& b)
{
    float most = 0.0f;
    for (const Drawn& x : a)
        if (const Drawn* y = find(b, x.part))
            for (int c = 0; c < 4; c++)
                most = std::max(most, glm::length(x.corners[c] - y->corners[c]));
    return most;
}

struct QuibMixPlay : ::testing::Test {
    TempDir dir;
    QuibMotion set;      // with MIXES
    QuibMotion plainSet; // the same figure without mix lines
    LogCapture quiet;

    void SetUp() override
    {
        writeFile(dir.file("mix.txt"), figureFile(MIXES));
        writeFile(dir.file("plain.txt"), figureFile(""));
        ASSERT_TRUE(set.Load_TXT(dir.file("mix.txt"), glm::vec2(1.0f)));
        ASSERT_TRUE(plainSet.Load_TXT(dir.file("plain.txt"), glm::vec2(1.0f)));
        resetErrorRecord();
    }
    void TearDown() override
    {
        quiet.stop();
        resetErrorRecord();
    }

    QuibPlayer playing(QuibMotion& on, const std::string& animation, int frames)
    {
        QuibPlayer p;
        p.Init("", glm::vec2(0.0f), &on, nullptr);
        p.Set_Animation(animation, false);
        for (int i = 0; i < frames; i++)
            p.Animate();
        return p;
    }
};

} // namespace

TEST_F(QuibMixPlay, EachPartMovesFromThePoseAtTheSwitchToTheNewAnimationsPose)
{
    QuibPlayer player = playing(set, "stand", 20);
    const std::vector<Drawn> before = drawn(player);
    player.speed = 1.5f;
    set.animations[1].rate = 0.8f;
    player.Set_Animation("walk", false);
    EXPECT_TRUE(player.Mixing());
    EXPECT_EQ(player.mix_ms, 300.0f);
    EXPECT_EQ(player.current_key, 0) << "the new animation starts at its first key";

    // The new animation alone, as a cut plays it.
    QuibPlayer alone = playing(plainSet, "walk", 0);
    alone.speed = 1.5f;
    plainSet.animations[1].rate = 0.8f;

    // 300 ms at 1.5 x 0.8 x 16.67 ms a frame: about 20 ms a frame, 15 frames.
    int frame = 1;
    for (; frame <= 20; frame++) {
        player.Animate();
        alone.Animate();
        const std::vector<Drawn> mixed = drawn(player);
        const std::vector<Drawn> target = drawn(alone);
        ASSERT_EQ(names(mixed), names(target)) << "frame " << frame;
        if (player.Mixing()) {
            EXPECT_NEAR(player.mix_elapsed, frame * 20.0f, 1e-3) << "frame " << frame;
            const float w = player.Mix_Weight();
            const float t = player.mix_elapsed / 300.0f;
            EXPECT_NEAR(w, t * t * (3 - 2 * t), 1e-6) << "smoothstep of the time, frame " << frame;
            for (size_t i = 0; i < mixed.size(); i++)
                for (int c = 0; c < 4; c++) {
                    const glm::vec2 expected =
                        (1 - w) * before[i].corners[c] + w * target[i].corners[c];
                    EXPECT_NEAR(mixed[i].corners[c].x, expected.x, 1e-3) << "frame " << frame;
                    EXPECT_NEAR(mixed[i].corners[c].y, expected.y, 1e-3) << "frame " << frame;
                }
        } else {
            EXPECT_FALSE(player.Mixing()) << "frame " << frame;
            EXPECT_EQ(player.Drawn_Count(), player.slot_count);
            for (size_t i = 0; i < mixed.size(); i++)
                EXPECT_EQ(
                    std::memcmp(mixed[i].corners, target[i].corners, sizeof target[i].corners), 0)
                    << "after the mix, the animation's own pose bit for bit";
            break;
        }
    }
    EXPECT_GE(frame, 15);
    EXPECT_LE(frame, 16);
    // The clock of the new animation ran as it does alone.
    EXPECT_EQ(player.timer, alone.timer);
    EXPECT_EQ(player.current_key, alone.current_key);
}

TEST_F(QuibMixPlay, APictureSwapSwitchesAtHalfWeightAndTheOldPictureStaysPut)
{
    QuibPlayer player = playing(set, "stand", 30);
    const std::vector<Drawn> before = drawn(player);
    const Drawn eyeBefore = *find(before, "eye");
    player.Set_Animation("blink", false); // the default, 200 ms
    ASSERT_TRUE(player.Mixing());

    int withEye = 0, withShut = 0;
    for (int frame = 1; player.Mixing(); frame++) {
        player.Animate();
        if (!player.Mixing())
            break;
        const std::vector<Drawn> mixed = drawn(player);
        const float w = player.Mix_Weight();
        // Never both pictures, never one half-transparent: the open eye,
        // old-only, is drawn as it was (just above the body it was drawn
        // above before) until half weight, the shut one from then on, in
        // blink's order.
        const Drawn* eye = find(mixed, "eye");
        const Drawn* shut = find(mixed, "shut");
        if (w < 0.5f) {
            ASSERT_NE(eye, nullptr) << "frame " << frame;
            EXPECT_EQ(shut, nullptr) << "frame " << frame;
            EXPECT_EQ(eye->alpha, 1.0f);
            EXPECT_EQ(std::memcmp(eye->corners, eyeBefore.corners, sizeof eye->corners), 0)
                << "the old picture keeps its corners, frame " << frame;
            EXPECT_EQ(names(mixed), (std::vector<std::string>{"hat", "body", "eye"}));
            withEye++;
        } else {
            ASSERT_NE(shut, nullptr) << "frame " << frame;
            EXPECT_EQ(eye, nullptr) << "frame " << frame;
            EXPECT_EQ(shut->alpha, 1.0f);
            EXPECT_EQ(names(mixed), (std::vector<std::string>{"shut", "hat", "body"}));
            withShut++;
        }
        ASSERT_LT(frame, 100);
    }
    // 12 frames: the smoothstep weight passes one half at the mix's middle.
    EXPECT_EQ(withEye, 6);
    EXPECT_EQ(withShut, 5);
    EXPECT_EQ(names(drawn(player)), (std::vector<std::string>{"shut", "hat", "body"}));
}

TEST_F(QuibMixPlay, MirroringAndMovingDuringAMixActOnTheMixedPoseAsAWhole)
{
    // Two players switch alike; one is mirrored at the switch, flips back
    // and forth during the mix and is moved every frame.
    QuibPlayer plain = playing(set, "stand", 12);
    QuibPlayer turned = playing(set, "stand", 0);
    turned.mirrored = true;
    for (int i = 0; i < 12; i++)
        turned.Animate();
    plain.Set_Animation("walk", false);
    turned.Set_Animation("walk", true);
    for (int frame = 1; frame <= 12; frame++) {
        turned.mirrored = frame % 3 != 0;
        turned.position.x += 7.0f;
        plain.Animate();
        turned.Animate();
        const std::vector<Drawn> a = drawn(plain);
        const std::vector<Drawn> b = drawn(turned);
        ASSERT_EQ(names(a), names(b));
        for (size_t i = 0; i < a.size(); i++)
            for (int c = 0; c < 4; c++) {
                const float x = turned.mirrored ? -b[i].corners[c].x : b[i].corners[c].x;
                EXPECT_EQ(x, a[i].corners[c].x) << "frame " << frame;
                EXPECT_EQ(b[i].corners[c].y, a[i].corners[c].y) << "frame " << frame;
            }
    }
}

TEST_F(QuibMixPlay, ASwitchDuringAMixStartsFromThePoseOnScreen)
{
    QuibPlayer player = playing(set, "stand", 10);
    player.Set_Animation("walk", false);
    for (int i = 0; i < 8; i++)
        player.Animate(); // about halfway: body near x 50
    ASSERT_TRUE(player.Mixing());
    const std::vector<Drawn> onScreen = drawn(player);
    player.Set_Animation("blink", false);
    player.Animate();
    const std::vector<Drawn> next = drawn(player);
    // One frame of a 200 ms mix moves the pose a little from what was shown,
    // never back to stand's pose or on to blink's (the body is 50 px from
    // both).
    EXPECT_LT(largestMove(onScreen, next), 2.0f);
    const Drawn* body = find(next, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->corners[0].x, 30.0f);

    // Asked for blink again every frame while mixing into it (a held key),
    // the player restarts blink's clock but keeps the mix: it ends one mix
    // time (200 ms, 12 frames) after the switch, not never.
    int mixedFrames = 1;
    for (; mixedFrames < 20 && player.Mixing(); mixedFrames++) {
        player.Set_Animation("blink", false);
        player.Animate();
        EXPECT_EQ(player.current_key, 0);
    }
    EXPECT_EQ(mixedFrames, 12);

    // Asked for again after that, each frame mixes from the pose on screen
    // into the first key: it settles there, with the fading eye gone and
    // nothing allocated.
    player.Set_Animation("blink", false);
    player.Animate();
    AllocationCounter allocations;
    for (int i = 0; i < 400; i++) {
        player.Set_Animation("blink", false);
        player.Animate();
        ASSERT_LE(player.Drawn_Count(), player.slot_count + 1);
    }
    EXPECT_EQ(allocations.count(), 0);
    const std::vector<Drawn> settled = drawn(player);
    EXPECT_EQ(names(settled), (std::vector<std::string>{"shut", "hat", "body"}));
    EXPECT_LT(largestMove(settled, drawn(playing(set, "blink", 1))), 0.5f);
}

TEST_F(QuibMixPlay, CutsNoneAndSeeksPlayAsWithoutAMixTable)
{
    // walk -> stand is a cut (0 ms); a switch with nothing on screen, and
    // "none", do not mix; Seek_Frame drops a mix.
    QuibPlayer mixed = playing(set, "walk", 9);
    QuibPlayer plain = playing(plainSet, "walk", 9);
    auto sameDrawing = [&](const char* what) {
        const std::vector<Drawn> a = drawn(mixed);
        const std::vector<Drawn> b = drawn(plain);
        ASSERT_EQ(names(a), names(b)) << what;
        for (size_t i = 0; i < a.size(); i++)
            EXPECT_EQ(std::memcmp(a[i].corners, b[i].corners, sizeof a[i].corners), 0) << what;
    };
    mixed.Set_Animation("stand", false);
    plain.Set_Animation("stand", false);
    EXPECT_FALSE(mixed.Mixing());
    mixed.Animate();
    plain.Animate();
    sameDrawing("a cut");

    mixed.Set_Animation("none", false);
    mixed.Set_Animation("walk", false);
    plain.Set_Animation("walk", false);
    EXPECT_FALSE(mixed.Mixing()) << "nothing was on screen";
    mixed.Animate();
    plain.Animate();
    sameDrawing("after none");

    mixed.Set_Animation("blink", false);
    EXPECT_TRUE(mixed.Mixing());
    plain.Set_Animation("blink", false);
    ASSERT_TRUE(mixed.Seek_Frame(3));
    ASSERT_TRUE(plain.Seek_Frame(3));
    EXPECT_FALSE(mixed.Mixing());
    sameDrawing("a seek");
}

TEST_F(QuibMixPlay, AOneShotShorterThanTheMixIsMixedToItsEnd)
{
    QuibPlayer player = playing(set, "stand", 5);
    player.Set_Animation("shot", false); // 50 ms of animation, a 200 ms mix
    int frames = 0;
    while (player.Mixing() && frames < 100) {
        player.Animate();
        frames++;
    }
    EXPECT_GE(frames, 12) << "200 ms at 16.67 ms a frame";
    EXPECT_LE(frames, 13);
    EXPECT_TRUE(player.finished);
    const std::vector<Drawn> held = drawn(player);
    const Drawn* body = find(held, "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->corners[0].x, 30.0f) << "the held last key once the mix is done";
    EXPECT_EQ(body->alpha, 1.0f);
}

TEST(KeyCurveEase, CurvesMapTheFractionOfTime)
{
    KeyCurve linear;
    KeyCurve stepped;
    stepped.kind = KeyCurve::STEPPED;
    for (float f : {-0.5f, 0.0f, 0.3f, 0.999f, 1.0f, 1.7f}) {
        EXPECT_EQ(linear.Ease(f), f);
        EXPECT_EQ(stepped.Ease(f), f >= 1.0f ? 1.0f : 0.0f) << f;
    }

    // Bezier: y(t) where x(t) = f, against a fine search of t in doubles.
    struct Case {
        float x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0.42f, 0.0f, 0.58f, 1.0f}, {0.25f, 0.1f, 0.25f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 0.0f},   {0.3f, -0.6f, 0.7f, 1.6f},  {0.0f, 0.0f, 0.0f, 0.0f},
    };
    auto cubic = [](double a, double b, double t) {
        return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
    };
    for (const Case& c : cases) {
        KeyCurve curve;
        curve.kind = KeyCurve::BEZIER;
        curve.x1 = c.x1;
        curve.y1 = c.y1;
        curve.x2 = c.x2;
        curve.y2 = c.y2;
        EXPECT_EQ(curve.Ease(0.0f), 0.0f);
        EXPECT_EQ(curve.Ease(1.0f), 1.0f);
        EXPECT_EQ(curve.Ease(-2.0f), 0.0f);
        EXPECT_EQ(curve.Ease(3.0f), 1.0f);
        for (int i = 1; i < 100; i++) {
            const double f = i / 100.0;
            double lo = 0, hi = 1;
            for (int k = 0; k < 60; k++) {
                const double mid = (lo + hi) / 2;
                (cubic(c.x1, c.x2, mid) < f ? lo : hi) = mid;
            }
            const double y = cubic(c.y1, c.y2, lo);
            // Where x is flat (x1 = 1, x2 = 0 at t = 1/2) y moves fast
            // against f: a looser bound there.
            const double tolerance = c.x1 == 1.0f ? 2e-2 : 2e-3;
            EXPECT_NEAR(curve.Ease(static_cast<float>(f)), y, tolerance)
                << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " at " << f;
        }
    }
}

TEST(KeyCurvePlay, CurvesEaseTheBlendButNotTheKeyFraction)
{
    TempDir dir;
    // One part moving from x 0 to x 100 over 1000 ms, once linear, once
    // stepped, once eased in and out.
    auto file = [](const std::string& curve) {
        return "SPRITESHEET_FILENAME,missing.png\nNUM_PARTS,1\nROOT_INDEX,0\nNUM_ANIMATIONS,1\n"
               "PART_INDEX,0\nLOCAL_POINTS_M1M2M3M4,0,0,1,0,1,1,0,1\n"
               "ANIMATION_NAME,a\nANIMATION_NUMBER,0\nANIMATION_KEY_COUNT,2\n"
               "KEY,0\nTIME,0\n" +
               curve +
               "PART,0\nK_SCALE,1,1\nK_ALPHA,1\nK_POS,0,0\n"
               "KEY,1\nTIME,1000\nPART,0\nK_SCALE,1,1\nK_ALPHA,1\nK_POS,100,0\n";
    };
    const char* curves[] = {"", "CURVE,LINEAR\n", "CURVE,STEPPED\n",
                            "CURVE,BEZIER,0.42,0,0.58,1\n"};
    std::vector<float> x[4];
    std::vector<float> fraction[4];
    LogCapture quiet;
    for (int c = 0; c < 4; c++) {
        writeFile(dir.file("a.txt"), file(curves[c]));
        QuibMotion set;
        ASSERT_TRUE(set.Load_TXT(dir.file("a.txt"), glm::vec2(1.0f)));
        QuibPlayer player;
        player.Init("", glm::vec2(0.0f), &set, nullptr);
        player.Set_Animation("a", false);
        for (int frame = 0; frame < 59; frame++) {
            player.Animate();
            x[c].push_back(player.finals[0].corners[0].x);
            fraction[c].push_back(player.Key_Fraction());
        }
    }
    quiet.stop();
    resetErrorRecord();
    for (int frame = 0; frame < 59; frame++) {
        const float t = fraction[0][frame];
        EXPECT_EQ(x[1][frame], x[0][frame]) << "CURVE,LINEAR is no curve at all";
        EXPECT_EQ(x[2][frame], 0.0f) << "stepped holds the first key, frame " << frame;
        EXPECT_EQ(fraction[3][frame], t) << "the key fraction stays the time's";
        if (t < 0.45f) {
            EXPECT_LT(x[3][frame], x[0][frame]) << "eased in, frame " << frame;
        }
        if (t > 0.55f) {
            EXPECT_GT(x[3][frame], x[0][frame]) << "eased out, frame " << frame;
        }
    }
    EXPECT_NEAR(x[3][29], x[0][29], 1.0f) << "the symmetric ease meets the line midway";
}
