// The game's figure as it plays now, a skeleton (assets/), against the same
// character written the flat way, every part keyed in figure space
// (tests/fixtures/QuibBreath1-flat.txt, made by the scene maker from the same
// rig). Both are played side by side with the game's tuning: every frame of
// idle, walk and blink at the player's speeds, and every switch the no-pop
// test makes. They draw the same parts in the same order, mixes included,
// with corners within 0.05 px, but for these differences, each checked for
// what it is:
// - Between the walk's keys the flat figure moves each part's position in a
//   straight line while its parent turns, so the knees and elbows come
//   apart; the skeleton turns the forearms about the elbows and bends each
//   leg to its foot every frame. There the limbs differ, and the skeleton's
//   joints stay closed.
// - During a mix the flat figure blends drawn corners, the skeleton its
//   bones: the poses differ while a mix lasts, and again the skeleton's
//   joints stay closed.
// - On a frame whose clock reads exactly the time of a key that swaps a
//   picture (idle's eyes shut at 1700 ms, which speeds 0.4, 1 and 2 reach
//   exactly), the flat figure still shows the earlier key's picture, since
//   it moves on to a key only once its clock is past it; the skeleton shows
//   the key's own.
// The walk also says when each heel comes down.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/DrawnParts.h"
#include "anim/GameFigureTuning.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/SpriteBatch.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const FIGURE = "CiderSheet";
const char* const ANIMATIONS[] = {"idle", "walk", "blink"};
const float SPEEDS[] = {0.4f, 1.0f, 2.0f};
const float SAME = 0.05f; // px: corners this close are the same
// px: the most the walk's legs and forearms differ between keys
const float LIMBS = 5.0f;
const int PHASES = 8;
const int HOLD = 40; // frames "b" is held in the held runs, as the no-pop test

// The parts whose joints the skeleton keeps closed: each child part with
// its parent part. The walk's forearms and legs are the parts that differ.
const std::pair<const char*, const char*> JOINTS[] = {
    {"torso", "head"},
    {"head", "eye_far_open"},
    {"head", "mouth"},
    {"torso", "arm_far_upper"},
    {"arm_far_upper", "arm_far_lower"},
    {"torso", "arm_near_upper"},
    {"arm_near_upper", "arm_near_lower"},
    {"torso", "leg_far_upper"},
    {"leg_far_upper", "leg_far_lower"},
    {"leg_far_lower", "foot_far"},
    {"torso", "leg_near_upper"},
    {"leg_near_upper", "leg_near_lower"},
    {"leg_near_lower", "foot_near"},
};
const std::set<std::string> WALK_LIMBS = {"arm_far_lower", "arm_near_lower", "leg_far_upper",
                                          "leg_far_lower", "leg_near_upper", "leg_near_lower"};

struct Drawn {
    int part = 0;
    std::array<glm::vec2, 4> corners;
};

std::vector<Drawn> drawnBy(const QuibPlayer& player)
{
    std::vector<Drawn> out;
    forEachDrawn(player, [&out](int, const Final& F) {
        Drawn d;
        d.part = F.part;
        std::copy(F.corners, F.corners + 4, d.corners.begin());
        out.push_back(d);
    });
    return out;
}

// Where a drawn part sits: corner k = origin + axes * M_k, with M_k the
// part's local points; origin is the part's joint.
struct Frame2 {
    glm::vec2 origin{0.0f};
    glm::mat2 axes{1.0f};
};

Frame2 frameOf(const SpritePart& part, const std::array<glm::vec2, 4>& c)
{
    const glm::vec2* M = part.local_points;
    const glm::mat2 local(M[1] - M[0], M[3] - M[0]);
    Frame2 f;
    f.axes = glm::mat2(c[1] - c[0], c[3] - c[0]) * glm::inverse(local);
    f.origin = c[0] - f.axes * M[0];
    return f;
}

// What one run of frames came to.
struct Figures {
    int frames = 0;
    float same = 0.0f;      // largest corner difference of the parts that must agree
    float limbs = 0.0f;     // of the walk's forearms and legs
    float mixing = 0.0f;    // of any part while a mix lasts
    float newGap = 0.0f;    // widest open joint of the skeleton
    float oldGap = 0.0f;    // of the flat figure
    int orderFrames = 0;    // frames (outside mixes) drawing other parts or another order
    int keyTimeFrames = 0;  // such frames whose clock reads a key's time exactly
    int mixOrderFrames = 0; // frames within a mix that do
};

