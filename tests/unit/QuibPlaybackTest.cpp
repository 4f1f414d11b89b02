// Playback and the player's animation switching on figure sets built in code:
// time steps, key pairs, looping and holding, interpolation of every channel,
// hiding, mirroring, and staying inside the data of a malformed set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "anim/QuibClock.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/LogSink.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FigureSetBuilder.h"

namespace {

// Corner points of every part: distinct values in every component.
const FigureSetBuilder::Corners M = FigureSetBuilder::box({-1.0f, -2.0f}, {3.0f, 4.0f});

// Corner c of a slot showing part 0 with position P, scale S, no rotation and
// corner offset V.
glm::vec2 corner(int c, glm::vec2 P, glm::vec2 S, glm::vec2 V)
{
    // The offset is added last and is not scaled, so V is in the same units as P.
    return P + glm::vec2(M[c].x * S.x, M[c].y * S.y) + V;
}

// The tolerance absorbs float rounding in blended results. Tests that expect a key to be
// reproduced or a result to match bit for bit use EXPECT_EQ instead.
void expectNear(glm::vec2 actual, glm::vec2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// At speed 1 and rate 1 a call advances the timer by 1000/60 ms, about 16.67, so three calls land
// on 50 ms. That is why so many tests use keys at 0 and 100 and three calls: they get the exact
// middle of the pair.
void animate(QuibPlayer& player, int calls)
{
    for (int i = 0; i < calls; i++)
        player.Animate();
}

// The framework builds a new fixture for each test, so no set or player state carries over. The
// player works on the set through the pointer given to Init, and the set is declared first so that
// it is destroyed after the player.
struct Playback : ::testing::Test {
    QuibMotion set;
    QuibPlayer player;

    // Call this only once the set is finished, because Init sizes the finals from it. Init also
    // puts speed back to 1, so a test that wants another speed must assign it after this call.
    // Init alone plays nothing; Set_Animation starts the playback.
    void start(const std::string& animation, bool mirrored = false)
    {
        player.Init("", glm::vec2(0.0f, 0.0f), &set, nullptr);
        player.Set_Animation(animation, mirrored);
    }
};

} // namespace

TEST_F(Playback, MidpointAfterThreeStepsBlendsEveryChannel)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 100}).finish(set);
    QuibAnimation& A = set.animations[0];
    Key& ka = A.keys[0][0];
    Key& kb = A.keys[0][1];
    ka.alpha = 0.2f;
    kb.alpha = 0.6f;
    kb.pos = glm::vec2(10.0f, 20.0f);
    kb.scale = glm::vec2(3.0f, 5.0f);
    // Key 0 keeps zero offsets, so halfway each corner has half of its own entry: corner 0 gets
    // (1, 2) and corner 3 gets (0, -5). Different values per corner reveal a mix-up between
    // corners.
    const glm::vec2 offB[4] = {{2.0f, 4.0f}, {-2.0f, 6.0f}, {8.0f, 0.0f}, {0.0f, -10.0f}};
    for (int c = 0; c < 4; c++)
        kb.vert_off[c] = offB[c];

    start("a");
    // 50 of 100 ms is a fraction of 0.5, which gives alpha (0.2 + 0.6) / 2 = 0.4, position (5, 10)
    // and scale ((1 + 3) / 2, (1 + 5) / 2) = (2, 3).
    animate(player, 3);

    EXPECT_NEAR(player.timer, 50.0f, 1e-4f);
    EXPECT_EQ(player.current_key, 0);
    EXPECT_EQ(player.next_key, 1);
    const Final& F = player.finals[0];
    EXPECT_FALSE(F.hidden);
    EXPECT_EQ(F.part, 0);
    EXPECT_NEAR(F.alpha, 0.4f, 1e-6f);
    for (int c = 0; c < 4; c++)
        expectNear(F.corners[c], corner(c, {5.0f, 10.0f}, {2.0f, 3.0f}, offB[c] * 0.5f),
                   "corner " + std::to_string(c));
}

