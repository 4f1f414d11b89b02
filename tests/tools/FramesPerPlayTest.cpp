// quib-check's frame counts worked out from the key times agree with the
// player stepped frame by frame, on the game's file, the fuzz seeds, and a
// table of animations built to hit the clock's corners: late first keys,
// times that do not rise or fall on frame boundaries, rates that stop,
// reverse or stall the float clock, ties in its rounding, and plays that end
// exactly at the limit or never.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <dirent.h>

#include <gtest/gtest.h>

#include "anim/QuibClock.h"
#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/LogSink.h"
#include "tools/quib-check/FileCheck.h"

namespace {

// What quib-check counted before: the game's player, one Animate per frame.
long long framesByStepping(QuibMotion& set, int index, long long limit)
{
    if (index < 0 || index >= set.total_animations)
        return 0;
    const QuibAnimation& A = set.animations[index];
    // A skeletal animation's clock runs from 0 to its duration, keys or not.
    if (A.skeletal < 0 && A.key_count <= 0)
        return 0;
    if (A.skeletal < 0 && A.key_count == 1)
        return 1;
    // The player prints a line on every frame its clock is behind key 0.
    LogCapture quiet;
    QuibPlayer player;
    player.Init("", glm::vec2(0.0f), &set, nullptr);
    player.anim_index = index;
    player.playing = true;
    for (long long frame = 1; frame <= limit; frame++) {
        player.Animate();
        if (player.finished)
            return frame;
        if (A.looping && player.current_key == 0 && player.timer == 0.0f)
            return frame;
    }
    return -1;
}

struct Play {
    const char* what;
    std::vector<int> times;
    bool looping;
    float rate;
    long long limit;
    long long expected; // -2: whatever stepping gives
};

// A rate whose step (rate times the frame) is exactly `step`.
float rateFor(float step)
{
    float rate = step / QuibClock::FRAME_MS;
    for (int i = 0; i < 64 && rate * QuibClock::FRAME_MS != step; i++)
        rate = std::nextafter(rate, rate * QuibClock::FRAME_MS < step ? 2.0f * rate : 0.0f);
    return rate;
}

void addAnimation(QuibMotion& set, const Play& play)
{
    QuibAnimation A;
    A.name = play.what;
    A.key_count = static_cast<int>(play.times.size());
    A.times = play.times;
    A.looping = play.looping;
    A.rate = play.rate;
    set.animations.push_back(A);
    set.total_animations = static_cast<int>(set.animations.size());
}

std::vector<std::string> seedFiles()
{
    const std::string corpus = std::string(QUIB_SOURCE_DIR) + "/tests/fuzz/corpus/quib_loader";
    std::vector<std::string> files = {
        std::string(QUIB_ASSETS_DIR) + "/images/animation/QuibBreath1.txt",
        std::string(QUIB_SOURCE_DIR) + "/tests/fixtures/QuibBreath1-flat.txt"};
    DIR* folder = opendir(corpus.c_str());
    if (folder == nullptr)
        return files;
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            files.push_back(corpus + "/" + entry->d_name);
    closedir(folder);
    return files;
}

} // namespace

TEST(FramesPerPlay, AgreesWithThePlayerOnTheGamesFileItsFlatFormAndEveryFuzzSeed)
{
    const std::vector<std::string> files = seedFiles();
    ASSERT_GT(files.size(), 10u);
    int animations = 0;
    for (const std::string& file : files) {
        QuibMotion set;
        QuibDiagnostics diagnostics;
        set.Load_TXT(file, glm::vec2(1.0f), &diagnostics);
        for (int a = 0; a < set.total_animations; a++, animations++)
            for (long long limit : {100000LL, 40LL})
                EXPECT_EQ(FileCheck::Frames_Per_Play(set, a, limit),
                          framesByStepping(set, a, limit))
                    << file << " animation " << a << " limit " << limit;
    }
    EXPECT_GE(animations, 10);
}