class ContentSkeletal : public ::testing::Test {
protected:
    QuibMotion flat, skeleton;
    QuibPlayer oldPlayer, newPlayer;
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    std::map<std::string, int> partOf;
    // Per joint: the child's joint in its parent part's axes, as the flat
    // file's first key puts it.
    std::vector<glm::vec2> jointAt;
    float speed = 1.0f;

    void SetUp() override
    {
        resetErrorRecord();
        ASSERT_TRUE(batch->Init(1024, 768));
        bool loaded = false;
        {
            ScopedChdir cd(QUIB_ASSETS_DIR);
            LogCapture out;
            loaded =
                skeleton.Load_TXT("images/animation/QuibBreath1.txt", GameFigureTuning::Scale()) &&
                flat.Load_TXT(std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt",
                              GameFigureTuning::Scale());
        }
        ASSERT_TRUE(loaded) << errorRecord;
        ASSERT_FALSE(skeleton.skeletons.empty()) << "the game's figure has bones";
        ASSERT_TRUE(flat.skeletons.empty());
        ASSERT_EQ(flat.parts.size(), skeleton.parts.size());
        for (size_t p = 0; p < flat.parts.size(); p++) {
            ASSERT_EQ(flat.parts[p].name, skeleton.parts[p].name);
            partOf[flat.parts[p].name] = static_cast<int>(p);
        }
        restart("idle");
        const QuibAnimation& idle =
            flat.animations[flat.dictionary.at(std::string(FIGURE) + "idle")];
        for (const auto& joint : JOINTS) {
            const Key& parent = idle.keys[partOf.at(joint.first)][0];
            const Key& child = idle.keys[partOf.at(joint.second)][0];
            const glm::vec2 d = child.pos - parent.pos;
            const float c = std::cos(parent.rot), s = std::sin(parent.rot);
            jointAt.push_back(glm::vec2((c * d.x + s * d.y) / parent.scale.x,
                                        (-s * d.x + c * d.y) / parent.scale.y));
        }
    }

    void restart(const std::string& name)
    {
        for (QuibPlayer* p : {&oldPlayer, &newPlayer}) {
            p->Init(FIGURE, GameFigureTuning::Position(), p == &oldPlayer ? &flat : &skeleton,
                    batch.get());
            GameFigureTuning::Apply(*p);
            p->speed = speed;
            p->Set_Animation(name, false);
        }
    }

    void select(const std::string& name, bool mirrored = false)
    {
        oldPlayer.Set_Animation(name, mirrored);
        newPlayer.Set_Animation(name, mirrored);
    }

    // Frames of one loop at the current speed, counted on the flat clock.
    int loopFrames(const std::string& name) const
    {
        const QuibAnimation& a = flat.animations[flat.dictionary.at(FIGURE + name)];
        return static_cast<int>(std::ceil(a.times.back() / (a.rate * speed * 16.666666f)));
    }

    int mixFrames(const std::string& from, const std::string& to) const
    {
        const QuibAnimation& a = flat.animations[flat.dictionary.at(FIGURE + to)];
        const float ms = static_cast<float>(flat.Mix_Time(FIGURE, from, to));
        return static_cast<int>(std::ceil(ms / (a.rate * speed * 16.666666f)));
    }

    // The widest joint the player's drawn parts leave open.
    float widestGap(const QuibPlayer& player, const std::vector<Drawn>& drawn) const
    {
        std::map<int, Frame2> at;
        for (const Drawn& d : drawn)
            at[d.part] = frameOf(player.quib->parts[d.part], d.corners);
        float widest = 0.0f;
        for (size_t j = 0; j < std::size(JOINTS); j++) {
            const auto parent = at.find(partOf.at(JOINTS[j].first));
            const auto child = at.find(partOf.at(JOINTS[j].second));
            if (parent == at.end() || child == at.end())
                continue;
            const glm::vec2 joint = parent->second.origin + parent->second.axes * jointAt[j];
            widest = std::max(widest, glm::length(child->second.origin - joint));
        }
        return widest;
    }

    // Whether the clock reads exactly the time of one of the flat
    // animation's keys. The flat figure moves on to a key only once its
    // clock is past it, the skeleton shows a picture keyed at a time from
    // that time on: on such a frame an eye can show its other picture.
    bool onAKeyTime() const
    {
        const QuibAnimation& a = flat.animations[oldPlayer.anim_index];
        for (int t : a.times)
            if (static_cast<float>(t) == oldPlayer.timer)
                return true;
        return false;
    }