TEST_F(Playback, PassingTheLaterKeyMovesByOnePairAndExtrapolates)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 10, 20, 30}).finish(set);
    QuibAnimation& A = set.animations[0];
    // The distance between neighbouring keys differs from pair to pair (10, 30, -40), so blending
    // with the wrong pair would put the part somewhere else.
    const float xs[4] = {0.0f, 10.0f, 40.0f, 0.0f};
    for (int k = 0; k < 4; k++)
        A.keys[0][k].pos = glm::vec2(xs[k], 0.0f);

    start("a");
    player.speed = 2.0f; // 33.3 ms per step: past keys 1 and 2 at once
    player.Animate();
    EXPECT_EQ(player.current_key, 1);
    EXPECT_EQ(player.next_key, 2);
    // The fraction is not clamped to 1. With the timer at 33.3 it is 23.3 / 10, so x becomes 10 +
    // 2.33 * 30, about 80, far beyond key 2 at 40.
    const float f1 = (player.timer - 10.0f) / 10.0f; // about 2.33
    EXPECT_GT(f1, 2.0f);
    expectNear(player.finals[0].corners[0], corner(0, {10.0f + f1 * 30.0f, 0.0f}, {1, 1}, {0, 0}),
               "extrapolated past key 2");

    // The timer is now about 66.7, past the last key at 30, yet the pair again moves on by just
    // one.
    player.Animate();
    EXPECT_EQ(player.current_key, 2);
    EXPECT_EQ(player.next_key, 3);
}

TEST_F(Playback, LoopingAnimationReturnsToTheFirstPairWithTimerZero)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 20}).looping().finish(set);
    QuibAnimation& A = set.animations[0];
    A.keys[0][1].pos = glm::vec2(50.0f, 50.0f);

    start("a");
    player.Animate();
    EXPECT_EQ(player.current_key, 0);
    EXPECT_EQ(player.next_key, 1);
    // The 13.3 ms beyond the end are dropped, not carried into the next round. With the timer at
    // exactly 0 the fraction is 0, so the corner can be compared with M[0] without a tolerance.
    player.Animate(); // 33.3 ms > 20 ms
    EXPECT_EQ(player.current_key, 0);
    EXPECT_EQ(player.next_key, 1);
    EXPECT_EQ(player.timer, 0.0f);
    EXPECT_FALSE(player.finished);
    EXPECT_EQ(player.finals[0].corners[0], M[0]) << "back at key 0";
}

TEST_F(Playback, NonLoopingAnimationHoldsItsLastKeyExactly)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 20}).finish(set);
    QuibAnimation& A = set.animations[0];
    Key& kb = A.keys[0][1];
    kb.pos = glm::vec2(7.3f, -2.9f);
    kb.scale = glm::vec2(1.7f, 0.3f);
    kb.alpha = 0.77f;
    kb.vert_off[2] = glm::vec2(0.11f, 0.13f);

    start("a");
    // Capturing starts after start(), so the expected empty output covers only the Animate calls,
    // including the one that reaches the end.
    LogCapture out;
    animate(player, 2);
    EXPECT_EQ(out.stop(), "");
    EXPECT_TRUE(player.finished);
    // At the end both indices name the last key and the timer is set back from 33.3 to that key's
    // time. Blending a key with itself must give its values without rounding error, hence the
    // exact comparisons below.
    EXPECT_EQ(player.current_key, 1);
    EXPECT_EQ(player.next_key, 1);
    EXPECT_EQ(player.timer, 20.0f);
    // This has to be a copy: the further Animate calls below work on the same record, and a
    // reference would only compare it with itself.
    const Final held = player.finals[0];
    EXPECT_EQ(held.alpha, 0.77f);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(held.corners[c],
                  kb.pos + glm::vec2(M[c].x * kb.scale.x, M[c].y * kb.scale.y) + kb.vert_off[c])
            << "corner " << c;

    animate(player, 5);
    EXPECT_EQ(player.timer, 20.0f);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(player.finals[0].corners[c], held.corners[c]);
}

// Keys are indexed by slot first, then by key. An inactive next key still supplies values to blend
// towards: slot 1 goes from alpha 1 to 0 and from x = 0 to 40, so halfway it is shown with alpha
// 0.5 at x = 20.
TEST_F(Playback, OnlyTheCurrentKeyDecidesWhetherASlotIsShown)
{
    FigureSetBuilder().parts(2, M).animation("a", {0, 100}).finish(set);
    QuibAnimation& A = set.animations[0];
    A.keys[0][0].active = false; // slot 0: hidden now, shown in the next key
    A.keys[1][1].active = false; // slot 1: shown now, hidden in the next key
    A.keys[1][1].alpha = 0.0f;
    A.keys[1][1].pos = glm::vec2(40.0f, 0.0f);

    start("a");
    animate(player, 3);
    EXPECT_TRUE(player.finals[0].hidden);
    EXPECT_FALSE(player.finals[1].hidden);
    EXPECT_EQ(player.finals[1].part, 1);
    EXPECT_NEAR(player.finals[1].alpha, 0.5f, 1e-6f);
    expectNear(player.finals[1].corners[0], corner(0, {20.0f, 0.0f}, {1, 1}, {0, 0}),
               "blends towards the inactive key");
}

