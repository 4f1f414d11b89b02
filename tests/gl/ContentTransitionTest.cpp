// Switches between the game's animations, played on the committed content
// with the game's own tuning: every switch the player can make (each ordered
// pair of idle, walk and blink, and blink again, which a held or repeated
// "b" selects while it plays), at 8 phases of the first animation, straight
// through, held, and interrupted halfway through the mix by a switch to
// another animation, at the player's speeds 1, 2 and 0.4. No drawn corner may move further between
// two frames than the animations move on their own (by 1.25x, and at least 2 px for the ones that
// barely move), and a part keyed the same in both stays where it is. The figures, and today's cuts
// beside them, are printed as a table per speed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/DrawnParts.h"
#include "anim/GameFigureTuning.h"
#include "anim/QuibClock.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/SpriteBatch.h"
#include "tests/support/TempFolder.h"

namespace {

using Tuning = GameFigureTuning;

const glm::vec2 ORIGIN = Tuning::Position(); // where start-up places the figure
const std::string FIGURE = Tuning::FIGURE;
const char* const ANIMATIONS[] = {"idle", "walk", "blink"};
const int PHASES = 8;
// Corners that stay within this of one place through an animation hold still.
const float STILL = 0.05f;
// Frames "b" is held down from the switch in the held runs.
const int HOLD = 40;

// What the player draws in one frame: each part's corners (relative to the
// figure's position), for the parts it shows.
struct Pose {
    std::vector<bool> drawn;
    std::vector<std::array<glm::vec2, 4>> corners;
};

// The largest distance any corner of a part drawn in both poses moved.
float largestMove(const Pose& a, const Pose& b)
{
    float largest = 0.0f;
    for (size_t p = 0; p < a.drawn.size(); p++) {
        if (!a.drawn[p] || !b.drawn[p])
            continue;
        for (int c = 0; c < 4; c++)
            largest = std::max(largest, glm::length(a.corners[p][c] - b.corners[p][c]));
    }
    return largest;
}

// One run through a switch: the largest corner move from frame to frame, and
// how far the parts keyed still in all the animations involved strayed.
struct Transition {
    float largest = 0.0f;
    float drift = 0.0f;
};

// Per animation played alone: the largest move between two frames, and the
// corners of each part that holds still all through it (drawn every frame).
struct Alone {
    float largest = 0.0f;
    std::vector<bool> still;
    std::vector<std::array<glm::vec2, 4>> at;
};

class ContentTransitions : public ::testing::Test {
protected:
    QuibMotion set;
    QuibPlayer player;
    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    std::map<std::string, Alone> alone;
    float speed = 1.0f; // the player's speed ("w" and "q" set it from 0.4 to 2)

    void SetUp() override
    {
        resetErrorRecord();
        ASSERT_TRUE(batch->Init(Tuning::SCREEN_WIDTH, Tuning::SCREEN_HEIGHT));
        const glm::vec2 rescale = Tuning::Scale();
        bool loaded = false;
        {
            ScopedChdir cd(QUIB_ASSETS_DIR);
            LogCapture out;
            loaded = set.Load_TXT("images/animation/QuibBreath1.txt", rescale);
        }
        ASSERT_TRUE(loaded) << errorRecord;
        // Start-up's tuning: what the player sees.
        player.Init(FIGURE, ORIGIN, &set, batch.get());
        Tuning::Apply(player);
        measureAlone();
    }

    // Each animation played alone at the current speed.
    void measureAlone()
    {
        for (const char* name : ANIMATIONS)
            alone[name] = playAlone(name);
    }

    const QuibAnimation& animation(const std::string& name) const
    {
        return set.animations[set.dictionary.at(FIGURE + name)];
    }

    // Frames of one loop at the current speed.
    int loopFrames(const std::string& name) const
    {
        const QuibAnimation& a = animation(name);
        return static_cast<int>(std::ceil(a.duration / (a.rate * speed * QuibClock::FRAME_MS)));
    }

    // Frames a mix from `from` to `to` lasts (0: a cut).
    int mixFrames(const std::string& from, const std::string& to) const
    {
        const float ms = static_cast<float>(set.Mix_Time(FIGURE, from, to));
        return static_cast<int>(std::ceil(ms / (animation(to).rate * speed * QuibClock::FRAME_MS)));
    }