TEST(FramesPerPlay, AgreesWithThePlayerOnTheClocksCorners)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Play> plays = {
        {"no key", {}, true, 1.0f, 100000, 0},
        {"one key", {500}, false, 1.0f, 100000, 1},
        {"two keys looping", {0, 100}, true, 1.0f, 100000, -2},
        {"two keys once", {0, 200}, false, 1.0f, 100000, 12},
        {"late first key", {50, 200}, true, 1.0f, 100000, 12},
        {"first key after the last", {900, 200}, false, 1.0f, 100000, -2},
        {"zero length", {0, 0}, true, 1.0f, 100000, 1},
        {"all keys at one time", {0, 0, 0, 0}, false, 1.0f, 100000, 3},
        {"times that fall back", {0, 300, 100, 400, 50}, true, 1.0f, 100000, -2},
        {"negative times", {-50, -10, 30}, false, 1.0f, 100000, 2},
        {"whole frames", {0, 50, 100, 1000}, true, 1.0f, 100000, -2},
        {"many keys between frames", {0, 1, 2, 3, 4, 5, 6, 7}, true, 1.0f, 100000, 7},
        {"longer than the limit", {0, 2000000}, true, 1.0f, 100000, -1},
        {"about 2^24 ms", {0, 16777215, 16777216, 16777217}, false, 1.0f, 1100000, -2},
        {"half speed", {0, 590, 1190}, true, 0.5f, 100000, -2},
        {"odd rate", {0, 333, 1000}, true, 1.37f, 100000, -2},
        {"fast rate to the top of int", {0, 1 << 30, 2147483647}, false, 1e6f, 100000, -2},
        {"stopped, looping", {0, 100}, true, 0.0f, 100000, 1},
        {"stopped, once", {0, 100}, false, 0.0f, 100000, -1},
        {"stopped behind negative keys", {-30, -20, -10}, true, 0.0f, 100000, 2},
        {"stopped, negative zero", {0, 100}, true, -0.0f, 100000, 1},
        {"backwards", {0, -20, -40}, false, -1.0f, 100000, 2},
        {"backwards, never", {0, 100}, true, -1.0f, 100000, -1},
        {"not a number", {0, 100}, true, nan, 100000, -1},
        {"infinitely fast", {0, 100, 200}, false, inf, 100000, 2},
        {"infinitely backwards", {0, 100}, false, -inf, 100000, -1},
        {"smallest rate", {0, 0, 100}, true, std::numeric_limits<float>::denorm_min(), 2000000, -1},
        {"stalling clock", {0, 1, 100}, false, 1e-5f, 2000000, -2},
        {"stalls below the key", {0, 5000}, true, 1e-5f, 2000000, -1},
        // Steps of 1.5 and 2.5 spacings of the clock's binade from 16 ms.
        {"rounding ties, odd", {0, 17, 24}, false, rateFor(3.0f / (1 << 20)), 10000000, -2},
        {"rounding ties, even", {0, 17, 24}, true, rateFor(5.0f / (1 << 20)), 10000000, -2},
    };
    QuibMotion set;
    for (const Play& play : plays)
        addAnimation(set, play);
    for (int a = 0; a < set.total_animations; a++) {
        const Play& play = plays[static_cast<size_t>(a)];
        const long long stepped = framesByStepping(set, a, play.limit);
        long long steps = 0;
        EXPECT_EQ(FileCheck::Frames_Per_Play(set, a, play.limit, &steps), stepped) << play.what;
        if (play.expected != -2) {
            EXPECT_EQ(stepped, play.expected) << play.what;
        }
        // The limit itself: a play that ends on frame N is N under the
        // limit N and past the limit N - 1.
        if (stepped > 1) {
            EXPECT_EQ(FileCheck::Frames_Per_Play(set, a, stepped), stepped) << play.what;
            EXPECT_EQ(FileCheck::Frames_Per_Play(set, a, stepped - 1), -1) << play.what;
        }
        EXPECT_LE(steps, 200) << play.what << ": a few steps per key and power of two";
    }
    EXPECT_EQ(FileCheck::Frames_Per_Play(set, -1), 0);
    EXPECT_EQ(FileCheck::Frames_Per_Play(set, set.total_animations), 0);

    // Fewer key times than keys, as a set built in code may have: the player
    // holds still at 0, which for a looping animation is its start.
    for (bool looping : {true, false}) {
        QuibMotion odd;
        addAnimation(odd, Play{"short times", {0, 100, 200}, looping, 1.0f, 1000, -2});
        odd.animations[0].times.resize(1);
        EXPECT_EQ(FileCheck::Frames_Per_Play(odd, 0, 1000), framesByStepping(odd, 0, 1000));
    }
}

TEST(FramesPerPlay, AgreesWithThePlayerForEveryKeyTimeAroundTheFrames)
{
    // Two-key animations whose second key lies on, just before and just
    // after each of the first 200 frame times, and a few far ones.
    std::vector<int> times;
    for (int frame = 0; frame <= 200; frame++) {
        const int ms = static_cast<int>(std::lround(frame * QuibClock::FRAME_MS));
        for (int d = -1; d <= 1; d++)
            times.push_back(ms + d);
    }
    for (int ms : {99999, 100000, 1666666, 1666667, 1666650, 1666683})
        times.push_back(ms);
    QuibMotion set;
    for (int t : times)
        for (bool looping : {true, false})
            addAnimation(set, Play{"around a frame", {0, t}, looping, 1.0f, 100000, -2});
    for (int a = 0; a < set.total_animations; a++)
        ASSERT_EQ(FileCheck::Frames_Per_Play(set, a, 100000), framesByStepping(set, a, 100000))
            << "second key at " << set.animations[static_cast<size_t>(a)].times[1] << " ms";
}