TEST_F(Playback, FaintSlotsAreHiddenAndAlphaIsCappedAtOne)
{
    struct Case {
        float a, b; // alpha of the two keys; the step lands on the midpoint
        bool hidden;
        float alpha; // when shown
    };
    // The midpoints are 0.005, which is faint enough to hide the slot, 1.3, which is cut to 1, and
    // 0.5, which passes unchanged. The alpha of a hidden slot is not checked.
    const Case cases[] = {
        {0.0f, 0.01f, true, 0.0f},
        {1.0f, 1.6f, false, 1.0f},
        {0.5f, 0.5f, false, 0.5f},
    };
    for (const Case& c : cases) {
        QuibMotion s;
        FigureSetBuilder().parts(1, M).animation("a", {0, 100}).finish(s);
        QuibAnimation& A = s.animations[0];
        A.keys[0][0].alpha = c.a;
        A.keys[0][1].alpha = c.b;
        QuibPlayer p;
        p.Init("", glm::vec2(0.0f), &s, nullptr);
        p.Set_Animation("a", false);
        animate(p, 3);
        EXPECT_EQ(p.finals[0].hidden, c.hidden) << c.a << " to " << c.b;
        if (!c.hidden) {
            EXPECT_NEAR(p.finals[0].alpha, c.alpha, 1e-6f) << c.a << " to " << c.b;
        }
    }
}

TEST_F(Playback, RotationIsInterpolatedAsAPlainNumber)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 100}).finish(set);
    // With this corner at (1, 0) and scale 1, a turn by R puts it at the key position plus (cos R,
    // sin R), so the angle can be read straight from the result.
    set.parts[0].local_points[0] = glm::vec2(1.0f, 0.0f);
    QuibAnimation& A = set.animations[0];
    A.keys[0][0].rot = 3.0f;
    A.keys[0][1].rot = -3.0f;
    A.keys[0][0].pos = A.keys[0][1].pos = glm::vec2(10.0f, 10.0f);

    start("a");
    animate(player, 3); // halfway: 0 rad, not pi
    expectNear(player.finals[0].corners[0], {11.0f, 10.0f}, "turned through 0");

    // Starting again takes the timer back to 0; without it the next call would continue from 50
    // ms.
    start("a");
    animate(player, 1); // f = 1/6: 2.0 rad
    const float R = 3.0f - 6.0f * (player.timer / 100.0f);
    expectNear(player.finals[0].corners[0], {10.0f + std::cos(R), 10.0f + std::sin(R)},
               "rotated corner");
}

TEST_F(Playback, MirroringNegatesEveryXIncludingOffsets)
{
    FigureSetBuilder().parts(1, M).animation("a", {0, 100}).finish(set);
    QuibAnimation& A = set.animations[0];
    // The animation's own offset is set as well, so the comparison also covers the x that does not
    // come from a key.
    A.offset = glm::vec2(5.0f, 7.0f);
    A.keys[0][0].rot = 0.4f;
    A.keys[0][1].rot = 0.9f;
    A.keys[0][1].pos = glm::vec2(12.0f, -3.0f);
    for (int c = 0; c < 4; c++)
        A.keys[0][1].vert_off[c] = glm::vec2(1.0f + c, 2.0f - c);

    QuibPlayer mirrored;
    mirrored.Init("", glm::vec2(0.0f), &set, nullptr);
    mirrored.Set_Animation("a", true);
    start("a", false);
    animate(player, 4);
    animate(mirrored, 4);
    // Changing the sign of a float loses nothing, so the mirrored x must be the exact negative and
    // y must be identical.
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(mirrored.finals[0].corners[c].x, -player.finals[0].corners[c].x) << c;
        EXPECT_EQ(mirrored.finals[0].corners[c].y, player.finals[0].corners[c].y) << c;
    }
    // Guards the check above: if x were 0, it would equal its own negative and the test would pass
    // without any mirroring.
    EXPECT_NE(player.finals[0].corners[0].x, 0.0f);
}