    Pose pose() const
    {
        Pose p;
        p.drawn.assign(set.parts.size(), false);
        p.corners.resize(set.parts.size());
        forEachDrawn(player, [&p](int, const Final& F) {
            p.drawn[F.part] = true;
            std::copy(F.corners, F.corners + 4, p.corners[F.part].begin());
        });
        return p;
    }

    void restart(const std::string& name)
    {
        player.Init(FIGURE, ORIGIN, &set, batch.get());
        player.speed = speed;
        player.Set_Animation(name, false);
    }

    Alone playAlone(const std::string& name)
    {
        restart(name);
        Alone a;
        a.still.assign(set.parts.size(), true);
        a.at.resize(set.parts.size());
        player.Animate();
        Pose last = pose();
        a.at = last.corners;
        for (size_t p = 0; p < set.parts.size(); p++)
            a.still[p] = last.drawn[p];
        // Two loops, so the wrap from the last key to the first is in.
        for (int f = 1; f < 2 * loopFrames(name) + 2; f++) {
            player.Animate();
            const Pose now = pose();
            a.largest = std::max(a.largest, largestMove(last, now));
            for (size_t p = 0; p < set.parts.size(); p++) {
                if (!now.drawn[p]) {
                    a.still[p] = false;
                    continue;
                }
                for (int c = 0; c < 4; c++)
                    if (glm::length(now.corners[p][c] - a.at[p][c]) > STILL)
                        a.still[p] = false;
            }
            last = now;
        }
        return a;
    }

    // Plays `from` for `frames` frames, switches to `to` as the game does
    // (Set_Animation before that frame's Animate) and, when `then` is given,
    // switches again to `then` halfway through the mix (after `interrupt`
    // frames). With `held` the last animation is selected again every frame
    // for HOLD frames, as holding "b" does. Runs until the last mix has ended and a few frames
    // more.
    Transition transition(const std::string& from, int frames, const std::string& to,
                          const std::string& then, int interrupt, bool held)
    {
        restart(from);
        for (int f = 0; f < frames; f++)
            player.Animate();
        std::vector<std::string> involved = {from, to};
        if (!then.empty())
            involved.push_back(then);
        // The parts that hold still, in one place, in every animation involved.
        std::vector<bool> still = alone[from].still;
        for (size_t p = 0; p < still.size(); p++)
            for (const std::string& name : involved)
                for (int c = 0; c < 4 && still[p]; c++)
                    still[p] = alone[name].still[p] &&
                               glm::length(alone[name].at[p][c] - alone[from].at[p][c]) <= STILL;

        Transition run;
        Pose last = pose();
        std::string current = to;
        player.Set_Animation(to, false);
        const int tail = 4;
        int after = 0;
        for (int f = 1; f < 1000 && after < tail; f++) {
            if (!then.empty() && f == interrupt + 1) {
                current = then;
                player.Set_Animation(then, false);
            } else if (held && f > 1 && f <= HOLD) {
                player.Set_Animation(current, false);
            }
            player.Animate();
            const Pose now = pose();
            run.largest = std::max(run.largest, largestMove(last, now));
            for (size_t p = 0; p < still.size(); p++) {
                if (!still[p] || !now.drawn[p])
                    continue;
                for (int c = 0; c < 4; c++)
                    run.drift =
                        std::max(run.drift, glm::length(now.corners[p][c] - alone[from].at[p][c]));
            }
            last = now;
            const bool settled =
                !player.Mixing() && (then.empty() || f > interrupt) && (!held || f > HOLD);
            after = settled ? after + 1 : 0;
        }
        return run;
    }

    float limitFor(const std::vector<std::string>& names)
    {
        float own = 0.0f;
        for (const std::string& name : names)
            own = std::max(own, alone[name].largest);
        return std::max(1.25f * own, 2.0f);
    }
};

// The switches the player can make, what can follow each, and the largest
// move of each, with the file's mixes (after) and with every switch a cut
// (before, as the game played until now).
struct PairFigures {
    float before = 0.0f, beforeInterrupted = 0.0f;
    float after = 0.0f, afterInterrupted = 0.0f;
    float limit = 0.0f;
    float share = 0.0f; // the largest move with mixes over its limit, of every run
    float drift = 0.0f; // the furthest a part keyed still in all strayed, with mixes
};

} // namespace