    // One frame of both players, compared. `walking` lets the walk's limbs differ.
    void compare(Figures& f, bool walking)
    {
        oldPlayer.Animate();
        newPlayer.Animate();
        f.frames++;
        const std::vector<Drawn> a = drawnBy(oldPlayer), b = drawnBy(newPlayer);
        const bool mixing = oldPlayer.Mixing() || newPlayer.Mixing();
        f.newGap = std::max(f.newGap, widestGap(newPlayer, b));
        f.oldGap = std::max(f.oldGap, widestGap(oldPlayer, a));
        bool sameParts = a.size() == b.size();
        for (size_t i = 0; sameParts && i < a.size(); i++)
            sameParts = a[i].part == b[i].part;
        if (!sameParts) {
            if (mixing)
                f.mixOrderFrames++;
            else if (onAKeyTime())
                f.keyTimeFrames++;
            else
                f.orderFrames++;
            return;
        }
        for (size_t i = 0; i < a.size(); i++) {
            float d = 0.0f;
            for (int c = 0; c < 4; c++)
                d = std::max(d, glm::length(a[i].corners[c] - b[i].corners[c]));
            if (mixing)
                f.mixing = std::max(f.mixing, d);
            else if (walking && WALK_LIMBS.count(flat.parts[a[i].part].name))
                f.limbs = std::max(f.limbs, d);
            else
                f.same = std::max(f.same, d);
        }
    }
};

} // namespace

TEST_F(ContentSkeletal, EveryFrameOfEveryAnimationDrawsWhatTheFlatFigureDraws)
{
    printf("%-6s %5s %7s %9s %9s %9s %9s %9s\n", "anim", "speed", "frames", "same px", "limbs px",
           "new gap", "old gap", "on a key");
    for (float s : SPEEDS)
        for (const char* name : ANIMATIONS)
            for (bool mirrored : {false, true}) {
                speed = s;
                restart(name);
                select(name, mirrored);
                Figures f;
                const bool walking = std::string(name) == "walk";
                // Two loops and a little, so each wrap is in.
                for (int frame = 0; frame < 2 * loopFrames(name) + 3; frame++)
                    compare(f, walking);
                const std::string at = std::string(name) + " at speed " + std::to_string(s) +
                                       (mirrored ? ", mirrored" : "");
                EXPECT_EQ(f.orderFrames, 0)
                    << at << ": frames drawing other parts or another order";
                EXPECT_LE(f.same, SAME) << at;
                EXPECT_LE(f.newGap, SAME) << at << ": the skeleton's joints stay closed";
                if (!walking) {
                    EXPECT_LE(f.limbs, SAME) << at;
                } else {
                    // The knees and elbows of the flat walk come apart between
                    // keys, which the skeleton's legs and forearms do not follow.
                    EXPECT_GT(f.oldGap, 1.0f) << at;
                    EXPECT_LE(f.limbs, LIMBS) << at;
                }
                if (!mirrored)
                    printf("%-6s %5.1f %7d %9.3f %9.3f %9.3f %9.3f %9d\n", name, s, f.frames,
                           f.same, f.limbs, f.newGap, f.oldGap, f.keyTimeFrames);
            }
}