TEST_F(Playback, DoubleSpeedAtHalfRatePlaysLikeNormalSpeed)
{
    // Key k stands at (7k, 3k * k), for example (21, 27) for key 3. The steps in y grow, so a
    // wrong key pair shows up in the corners.
    const auto path = [](int, int k, Key& key) { key.pos = glm::vec2(k * 7.0f, k * k * 3.0f); };
    FigureSetBuilder()
        .parts(1, M)
        .animation("normal", {0, 40, 90, 100})
        .looping()
        .keys(path)
        .animation("half", {0, 40, 90, 100})
        .looping()
        .rate(0.5f)
        .keys(path)
        .finish(set);

    QuibPlayer half;
    half.Init("", glm::vec2(0.0f), &set, nullptr);
    half.Set_Animation("half", false);
    // The step is scaled by both rate and speed, here 0.5 * 2 = 1. Both factors are powers of two
    // and lose no precision, which is why the timers can be compared exactly.
    half.speed = 2.0f;
    start("normal");
    // Twelve steps make about 200 ms against a length of 100, so the comparison includes the
    // return to the first pair.
    for (int i = 0; i < 12; i++) {
        player.Animate();
        half.Animate();
        ASSERT_EQ(half.timer, player.timer) << "step " << i;
        ASSERT_EQ(half.current_key, player.current_key) << "step " << i;
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(half.finals[0].corners[c], player.finals[0].corners[c]) << "step " << i;
    }
}

TEST_F(Playback, TimerBeforeTheFirstKeyPrintsOncePerStep)
{
    // The timer starts at 0 whatever the time of the first key, so the first steps fall before 40
    // ms.
    FigureSetBuilder().parts(1, M).animation("a", {40, 100}).finish(set);
    start("a");
    LogCapture out;
    animate(player, 3); // 16.7 and 33.3 are before 40 ms, 50 is not
    const std::string line = "Error: somehow timer is less than t1 - check code for bugs\n";
    EXPECT_EQ(out.stop(), line + line);
}

// With one key there is no pair to blend. The key is shown from the first step on, and nothing is
// printed although the first two steps, at 16.7 and 33.3 ms, lie before its time of 50.
TEST_F(Playback, OneKeyAnimationHoldsItsKey)
{
    FigureSetBuilder().parts(1, M).animation("a", {50}).finish(set);
    QuibAnimation& A = set.animations[0];
    A.keys[0][0].pos = glm::vec2(3.0f, 4.0f);
    start("a");
    LogCapture out;
    animate(player, 10);
    EXPECT_EQ(out.stop(), "");
    EXPECT_FALSE(player.finals[0].hidden);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(player.finals[0].corners[c], glm::vec2(3.0f, 4.0f) + M[c]);
}

// Key_Fraction is the fraction Animate blends the key pair with, to the bit.
// Slot 0's keys stand at x = 0, 1, 0, 1, ... and slot 1's at 1, 0, 1, 0, ...
// on parts of no size, so the slot whose current key stands at 0 is placed
// exactly at the fraction, past the end of a pair and across a span of no
// time included.
TEST_F(Playback, KeyFractionIsTheFractionAnimateBlendsWith)
{
    // In 40 frames each case gets past its last key, so looping and holding are covered too. The
    // third case has a pair with no time between its keys, where a plain division by the span
    // would divide by zero.
    const struct {
        const char* name;
        std::vector<int> times;
        bool looping;
        float speed;
    } cases[] = {
        {"looping, uneven keys", {0, 100, 130, 400}, true, 1.0f},
        {"held at its end", {0, 70, 90}, false, 1.3f},
        {"two keys at one time", {0, 50, 50, 120}, true, 0.7f},
        {"one key", {0}, false, 1.0f},
    };
    for (const auto& c : cases) {
        FigureSetBuilder()
            .parts(2, FigureSetBuilder::box({0.0f, 0.0f}, {0.0f, 0.0f}))
            .animation("a", c.times)
            .looping(c.looping)
            .keys([](int slot, int k, Key& key) {
                key.pos = glm::vec2(static_cast<float>((slot + k) % 2), 0.0f);
            })
            .finish(set);
        start("a");
        player.speed = c.speed;
        int blended = 0;
        for (int frame = 1; frame <= 40; frame++) {
            player.Animate();
            const float f = player.Key_Fraction();
            // A held key has no pair, and its fraction is defined as 0. The slot positions say
            // nothing about a fraction here, so the frame is skipped.
            if (player.current_key == player.next_key) {
                EXPECT_EQ(f, 0.0f) << c.name << ", frame " << frame;
                continue;
            }
            // The index picks the slot that moves from 0 to 1. With current key 1, slot 1 stands
            // at (1 + 1) % 2 = 0 and goes to (1 + 2) % 2 = 1, so its x is the fraction itself. A
            // NaN would fail the comparison, as it never equals itself.
            const Final& exact = player.finals[player.current_key % 2];
            EXPECT_EQ(exact.corners[0].x, f) << c.name << ", frame " << frame;
            blended++;
        }
        // Without this, a player stuck on a single key would skip every frame above and still
        // pass.
        EXPECT_EQ(blended > 0, c.times.size() > 1) << c.name;
    }
    EXPECT_EQ(QuibPlayer().Key_Fraction(), 0.0f) << "no figure set";
}

