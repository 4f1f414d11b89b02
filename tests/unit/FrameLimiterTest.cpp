/*
 * Tests of a frame limiter driven by a fake clock, so that they run instantly and give exact
 * numbers. The fixture points the limiter's two time functions at the fakes; each simulated frame
 * then moves the clock by its work, and by the sleep the limiter asks for. Tests read the recorded
 * sleeps and the measured frame rate.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/FrameLimiter.h"

namespace {

// A fake clock: tests advance it by hand and record the sleeps asked for.
uint32_t fakeNow = 0;
std::vector<uint32_t> sleeps;

uint32_t fakeTicks()
{
    return fakeNow;
}
void fakeDelay(uint32_t ms)
{
    sleeps.push_back(ms);
    // Sleeping must move the clock too, or the next measured frame would lack the time slept.
    fakeNow += ms;
}

class FrameLimiterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 1000;
        sleeps.clear();
        FrameLimiter::getTicks = fakeTicks;
        FrameLimiter::delay = fakeDelay;
        // The history belongs to the class, not to one limiter: frames left from another test
        // would enter the averages here.
        FrameLimiter::resetHistory();
    }
    void TearDown() override { FrameLimiter::resetHistory(); }

    // One frame of work lasting `ms`, between begin and end.
    void frame(FrameLimiter& limiter, uint32_t ms)
    {
        limiter.begin();
        fakeNow += ms;
        limiter.end();
    }
};

} // namespace

TEST_F(FrameLimiterTest, BudgetIsSixteenWholeMilliseconds)
{
    FrameLimiter limiter;
    limiter.init(60);
    EXPECT_FLOAT_EQ(limiter.targetFrameTime, 1000.0f / 60.0f);

    // 1000 / 60 is 16.67, but 10 ms of work leaves a sleep of 6, not 7. Exactly 16 still calls for
    // a sleep of 0; 17 makes no call.
    const struct {
        uint32_t work;
        int sleepsExpected;
        uint32_t sleep;
    } cases[] = {
        {10, 1, 6}, {0, 1, 16}, {16, 1, 0}, {17, 0, 0}, {40, 0, 0},
    };
    for (const auto& c : cases) {
        sleeps.clear();
        frame(limiter, c.work);
        ASSERT_EQ(static_cast<int>(sleeps.size()), c.sleepsExpected) << "work " << c.work;
        if (c.sleepsExpected == 1) {
            EXPECT_EQ(sleeps[0], c.sleep) << "work " << c.work;
        }
    }
}

TEST_F(FrameLimiterTest, WithoutInitNeverSleeps)
{
    FrameLimiter limiter;
    frame(limiter, 1);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(FrameLimiterTest, FirstFrameReadsSixtyThenAveragesFramesMeasuredSoFar)
{
    FrameLimiter limiter;
    limiter.init(60);
    frame(limiter, 30); // first measurement is 0 ms
    EXPECT_FLOAT_EQ(limiter.frameTime, 0.0f);
    EXPECT_FLOAT_EQ(limiter.fps, 60.0f);

    frame(limiter, 40); // 40 ms since the last end: average (0 + 40) / 2
    EXPECT_FLOAT_EQ(limiter.frameTime, 40.0f);
    EXPECT_FLOAT_EQ(limiter.fps, 1000.0f / 20.0f);

    frame(limiter, 50); // (0 + 40 + 50) / 3
    EXPECT_FLOAT_EQ(limiter.fps, 1000.0f / 30.0f);
}

TEST_F(FrameLimiterTest, AverageCoversTheLastTwentyFrames)
{
    FrameLimiter limiter;
    limiter.init(60);
    // More than twenty frames, so the first measurement of 0 ms drops out. Averaged over all 25 it
    // would give 24 ms, or 41.67 fps.
    for (int i = 0; i < 25; i++)
        frame(limiter, 25); // 25 ms of work, no sleep
    EXPECT_FLOAT_EQ(limiter.frameTime, 25.0f);
    EXPECT_FLOAT_EQ(limiter.fps, 40.0f);
}
