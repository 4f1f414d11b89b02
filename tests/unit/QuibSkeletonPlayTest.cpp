// Playback of skeletal figures: bones composed parent to child keep their
// joints, each timeline eases by its own curves, IK reaches its target at
// the angles the triangle gives, events are reported once each across a
// loop's start, seeking equals stepping, and a mix in bone space keeps every
// limb its length. Runs without GL: the player draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SkeletalArm.h"
#include "tests/support/TempFolder.h"

namespace {

const glm::vec2 ROOT(100.0f, 50.0f); // the arm's root bone, figure space

glm::vec2 mid(glm::vec2 a, glm::vec2 b)
{
    return 0.5f * (a + b);
}

float angleOf(glm::vec2 v)
{
    return std::atan2(v.y, v.x);
}

struct QuibSkeletonPlay : ::testing::Test {
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    QuibMotion set;
    QuibPlayer player;

    void SetUp() override
    {
        cd = std::make_unique<ScopedChdir>(dir.path());
        resetErrorRecord();
        ASSERT_TRUE(load(skeletalArmFile()));
    }
    void TearDown() override { resetErrorRecord(); }

    bool load(const std::string& text)
    {
        writeFile("arm.txt", text);
        LogCapture quiet;
        const bool ok = set.Load_TXT("arm.txt", glm::vec2(1.0f));
        EXPECT_TRUE(ok) << errorRecord;
        player.Init(SKELETAL_ARM, glm::vec2(0.0f), &set, nullptr);
        return ok;
    }

    static void replaceIn(std::string& text, const std::string& line, const std::string& by)
    {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.replace(at, line.size(), by);
    }

    // The arm file with one of its lines replaced.
    static std::string armWith(const std::string& line, const std::string& by)
    {
        std::string text = skeletalArmFile();
        replaceIn(text, line, by);
        return text;
    }

    const Final& slot(int s) const { return player.finals[s]; }
    // The end of the forearm (bone 2), 4 along its x axis.
    glm::vec2 forearmEnd() const
    {
        return player.skeleton.origin[2] + player.skeleton.matrix[2] * glm::vec2(4.0f, 0.0f);
    }
};

void expectNear(glm::vec2 a, glm::vec2 b, float within, const char* what)
{
    EXPECT_NEAR(a.x, b.x, within) << what;
    EXPECT_NEAR(a.y, b.y, within) << what;
}

bool sameFinal(const Final& a, const Final& b)
{
    return a.hidden == b.hidden && a.order == b.order &&
           (a.hidden || (a.part == b.part && std::memcmp(&a.alpha, &b.alpha, sizeof a.alpha) == 0 &&
                         std::memcmp(a.corners, b.corners, sizeof a.corners) == 0));
}

} // namespace

TEST_F(QuibSkeletonPlay, JointsStayJoinedAndEachTimelineEasesByItsOwnCurve)
{
    player.Set_Animation("raise", false);
    ASSERT_EQ(player.slot_count, 3);
    KeyCurve eased;
    eased.kind = KeyCurve::BEZIER;
    eased.x1 = 0.42f, eased.y1 = 0.0f, eased.x2 = 0.58f, eased.y2 = 1.0f;
    for (int frame = 1; frame <= 70; frame++) {
        player.Animate();
        SCOPED_TRACE(frame);
        const Final& upper = slot(0);
        const Final& lower = slot(1);
        const Final& hand = slot(2);
        ASSERT_FALSE(upper.hidden || lower.hidden || hand.hidden);
        // The shoulder stays at the root, the elbow joins the upper arm's
        // end, the hand (placed 4 along the forearm) its end; every part
        // keeps its length.
        expectNear(mid(upper.corners[0], upper.corners[3]), ROOT, 1e-4f, "shoulder");
        expectNear(mid(lower.corners[0], lower.corners[3]), mid(upper.corners[1], upper.corners[2]),
                   1e-4f, "elbow");
        expectNear(mid(hand.corners[0], hand.corners[2]), mid(lower.corners[1], lower.corners[2]),
                   1e-4f, "wrist");
        EXPECT_NEAR(glm::length(upper.corners[1] - upper.corners[0]), 3.0f, 1e-4f);
        EXPECT_NEAR(glm::length(lower.corners[1] - lower.corners[0]), 4.0f, 1e-4f);

        // The upper arm eases in and out towards -1.5 rad, the forearm bends
        // by its own straight timeline on top of it (relative to its parent).
        const float t = player.timer;
        const float f = t <= 500.0f ? t / 500.0f : (t - 500.0f) / 500.0f;
        const float upperTurn = t <= 500.0f ? -1.5f * eased.Ease(f) : -1.5f + 1.5f * f;
        const float lowerTurn = t <= 500.0f ? -f : -1.0f + f;
        EXPECT_NEAR(angleOf(upper.corners[1] - upper.corners[0]), upperTurn, 1e-4f);
        EXPECT_NEAR(angleOf(lower.corners[1] - lower.corners[0]), upperTurn + lowerTurn, 1e-4f);
    }
}