TEST_F(Playback, MalformedSetsStayInsideTheirData)
{
    // Each case breaks a baseline of three slots over two parts' worth of
    // keys; the sanitizer build catches any read outside the stored data.
    struct Case {
        const char* what;
        // Applied after Set_Animation because that call sets the key pair and the slot count
        // itself and would undo some of the damage.
        std::function<void(QuibMotion&, QuibPlayer&)> breakIt; // after Set_Animation
        std::vector<bool> hidden;                              // slots 0..2
    };
    // The parts are numbered 0 to 2, so 3 is the first index past them. A fault in one slot hides
    // that slot alone, whereas a missing time list or animation hides them all. Counts that are
    // too large are limited to the data present, and the slots stay visible.
    const Case cases[] = {
        {"part past the parts",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].keys[1][0].part = 3; },
         {false, true, false}},
        {"negative part",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].keys[0][0].part = -1; },
         {true, false, false}},
        {"slot count beyond the keys",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].keys.resize(2); },
         {false, false, true}},
        {"slot keys shorter than the key count",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].keys[2].resize(1); },
         {false, false, true}},
        {"slot count beyond the finals",
         [](QuibMotion&, QuibPlayer& p) { p.slot_count = 50; },
         {false, false, false}},
        {"times shorter than the key count",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].key_count = 9; },
         {false, false, false}},
        {"key pair beyond the keys",
         [](QuibMotion&, QuibPlayer& p) {
             // Neither index lies within 0 to 1, yet all slots are expected to be shown: a bad
             // pair is brought back to usable keys and does not blank the figure.
             p.current_key = 7;
             p.next_key = -4;
         },
         {false, false, false}},
        {"no keys",
         [](QuibMotion& s, QuibPlayer&) { s.animations[0].times.clear(); },
         {true, true, true}},
        {"animation index past the animations",
         [](QuibMotion&, QuibPlayer& p) { p.anim_index = 5; },
         {true, true, true}},
    };
    for (const Case& c : cases) {
        QuibMotion s;
        FigureSetBuilder().parts(3, M).animation("a", {0, 100}).finish(s);
        QuibPlayer p;
        p.Init("", glm::vec2(0.0f), &s, nullptr);
        p.Set_Animation("a", false);
        c.breakIt(s, p);
        animate(p, 3);
        // The finals keep their three parts plus one record whatever was broken. The assertion
        // stops the test before the loop could index a shorter vector.
        ASSERT_EQ(p.finals.size(), 4u) << c.what;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(p.finals[i].hidden, c.hidden[i]) << c.what << ", slot " << i;
    }
}

TEST_F(Playback, AnimateAllocatesNothing)
{
    FigureSetBuilder().parts(8, M).animation("a", {0, 30, 60}).looping().finish(set);
    QuibAnimation& A = set.animations[0];
    // A nonzero angle makes Animate go through real rotations while allocations are counted.
    for (auto& slot : A.keys)
        slot[1].rot = 1.0f;
    start("a");
    // Created after the set is built and the animation started, since those may allocate; only the
    // Animate calls are measured. Twenty steps are about 333 ms, so the 60 ms loop also wraps
    // several times.
    AllocationCounter allocations;
    animate(player, 20);
    EXPECT_EQ(allocations.count(), 0);
}