TEST_F(ContentTransitions, NoSwitchMovesAPartFurtherThanTheAnimationsDoThemselves)
{
    ASSERT_TRUE(set.mixes.count(FIGURE)) << "the game's figure has a mix table";
    // Standing, the shadow and the feet keep still: the parts the drift
    // check watches between idle and blink (the shadow also with walk).
    for (size_t p = 0; p < set.parts.size(); p++) {
        const std::string& part = set.parts[p].name;
        if (part == "shadow" || part == "foot_near" || part == "foot_far") {
            EXPECT_TRUE(alone["idle"].still[p] && alone["blink"].still[p]) << part;
        }
    }
    const auto mixes = set.mixes;
    for (float playSpeed : {1.0f, 2.0f, 0.4f}) {
        speed = playSpeed;
        measureAlone();
        std::map<std::string, PairFigures> table;
        std::vector<std::string> order;

        for (bool mixed : {false, true}) {
            if (mixed)
                set.mixes = mixes;
            else
                set.mixes.clear();
            for (const char* a : ANIMATIONS)
                for (const char* b : ANIMATIONS) {
                    const std::string A = a, B = b;
                    const bool reselect = A == B;
                    if (reselect && B != "blink")
                        continue; // only "b" selects the animation that plays
                    const std::string label = A + " -> " + B;
                    if (!mixed)
                        order.push_back(label);
                    PairFigures& figures = table[label];
                    figures.limit = limitFor({A, B});
                    const int loop = loopFrames(A);
                    for (int phase = 0; phase < PHASES; phase++) {
                        const int frames = 1 + phase * loop / PHASES;
                        const std::string at = label + " at frame " + std::to_string(frames) +
                                               ", speed " + std::to_string(speed);
                        // Straight through; for blink also held down from the switch on.
                        for (bool held : {false, true}) {
                            if (held && B != "blink")
                                continue;
                            const Transition run = transition(A, frames, B, "", 0, held);
                            float& largest = mixed ? figures.after : figures.before;
                            largest = std::max(largest, run.largest);
                            if (mixed) {
                                figures.share =
                                    std::max(figures.share, run.largest / figures.limit);
                                figures.drift = std::max(figures.drift, run.drift);
                                EXPECT_LE(run.largest, figures.limit)
                                    << at << (held ? ", held" : "");
                                EXPECT_LE(run.drift, 0.5f)
                                    << at << (held ? ", held" : "")
                                    << ": a part keyed the same in both strays";
                            }
                        }
                        // Interrupted halfway through the mix (a quick second
                        // switch, 6 frames on, where there is no mix).
                        const int half = mixed ? std::max(1, mixFrames(A, B) / 2) : 6;
                        for (const char* c : ANIMATIONS) {
                            const std::string C = c;
                            if (C == B && C != "blink")
                                continue;
                            const Transition run = transition(A, frames, B, C, half, false);
                            float& largest =
                                mixed ? figures.afterInterrupted : figures.beforeInterrupted;
                            largest = std::max(largest, run.largest);
                            if (mixed) {
                                const float limit = limitFor({A, B, C});
                                figures.share = std::max(figures.share, run.largest / limit);
                                figures.drift = std::max(figures.drift, run.drift);
                                EXPECT_LE(run.largest, limit)
                                    << at << ", then " << C << " after " << half;
                                EXPECT_LE(run.drift, 0.5f)
                                    << at << ", then " << C
                                    << ": a part keyed the same in all strays";
                            }
                        }
                    }
                }
        }

        printf(
            "speed %.1f: largest corner move between two frames, px (alone: idle %.2f, walk %.2f, "
            "blink %.2f)\n",
            speed, alone["idle"].largest, alone["walk"].largest, alone["blink"].largest);
        if (speed == 1.0f)
            printf(
                "(int: then switched again halfway through; limit: of the pair alone, an "
                "interruption\n"
                "by walk has walk's; worst: the largest share of its limit any mixed run used)\n");
        printf("%-16s %8s %8s %8s %8s %8s %8s %8s\n", "switch", "cut", "cut+int", "mix", "mix+int",
               "limit", "worst", "drift");
        for (const std::string& label : order) {
            const PairFigures& f = table[label];
            printf("%-16s %8.2f %8.2f %8.2f %8.2f %8.2f %7.0f%% %8.3f\n", label.c_str(), f.before,
                   f.beforeInterrupted, f.after, f.afterInterrupted, f.limit, 100.0f * f.share,
                   f.drift);
        }
    }
}