TEST_F(QuibSkeletonPlay, MirroringNegatesEveryXAboutThePosition)
{
    player.Set_Animation("raise", false);
    player.Seek_Frame(17);
    const std::vector<Final> plain(player.finals.begin(), player.finals.begin() + 3);
    player.Set_Animation("raise", true);
    player.Seek_Frame(17);
    for (int s = 0; s < 3; s++)
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(player.finals[s].corners[c].x, -plain[s].corners[c].x);
            EXPECT_EQ(player.finals[s].corners[c].y, plain[s].corners[c].y);
        }
}

TEST_F(QuibSkeletonPlay, TwoBoneIkReachesItsTargetAtTheTrianglesAngles)
{
    // Upper arm 3 to the elbow, forearm 4: a target 5 away closes a 3-4-5
    // triangle, the elbow at acos(0.6) from the line to the target.
    struct Case {
        const char* target; // the target bone's setup line
        const char* ik;     // the constraint's line
        glm::vec2 elbow;    // from the shoulder
        glm::vec2 end;      // the forearm's end from the shoulder
    };
    const Case cases[] = {
        {"BONE,target,root,0,5,0,0,0,1,1", "IK,reach,upper,lower,target,1,1", {1.8f, 2.4f}, {5, 0}},
        {"BONE,target,root,0,5,0,0,0,1,1",
         "IK,reach,upper,lower,target,-1,1",
         {1.8f, -2.4f},
         {5, 0}},
        {"BONE,target,root,0,0,5,0,0,1,1",
         "IK,reach,upper,lower,target,1,1",
         {-2.4f, 1.8f},
         {0, 5}},
        // Out of reach: straightened towards it.
        {"BONE,target,root,0,10,0,0,0,1,1", "IK,reach,upper,lower,target,1,1", {3, 0}, {7, 0}},
        {"BONE,target,root,0,0,-1e30,0,0,1,1", "IK,reach,upper,lower,target,1,1", {0, -3}, {0, -7}},
        // Half mixed: each bone turns half its way, the upper arm by half of
        // acos(0.6), the forearm by half of its right angle to it.
        {"BONE,target,root,0,5,0,0,0,1,1",
         "IK,reach,upper,lower,target,1,0.5",
         {3 * std::cos(0.4636476f), 3 * std::sin(0.4636476f)},
         {3 * std::cos(0.4636476f) + 4 * std::cos(0.4636476f - 0.7853982f),
          3 * std::sin(0.4636476f) + 4 * std::sin(0.4636476f - 0.7853982f)}},
        // Mix 0: the setup pose.
        {"BONE,target,root,0,5,0,0,0,1,1", "IK,reach,upper,lower,target,1,0", {3, 0}, {7, 0}},
        // One bone: the upper arm points at the target, the forearm follows.
        {"BONE,target,root,0,0,5,0,0,1,1", "IK,reach,upper,-,target,1,1", {0, 3}, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.ik);
        std::string text = armWith("BONE,target,root,0,5,0,0,0,1,1", c.target);
        replaceIn(text, "IK,reach,upper,lower,target,1,0", c.ik);
        ASSERT_TRUE(load(text));
        player.Set_Animation("rest", false);
        player.Animate();
        expectNear(player.skeleton.origin[2] - ROOT, c.elbow, 1e-3f, "elbow");
        expectNear(forearmEnd() - ROOT, c.end, 1e-3f, "end");
    }

    // Under a mirroring root (x scale -1) the bend keeps its side on
    // screen: the target is 5 to the left, and the joint lies where the line
    // to it turned clockwise points.
    std::string text = armWith("BONE,root,-,0,100,50,0,0,1,1", "BONE,root,-,0,100,50,0,0,-1,1");
    replaceIn(text, "IK,reach,upper,lower,target,1,0", "IK,reach,upper,lower,target,1,1");
    ASSERT_TRUE(load(text));
    player.Set_Animation("rest", false);
    player.Animate();
    expectNear(player.skeleton.origin[2] - ROOT, glm::vec2(-1.8f, -2.4f), 1e-3f, "mirrored elbow");
    expectNear(forearmEnd() - ROOT, glm::vec2(-5.0f, 0.0f), 1e-3f, "mirrored end");
}