TEST_F(Playback, InitAttachesWithoutPlaying)
{
    FigureSetBuilder().parts(4, M).animation("a", {0, 100}).finish(set);
    // Every field is first given a value Init must replace, and the finals are made longer than
    // needed, so the checks cannot pass on leftover defaults.
    player.finished = player.playing = player.mirrored = true;
    player.speed = 3.0f;
    player.finals.resize(20);
    player.Init("Fig", glm::vec2(3.0f, 4.0f), &set, nullptr);
    EXPECT_EQ(player.name, "Fig");
    EXPECT_EQ(player.position, glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(player.speed, 1.0f);
    EXPECT_FALSE(player.finished || player.playing || player.mirrored);
    EXPECT_EQ(player.current_key, 0);
    EXPECT_EQ(player.next_key, 1);
    ASSERT_EQ(player.finals.size(), 5u) << "max_parts + 1 records";
    for (const Final& F : player.finals)
        EXPECT_FALSE(F.hidden || F.order || F.part || F.alpha != 0.0f);

    // A marker value: if Animate computed this slot, it would overwrite the 0.25.
    player.finals[0].alpha = 0.25f;
    player.Animate();
    EXPECT_EQ(player.timer, 0.0f);
    EXPECT_EQ(player.finals[0].alpha, 0.25f) << "nothing plays before Set_Animation";
}

TEST_F(Playback, SetAnimationSelectsRestartsOrStops)
{
    FigureSetBuilder("Fig")
        .parts(4, M)
        .animation("idle", {0, 100})
        .animation("walk", {0, 100})
        .finish(set);
    QuibAnimation& walk = set.animations[1];
    // The end is exclusive, so the range 1 to 3 gives two slots.
    walk.first_part = 1;
    walk.end_part = 3;
    player.Init("Fig", glm::vec2(0.0f), &set, nullptr);

    player.Set_Animation("walk", true);
    EXPECT_EQ(player.anim_index, 1);
    EXPECT_EQ(player.slot_count, 2);
    EXPECT_TRUE(player.playing && player.mirrored);
    player.speed = 2.0f;
    animate(player, 2);
    // Choosing the animation that is already playing restarts it from its first pair and takes the
    // new mirrored value.
    player.Set_Animation("walk", false);
    EXPECT_EQ(player.timer, 0.0f);
    EXPECT_EQ(player.current_key, 0);
    EXPECT_EQ(player.next_key, 1);
    EXPECT_EQ(player.speed, 2.0f) << "speed is kept";
    player.Animate();
    EXPECT_FLOAT_EQ(player.timer, 2.0f * QuibClock::FRAME_MS) << "the new speed applies at once";

    // The name "none" stops playback and leaves the rest as it was: the true passed here is
    // ignored and the index stays on walk.
    player.Set_Animation("none", true);
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(player.mirrored) << "\"none\" leaves mirrored alone";
    EXPECT_EQ(player.anim_index, 1);

    LogCapture out;
    EXPECT_EQ(player.Find_Animation("none"), 0);
    EXPECT_EQ(player.Find_Animation("walk"), 1);
    EXPECT_EQ(out.stop(), "");
    // A second capture keeps the silent lookups above apart from the failing one. An unknown name
    // prints the message, falls back to animation 0 and plays that.
    LogCapture missing;
    player.Set_Animation("run", false);
    EXPECT_EQ(missing.stop(), "\nAnimation not found in dictionary.\n");
    EXPECT_EQ(player.anim_index, 0);
    EXPECT_TRUE(player.playing);
}

TEST_F(Playback, EndedAnimationPlaysAgainAfterSetAnimation)
{
    FigureSetBuilder().parts(1, M).animation("blink", {0, 20}).finish(set);
    start("blink");
    // The second step reaches 33.3 ms, past the end at 20, and the third finds the animation
    // already held.
    animate(player, 3);
    ASSERT_TRUE(player.finished);

    player.Set_Animation("blink", false);
    EXPECT_FALSE(player.finished);
    player.Animate();
    EXPECT_EQ(player.current_key, 0);
    // One step from 0 gives 16.7 ms. Had the held time of 20 survived, the timer could not be
    // here.
    EXPECT_NEAR(player.timer, QuibClock::FRAME_MS, 1e-5f);
}
