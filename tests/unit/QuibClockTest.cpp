// The playback clock's walk over a play-through tells what stepping the same
// clock frame by frame finds, bit for bit: back at the start, finished,
// standing still or not within the limit, and on which frame. Stepping
// compares every reading with the start and with the frame before, as the
// seek did before it had the walk.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/QuibAnimation.h"
#include "anim/QuibClock.h"
#include "base/LogSink.h"

namespace {

using How = QuibClock::How;

bool sameReading(const QuibClock& a, const QuibClock& b)
{
    return a.current_key == b.current_key && a.next_key == b.next_key && a.finished == b.finished &&
           std::memcmp(&a.timer, &b.timer, sizeof a.timer) == 0;
}

QuibClock::PlayEnd endByStepping(const QuibClock& from, long long limit)
{
    QuibClock clock = from;
    clock.Restart();
    const QuibClock start = clock;
    QuibClock before = clock;
    // The clock prints a line on every frame it is behind the pair's first key.
    LogCapture quiet;
    quiet.discard = true;
    QuibClock::PlayEnd end;
    for (long long frame = 1; frame <= limit && end.how == How::UNSEEN; frame++) {
        clock.Step();
        end.frame = frame;
        if (sameReading(clock, start))
            end.how = How::LOOPS;
        else if (clock.finished)
            end.how = How::FINISHES;
        else if (sameReading(clock, before))
            end.how = How::STANDS;
        before = clock;
    }
    if (end.how == How::UNSEEN)
        end.frame = 0;
    return end;
}

const char* nameOf(How how)
{
    switch (how) {
    case How::LOOPS:
        return "loops";
    case How::FINISHES:
        return "finishes";
    case How::STANDS:
        return "stands";
    default:
        return "unseen";
    }
}

struct Play {
    const char* what;
    std::vector<int> times;
    bool looping;
    float speed;
    How how;
    long long frame; // 0: where stepping finds it
    long long limit;
};

} // namespace

TEST(QuibClock, EndOfPlayIsWhatSteppingFinds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const long long far = 100000;
    const std::vector<Play> plays = {
        {"no key time", {}, false, 1.0f, How::LOOPS, 1, far},
        {"one key", {500}, true, 1.0f, How::STANDS, 2, far},
        {"two keys, looping", {0, 200}, true, 1.0f, How::LOOPS, 12, far},
        {"two keys, once", {0, 200}, false, 1.0f, How::FINISHES, 12, far},
        {"late first key at double speed", {50, 200}, true, 2.0f, How::LOOPS, 0, far},
        {"falling times at an odd speed", {0, 300, 100, 400, 50}, true, 0.37f, How::LOOPS, 0, far},
        {"stopped at the start, once", {0, 100}, false, 0.0f, How::LOOPS, 1, far},
        {"stopped past the keys below 0", {-30, -20, 10}, false, 0.0f, How::STANDS, 2, far},
        {"stopped past every key, looping", {-30, -20, -10}, true, 0.0f, How::LOOPS, 2, far},
        {"backwards past falling keys", {0, -20, -40}, false, -1.0f, How::FINISHES, 2, far},
        {"not a number", {0, 100}, true, nan, How::STANDS, 2, far},
        {"infinitely fast", {0, 100, 200}, false, inf, How::FINISHES, 2, far},
        {"minus infinity at once", {0, 100}, false, -inf, How::STANDS, 2, far},
        // -2e38 a frame: -4e38 overflows on frame 2, frame 3 reads the same.
        {"overflows to minus infinity", {0, 100}, false, -1.2e37f, How::STANDS, 3, far},
        {"longer than the limit", {0, 2000000}, true, 1.0f, How::UNSEEN, 0, far},
        // 12.5 ms a frame rounds away once the spacing is 32 ms (at 2^28 ms),
        // after some 18 million frames, far below the key.
        {"rises until the step rounds away",
         {0, 2000000000},
         false,
         0.75f,
         How::STANDS,
         0,
         40000000},
        {"falls until the step rounds away",
         {0, -2000000000, 100},
         true,
         -0.75f,
         How::STANDS,
         0,
         40000000},
    };
    for (const Play& play : plays) {
        SCOPED_TRACE(play.what);
        QuibAnimation A;
        A.key_count = static_cast<int>(play.times.size());
        A.times = play.times;
        A.looping = play.looping;
        const QuibClock clock(&A, play.speed);

        const QuibClock::PlayEnd stepped = endByStepping(clock, play.limit);
        const QuibClock::PlayEnd walked = clock.End_Of_Play(play.limit);
        EXPECT_EQ(nameOf(walked.how), std::string(nameOf(stepped.how)));
        EXPECT_EQ(walked.frame, stepped.frame);
        EXPECT_EQ(nameOf(stepped.how), std::string(nameOf(play.how)));
        if (play.frame != 0) {
            EXPECT_EQ(stepped.frame, play.frame);
        }
        EXPECT_LE(walked.steps, 200) << "a few steps per key and power of two";

        if (walked.how != How::UNSEEN) {
            // The end is seen with the limit on its own frame, not before.
            EXPECT_EQ(clock.End_Of_Play(walked.frame).frame, walked.frame);
            EXPECT_EQ(nameOf(clock.End_Of_Play(walked.frame - 1).how), std::string("unseen"));
        }
        // The walk starts from the first key pair, wherever the clock stands.
        QuibClock moved = clock;
        {
            LogCapture quiet;
            moved.Advance(5);
        }
        EXPECT_EQ(moved.End_Of_Play(play.limit).frame, walked.frame);
    }
}