TEST_F(ContentSkeletal, EverySwitchDrawsWhatTheFlatFigureDrawsOnceTheMixIsOver)
{
    printf("%-16s %5s %9s %9s %9s %9s %9s\n", "switch", "speed", "same px", "limbs px", "mixing px",
           "new gap", "old gap");
    for (float s : SPEEDS) {
        speed = s;
        for (const char* from : ANIMATIONS)
            for (const char* to : ANIMATIONS) {
                const std::string A = from, B = to;
                if (A == B && B != "blink")
                    continue; // only "b" selects the animation that plays
                Figures f;
                for (int phase = 0; phase < PHASES; phase++) {
                    const int frames = 1 + phase * loopFrames(A) / PHASES;
                    // Straight through, held (blink), and interrupted halfway
                    // through the mix by a switch to each animation.
                    std::vector<std::pair<std::string, bool>> runs = {{"", false}};
                    if (B == "blink")
                        runs.push_back({"", true});
                    for (const char* c : ANIMATIONS)
                        if (std::string(c) != B || B == "blink")
                            runs.push_back({c, false});
                    for (const auto& run : runs) {
                        const std::string& then = run.first;
                        const bool held = run.second;
                        restart(A);
                        for (int k = 0; k < frames; k++)
                            compare(f, A == "walk");
                        select(B);
                        const int interrupt = std::max(1, mixFrames(A, B) / 2);
                        std::string current = B;
                        int after = 0;
                        for (int k = 1; k < 1000 && after < 4; k++) {
                            if (!then.empty() && k == interrupt + 1) {
                                current = then;
                                select(then);
                            } else if (held && k > 1 && k <= HOLD) {
                                select(current);
                            }
                            compare(f, current == "walk");
                            const bool settled = !oldPlayer.Mixing() && !newPlayer.Mixing() &&
                                                 (then.empty() || k > interrupt) &&
                                                 (!held || k > HOLD);
                            after = settled ? after + 1 : 0;
                        }
                    }
                }
                const std::string label = A + " -> " + B;
                const std::string at = label + " at speed " + std::to_string(s);
                EXPECT_EQ(f.orderFrames, 0) << at << ": frames outside a mix drawing other parts";
                EXPECT_EQ(f.mixOrderFrames, 0) << at << ": frames of a mix drawing other parts";
                EXPECT_LE(f.same, SAME) << at << ": outside the mixes";
                EXPECT_LE(f.newGap, SAME) << at << ": the skeleton's joints stay closed";
                printf("%-16s %5.1f %9.3f %9.3f %9.3f %9.3f %9.3f  (%d frames, %d on a key's "
                       "time, %d mixing with other parts)\n",
                       label.c_str(), s, f.same, f.limbs, f.mixing, f.newGap, f.oldGap, f.frames,
                       f.keyTimeFrames, f.mixOrderFrames);
            }
    }
}

// Each heel down is an event of the walk (far_foot_down at its key at 120
// ms, near_foot_down at 420 ms): it comes on the frame whose step passes
// that key, the frame on which the flat figure's key pair reaches it, once a
// loop, also when the walk was mixed into; standing and blinking say nothing,
// and neither does a seek.
TEST_F(ContentSkeletal, TheWalkSaysWhenEachHeelComesDown)
{
    const std::map<int, std::string> heels = {{2, "far_foot_down"}, {7, "near_foot_down"}};
    const QuibAnimation& walk = flat.animations[flat.dictionary.at(std::string(FIGURE) + "walk")];
    ASSERT_EQ(walk.times[2], 120);
    ASSERT_EQ(walk.times[7], 420);
    for (float s : SPEEDS)
        for (const char* before : {"", "idle"}) {
            speed = s;
            restart(*before ? before : "walk");
            const std::string at =
                std::string("speed ") + std::to_string(s) + (*before ? ", mixed from idle" : "");
            if (*before) {
                for (int frame = 0; frame < 50; frame++) {
                    oldPlayer.Animate();
                    newPlayer.Animate();
                    EXPECT_TRUE(newPlayer.Events().empty()) << at << ": idle frame " << frame;
                }
                select("walk");
            }
            const int loops = 3;
            std::map<std::string, int> heard;
            for (int frame = 1; frame <= loops * loopFrames("walk"); frame++) {
                const int keyBefore = oldPlayer.current_key;
                oldPlayer.Animate();
                newPlayer.Animate();
                const auto heel = heels.find(oldPlayer.current_key);
                const bool heelDown = oldPlayer.current_key != keyBefore && heel != heels.end();
                ASSERT_EQ(newPlayer.Events().size(), heelDown ? 1u : 0u)
                    << at << ", frame " << frame;
                if (!heelDown)
                    continue;
                const QuibEvent& e = newPlayer.Events()[0];
                EXPECT_EQ(std::string(e.name), heel->second) << at << ", frame " << frame;
                EXPECT_EQ(e.time, static_cast<float>(walk.times[heel->first]));
                EXPECT_EQ(e.int_value, 0);
                EXPECT_EQ(e.text, "");
                heard[std::string(e.name)]++;
            }
            EXPECT_EQ(heard["far_foot_down"], loops) << at;
            EXPECT_EQ(heard["near_foot_down"], loops) << at;
        }

    for (const char* name : {"idle", "blink"}) {
        restart(name);
        for (int frame = 0; frame < loopFrames(name) + 2; frame++) {
            newPlayer.Animate();
            EXPECT_TRUE(newPlayer.Events().empty()) << name << " frame " << frame;
        }
    }
    restart("walk");
    for (long long frame : {8LL, 30LL, 1000LL}) {
        ASSERT_TRUE(newPlayer.Seek_Frame(frame));
        EXPECT_TRUE(newPlayer.Events().empty()) << "seek to frame " << frame;
    }
}