TEST_F(QuibSkeletonPlay, DegenerateChainsGetADefinedPose)
{
    // A zero-length forearm, a zero-length upper arm (the elbow on the
    // shoulder), the target on the shoulder and on the elbow: finite
    // corners, and the chain's end where it can get.
    struct Case {
        const char* line;
        const char* by;
        glm::vec2 end; // from the shoulder; NaN: only finite
    };
    const float any = NAN;
    const Case cases[] = {
        {"BONE,lower,upper,4,3,0", "BONE,lower,upper,0,3,0", {0, 3}},
        {"BONE,lower,upper,4,3,0", "BONE,lower,upper,4,0,0", {0, 4}},
        {"BONE,target,root,0,5,0", "BONE,target,root,0,0,0", {any, any}},
        {"BONE,target,root,0,5,0", "BONE,target,root,0,3,0", {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        std::string text = armWith(c.line, c.by);
        if (std::string(c.by).find("target") == std::string::npos)
            replaceIn(text, "BONE,target,root,0,5,0", "BONE,target,root,0,0,5");
        replaceIn(text, "IK,reach,upper,lower,target,1,0", "IK,reach,upper,lower,target,1,1");
        ASSERT_TRUE(load(text));
        player.Set_Animation("rest", false);
        player.Animate();
        for (int s = 0; s < 3; s++)
            for (const glm::vec2& corner : slot(s).corners)
                EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
        // The forearm's end, whatever its length: its origin plus its
        // (possibly zero) length along its axis.
        const float length = set.skeletons[0].bones[2].length;
        const glm::vec2 end =
            player.skeleton.origin[2] + player.skeleton.matrix[2] * glm::vec2(length, 0.0f);
        if (!std::isnan(c.end.x))
            expectNear(end - ROOT, c.end, 1e-3f, "end");
    }
}

TEST_F(QuibSkeletonPlay, EventsAreReportedOnceEachInTimeOrderAcrossTheLoopsStart)
{
    // 1000 ms a loop, events at 0 ("left", 1) and 500 ("right", 2). At
    // speed 40 a frame is 666.67 ms: the first frame passes both, the
    // second the loop's end and start, the third 500 again.
    player.Set_Animation("raise", false);
    player.speed = 40.0f;
    const std::vector<std::vector<int>> expected = {{1, 2}, {1}, {2}, {1}, {2}};
    for (size_t frame = 0; frame < expected.size(); frame++) {
        player.Animate();
        std::vector<int> got;
        for (const QuibEvent& e : player.Events()) {
            EXPECT_EQ(e.name, "step");
            got.push_back(e.int_value);
            EXPECT_EQ(e.text, e.int_value == 1 ? "left" : "right");
        }
        EXPECT_EQ(got, expected[frame]) << "frame " << frame + 1;
    }

    // At speed 1, three loops: the event at 0 on the first frame and on
    // each frame that starts the loop again, the one at 500 on each frame
    // that passes it, and on no other.
    player.Set_Animation("rest", false); // a cut: no mix from raise into raise
    player.Set_Animation("raise", false);
    player.speed = 1.0f;
    int starts = 0, passes = 0, atZero = 0, atHalf = 0;
    for (int frame = 1; frame <= 3 * 60; frame++) {
        const float before = player.timer;
        player.Animate();
        const bool start = frame == 1 || player.timer < before;
        const bool pass = before < 500.0f && player.timer >= 500.0f;
        starts += start ? 1 : 0;
        passes += pass ? 1 : 0;
        for (const QuibEvent& e : player.Events()) {
            const bool zero = e.time == 0.0f;
            atZero += zero ? 1 : 0;
            atHalf += zero ? 0 : 1;
            EXPECT_TRUE(zero ? start : pass) << "frame " << frame << " at " << e.time;
        }
    }
    EXPECT_GE(starts, 3);
    EXPECT_GE(passes, 3);
    EXPECT_EQ(atZero, starts);
    EXPECT_EQ(atHalf, passes);

    // Seeking reports none, and the next frame goes on from there.
    ASSERT_TRUE(player.Seek_Frame(29));
    EXPECT_TRUE(player.Events().empty());
    ASSERT_LT(player.timer, 500.0f);
    std::vector<int> got;
    for (int frame = 0; frame < 3; frame++) {
        player.Animate();
        for (const QuibEvent& e : player.Events())
            got.push_back(e.int_value);
    }
    EXPECT_EQ(got, std::vector<int>{2});
    // A frame that does not move the clock reports nothing.
    player.speed = 0.0f;
    player.Animate();
    EXPECT_TRUE(player.Events().empty());
}

TEST_F(QuibSkeletonPlay, SeekingEqualsStepping)
{
    for (const char* animation : {"raise", "reach"}) {
        for (const float speed : {1.0f, 0.4f, 2.5f}) {
            SCOPED_TRACE(std::string(animation) + " at " + std::to_string(speed));
            QuibPlayer stepped;
            stepped.Init(SKELETAL_ARM, glm::vec2(0.0f), &set, nullptr);
            stepped.speed = speed;
            stepped.Set_Animation(animation, false);
            for (long long frame = 1; frame <= 400; frame++) {
                stepped.Animate();
                if (frame % 7 != 0 && frame < 140)
                    continue;
                player.speed = speed;
                player.Set_Animation(animation, false);
                ASSERT_TRUE(player.Seek_Frame(frame));
                ASSERT_EQ(player.timer, stepped.timer) << frame;
                ASSERT_EQ(player.finished, stepped.finished) << frame;
                for (int s = 0; s < 3; s++)
                    ASSERT_TRUE(sameFinal(player.finals[s], stepped.finals[s]))
                        << "frame " << frame << " slot " << s;
            }
        }
    }
}

TEST_F(QuibSkeletonPlay, AMixInBoneSpaceKeepsEveryLimbItsLength)
{
    // From the raised arm (30 frames in) into the rest pose over 100 ms:
    // the corners of a straight blend would cut across the elbow; bones
    // turning keep it joined and the parts their length.
    player.Set_Animation("raise", false);
    for (int f = 0; f < 30; f++)
        player.Animate();
    const float raised = angleOf(slot(0).corners[1] - slot(0).corners[0]);
    player.Set_Animation("rest", false);
    ASSERT_TRUE(player.Mixing());
    float last = raised;
    int frames = 0;
    while (player.Mixing() && frames < 20) {
        player.Animate();
        frames++;
        const Final& upper = slot(0);
        const Final& lower = slot(1);
        EXPECT_NEAR(glm::length(upper.corners[1] - upper.corners[0]), 3.0f, 1e-4f);
        EXPECT_NEAR(glm::length(lower.corners[1] - lower.corners[0]), 4.0f, 1e-4f);
        expectNear(mid(lower.corners[0], lower.corners[3]), mid(upper.corners[1], upper.corners[2]),
                   1e-4f, "elbow");
        // The upper arm turns steadily back to 0.
        const float now = angleOf(upper.corners[1] - upper.corners[0]);
        EXPECT_GE(now, last - 1e-6f);
        last = now;
    }
    // 100 ms: six frames come to 99.999996 ms, the seventh ends the mix.
    EXPECT_EQ(frames, 7);
    EXPECT_NEAR(last, 0.0f, 1e-6f);

    // Interrupted half way, the next mix starts from the pose on screen.
    player.Set_Animation("raise", false);
    for (int f = 0; f < 30; f++)
        player.Animate();
    player.Set_Animation("rest", false);
    for (int f = 0; f < 2; f++)
        player.Animate();
    Final before = slot(1);
    player.Animate();
    float moved = 0.0f; // the last frame's move, before the switch
    for (int c = 0; c < 4; c++)
        moved = std::max(moved, glm::length(slot(1).corners[c] - before.corners[c]));
    before = slot(1);
    player.Set_Animation("reach", false);
    player.Animate();
    for (int c = 0; c < 4; c++)
        EXPECT_LE(glm::length(slot(1).corners[c] - before.corners[c]), moved);
}

TEST(QuibSkeletonPoseBlend, TurnsTheShortWayRoundAndSwitchesPartsAtHalfWeight)
{
    QuibSkeletonPose pose;
    pose.now.local.resize(1);
    pose.now.slot_part = {4};
    pose.now.slot_alpha = {1.0f};
    pose.now.slot_offsets.assign(4, glm::vec2(0.0f));
    pose.now.order = {0};
    pose.kept = pose.now;
    pose.kept.local[0].rot = 3.0f;
    pose.kept.slot_part[0] = 7;
    pose.kept.slot_alpha[0] = 0.0f;
    QuibSkeletonPose::State sampled = pose.now;
    sampled.local[0].rot = -3.0f;

    pose.now = sampled;
    pose.Blend(0.5f);
    // 3 to -3 the short way passes pi, not 0.
    EXPECT_NEAR(std::fabs(pose.now.local[0].rot), 3.14159265f, 1e-5f);
    EXPECT_EQ(pose.now.slot_part[0], 4);
    EXPECT_FLOAT_EQ(pose.now.slot_alpha[0], 0.5f);
    pose.now = sampled;
    pose.Blend(0.49f);
    EXPECT_EQ(pose.now.slot_part[0], 7); // never two pictures at once
}

TEST_F(QuibSkeletonPlay, AFrameAllocatesNothing)
{
    player.Set_Animation("raise", false);
    player.Animate();
    AllocationCounter allocations;
    long events = 0;
    for (int frame = 0; frame < 300; frame++) {
        if (frame % 50 == 10)
            player.Set_Animation(frame % 100 == 10 ? "reach" : "raise", frame % 3 == 0);
        player.Animate();
        events += static_cast<long>(player.Events().size());
    }
    EXPECT_GT(events, 0);
    EXPECT_EQ(allocations.count(), 0);
}

TEST_F(QuibSkeletonPlay, EachChannelReachesTheFinals)
{
    // Keyed once each at 0 ms, on top of "raise": the root moved 10 right,
    // the upper arm twice as long, the forearm's slot showing the hand's
    // picture, the hand half transparent with its first corner pushed 1
    // along its bone, the drawing order reversed.
    ASSERT_TRUE(load(skeletalArmFile("", "T_TRANSLATE,root,0,10,0\n"
                                         "T_SCALE,upper,0,2,1\n"
                                         "T_PART,lower,0,2\n"
                                         "T_ALPHA,hand,0,0.5\n"
                                         "T_CORNERS,hand,0,1,0,0,0,0,0,0,0\n"
                                         "T_ORDER,0,2,1,0\n")));
    player.Set_Animation("raise", false);
    player.Animate();
    const QuibSkeletonPose& pose = player.skeleton;
    expectNear(pose.origin[0], ROOT + glm::vec2(10.0f, 0.0f), 1e-5f, "root");
    EXPECT_NEAR(glm::length(slot(0).corners[1] - slot(0).corners[0]), 6.0f, 1e-4f);
    EXPECT_EQ(slot(1).part, 2);
    EXPECT_FLOAT_EQ(slot(2).alpha, 0.5f);
    EXPECT_EQ(slot(0).order, 2);
    EXPECT_EQ(slot(1).order, 1);
    EXPECT_EQ(slot(2).order, 0);
    // The hand: placed 4 along the forearm, corner M1 (-1, -1) plus its
    // offset (1, 0), all in the forearm's space.
    const glm::vec2 expected = pose.origin[2] + pose.matrix[2] * glm::vec2(4.0f, -1.0f);
    expectNear(slot(2).corners[0], expected, 1e-4f, "offset corner");
    expectNear(slot(2).corners[1], pose.origin[2] + pose.matrix[2] * glm::vec2(5.0f, -1.0f), 1e-4f,
               "other corner");

    // Mixed into "rest" (no offsets, the setup order): half way the offset
    // is half gone and the order has switched back.
    player.Set_Animation("rest", false);
    while (player.Mix_Weight() < 0.5f && player.Mixing())
        player.Animate();
    ASSERT_TRUE(player.Mixing());
    const float w = player.Mix_Weight();
    const glm::vec2 offset = (1.0f - w) * glm::vec2(1.0f, 0.0f);
    expectNear(slot(2).corners[0],
               pose.origin[2] + pose.matrix[2] * (glm::vec2(3.0f, -1.0f) + offset), 1e-4f,
               "mixed offset");
    EXPECT_EQ(slot(0).order, 0);
    EXPECT_EQ(slot(1).part, 1);
}

TEST_F(QuibSkeletonPlay, ABoneInheritsItsParentsRotationAndScaleAsItsLineSays)
{
    // The upper arm scaled by 2 and turning (raise); the forearm's part is 4
    // long in its bone's space, its bone turning by its own timeline too.
    struct Case {
        const char* inherit;
        float length;         // of the forearm's part
        bool turnsWithParent; // its angle includes the upper arm's
    };
    const Case cases[] = {
        {"", 8.0f, true},
        {"BONE_INHERIT,1,0\n", 4.0f, true},
        {"BONE_INHERIT,0,1\n", 8.0f, false},
        {"BONE_INHERIT,0,0\n", 4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inherit);
        std::string text = skeletalArmFile("", "T_SCALE,upper,0,2,2\n");
        replaceIn(text, "BONE,lower,upper,4,3,0,0,0,1,1\n",
                  std::string("BONE,lower,upper,4,3,0,0,0,1,1\n") + c.inherit);
        ASSERT_TRUE(load(text));
        player.Set_Animation("raise", false);
        ASSERT_TRUE(player.Seek_Frame(20));
        const Final& upper = slot(0);
        const Final& lower = slot(1);
        const float upperAngle = angleOf(upper.corners[1] - upper.corners[0]);
        const float lowerAngle = angleOf(lower.corners[1] - lower.corners[0]);
        ASSERT_LT(upperAngle, -0.3f); // the upper arm has turned
        EXPECT_NEAR(glm::length(upper.corners[1] - upper.corners[0]), 6.0f, 1e-4f);
        EXPECT_NEAR(glm::length(lower.corners[1] - lower.corners[0]), c.length, 1e-4f);
        // Wherever it points, the forearm starts at the upper arm's end.
        expectNear(mid(lower.corners[0], lower.corners[3]), mid(upper.corners[1], upper.corners[2]),
                   1e-3f, "elbow");
        const float own = player.skeleton.now.local[2].rot;
        EXPECT_NEAR(lowerAngle, c.turnsWithParent ? upperAngle + own : own, 1e-4f);
    }
}

TEST_F(QuibSkeletonPlay, FrameAfterFramePosesAsEachFrameAloneBitForBit)
{
    // Frame after frame a player starts each timeline's key search where it
    // stood, takes a bone's sines and cosines again while its angles stay and
    // a parent's column lengths while its matrix stays, and timelines with
    // the same keys share one eased fraction. A fresh player sought to each
    // frame, on a copy of the file whose timelines are not linked, must show
    // the same bits. On top of "raise": the root's scale on the upper arm's
    // beats and curve, the IK's mix, the hand's alpha and corners on the
    // forearm's (linear) ones, a shear, a one-key timeline and a bone that
    // leaves out its parent's scale (a second one, without its rotation).
    const std::string extra = "BONE,thumb,lower,1,4,0,0.3,0,1,1\n"
                              "BONE_INHERIT,1,0\n"
                              "BONE,nail,lower,1,4,1,0,0,1,1\n"
                              "BONE_INHERIT,0,1\n"
                              "SLOT,thumb,thumb,2,1\n"
                              "SLOT,nail,nail,0,1\n";
    const std::string lines = "T_SCALE,root,0,1,1\n"
                              "T_CURVE,BEZIER,0.42,0,0.58,1\n"
                              "T_SCALE,root,500,1.5,0.8\n"
                              "T_SCALE,root,1000,1,1\n"
                              "T_IK,reach,0,0\n"
                              "T_IK,reach,500,0.8,-1\n"
                              "T_IK,reach,1000,0\n"
                              "T_ALPHA,hand,0,1\n"
                              "T_ALPHA,hand,500,0.3\n"
                              "T_ALPHA,hand,1000,1\n"
                              "T_CORNERS,hand,0,0,0,0,0,0,0,0,0\n"
                              "T_CORNERS,hand,500,1,-0.5,0,0.25,0,0,-1,0\n"
                              "T_CORNERS,hand,1000,0,0,0,0,0,0,0,0\n"
                              "T_ROTATE,thumb,0,0.2,0.1\n"
                              "T_ROTATE,thumb,700,-0.4,0.3\n"
                              "T_TRANSLATE,target,0,1,2\n";
    ASSERT_TRUE(load(skeletalArmFile(extra, lines)));
    QuibMotion unlinked;
    {
        LogCapture quiet;
        ASSERT_TRUE(unlinked.Load_TXT("arm.txt", glm::vec2(1.0f)));
    }
    int links = 0;
    for (QuibSkeletalAnimation& S : unlinked.skeletal_animations) {
        for (QuibTimeline& T : S.timelines) {
            links += T.same_keys >= 0 ? 1 : 0;
            T.same_keys = -1;
        }
    }
    // The scale with the upper arm's rotation; the IK, alpha and corners
    // with the forearm's (not with the upper arm's: another curve).
    EXPECT_EQ(links, 4);

    auto sameBones = [](const QuibSkeletonPose& a, const QuibSkeletonPose& b) {
        return std::memcmp(a.origin.data(), b.origin.data(),
                           a.origin.size() * sizeof a.origin[0]) == 0 &&
               std::memcmp(a.matrix.data(), b.matrix.data(),
                           a.matrix.size() * sizeof a.matrix[0]) == 0;
    };
    for (const char* animation : {"raise", "reach"}) {
        for (const float speed : {1.0f, 0.4f, 2.5f}) {
            SCOPED_TRACE(std::string(animation) + " at " + std::to_string(speed));
            player.speed = speed;
            player.Set_Animation("none", false); // no mix from the last run
            player.Set_Animation(animation, true);
            for (long long frame = 1; frame <= 150; frame++) {
                player.Animate();
                QuibPlayer alone;
                alone.Init(SKELETAL_ARM, glm::vec2(0.0f), &unlinked, nullptr);
                alone.speed = speed;
                alone.Set_Animation(animation, true);
                ASSERT_TRUE(alone.Seek_Frame(frame));
                ASSERT_TRUE(sameBones(player.skeleton, alone.skeleton)) << "frame " << frame;
                for (int s = 0; s < 5; s++)
                    ASSERT_TRUE(sameFinal(player.finals[s], alone.finals[s]))
                        << "frame " << frame << " slot " << s;
            }
        }
    }

    // Switching back and forth with mixes, side by side.
    QuibPlayer other;
    other.Init(SKELETAL_ARM, glm::vec2(0.0f), &unlinked, nullptr);
    player.speed = other.speed = 1.0f;
    player.Set_Animation("none", false);
    const char* const order[] = {"raise", "reach", "raise", "rest", "reach"};
    for (int frame = 0; frame < 200; frame++) {
        if (frame % 40 == 0 || frame % 40 == 3) {
            const char* animation = order[(frame / 40 + frame % 40) % 5];
            player.Set_Animation(animation, frame % 3 == 0);
            other.Set_Animation(animation, frame % 3 == 0);
        }
        player.Animate();
        other.Animate();
        ASSERT_TRUE(sameBones(player.skeleton, other.skeleton)) << "frame " << frame;
        for (int s = 0; s < 5; s++)
            ASSERT_TRUE(sameFinal(player.finals[s], other.finals[s]))
                << "frame " << frame << " slot " << s;
    }
}

TEST_F(QuibSkeletonPlay, EachConstraintSolvesOnThePoseTheOnesBeforeLeft)
{
    // The arm's constraint bent in full (a 3-4-5 triangle to its target),
    // then either a second arm bent to its own target (apart from the
    // first: the two may be solved side by side) or a finger on the
    // forearm pointed at a tip (on the forearm the first one moves: it
    // must be solved after the first one's bones are placed again).
    const std::string arm =
        armWith("IK,reach,upper,lower,target,1,0", "IK,reach,upper,lower,target,1,1");
    struct Case {
        const char* extra;
        int end, length, goal; // the bone whose end must reach the goal bone
    };
    const Case cases[] = {
        {"BONE,upper2,root,3,0,0,0,0,1,1\nBONE,lower2,upper2,4,3,0,0,0,1,1\n"
         "BONE,target2,root,0,0,5,0,0,1,1\nIK,reach2,upper2,lower2,target2,-1,1\n",
         5, 4, 6},
        {"BONE,finger,lower,2,4,0,0,0,1,1\nBONE,tip,root,0,4,4,0,0,1,1\n"
         "IK,point,lower,finger,tip,1,1\n",
         4, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        std::string text = arm;
        replaceIn(text, "EVENT,step,1,0.5,left\n",
                  std::string("EVENT,step,1,0.5,left\n") + c.extra);
        ASSERT_TRUE(load(text));
        player.Set_Animation("rest", false);
        player.Animate();
        const QuibSkeletonPose& pose = player.skeleton;
        // The first constraint's elbow; the second one turns the forearm
        // about it.
        expectNear(pose.origin[2] - ROOT, glm::vec2(1.8f, 2.4f), 1e-3f, "elbow");
        const glm::vec2 end =
            pose.origin[c.end] + pose.matrix[c.end] * glm::vec2(static_cast<float>(c.length), 0.0f);
        expectNear(end, pose.origin[c.goal], 1e-3f, "second end");
    }
}
