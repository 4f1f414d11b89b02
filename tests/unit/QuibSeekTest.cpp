// Seeking straight to a frame: over random animation files, animations,
// speeds and frame numbers, Seek_Frame(N) leaves the player bit for bit as N
// calls of Animate after Set_Animation do, stale finals of hidden slots
// included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "tests/support/RandomFigureFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Compares the stored bytes rather than the values, so 0.0f and -0.0f count as different, while a
// NaN equals another NaN with the same bits. With == both cases would come out the other way.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty when both players hold the same state, else what differs first.
std::string difference(const QuibPlayer& a, const QuibPlayer& b)
{
    // The stream doubles as the result and as the flag that a difference was found: whatever is
    // written first ends the search.
    std::ostringstream out;
    if (a.current_key != b.current_key || a.next_key != b.next_key)
        out << "key pair (" << a.current_key << "," << a.next_key << ") vs (" << b.current_key
            << "," << b.next_key << ")";
    else if (!sameBits(a.timer, b.timer))
        out << "timer " << a.timer << " vs " << b.timer;
    else if (a.finished != b.finished)
        out << "finished " << a.finished << " vs " << b.finished;
    else if (a.finals.size() != b.finals.size())
        out << "finals size";
    // The empty check does more than keep the first difference. When the sizes differ, text has
    // already been written, so the loop never indexes b.finals past its end.
    for (size_t i = 0; out.str().empty() && i < a.finals.size(); i++) {
        const Final& x = a.finals[i];
        const Final& y = b.finals[i];
        bool same = x.order == y.order && x.part == y.part && sameBits(x.alpha, y.alpha) &&
                    x.hidden == y.hidden;
        // The corners are compared whether or not the slot is hidden, so values left over from an
        // earlier animation have to match too.
        for (int c = 0; c < 4; c++)
            same = same && sameBits(x.corners[c].x, y.corners[c].x) &&
                   sameBits(x.corners[c].y, y.corners[c].y);
        if (!same)
            out << "final " << i;
    }
    return out.str();
}

} // namespace

TEST(QuibSeek, SeekMatchesStepping)
{
    // A fixed seed, so a failing trial comes up again on the next run.
    std::mt19937 rng(20261220);
    TempDir dir;
    const std::string path = dir.file("random.txt");
    for (int file = 0; file < 60; file++) {
        int figures = 0, animationCount = 0;
        writeFile(path, randomFigureFile(rng, 1, false, figures, animationCount));
        QuibMotion set;
        LogCapture quiet;
        ASSERT_TRUE(set.Load_TXT(path, glm::vec2(1.1f, 0.9f))) << quiet.stop();
        resetErrorRecord();

        for (int trial = 0; trial < 8; trial++) {
            const std::string animation =
                "a" +
                std::to_string(std::uniform_int_distribution<int>(0, animationCount - 1)(rng));
            // Written before either player exists, so both run under the same rate. The change
            // stays in the set for the later trials of this file.
            set.animations[set.Get_Animation_Index("", animation)].rate =
                std::uniform_real_distribution<float>(0.3f, 1.5f)(rng);
            // The last entry is drawn even when another one is picked. Speed 0 covers a player
            // that is stepped without being moved on by its speed.
            const float speeds[] = {1.0f,  0.0f,
                                    0.37f, 2.0f,
                                    5.5f,  std::uniform_real_distribution<float>(0.05f, 4.0f)(rng)};
            const float speed = speeds[std::uniform_int_distribution<int>(0, 5)(rng)];
            const bool mirrored = trial % 2 == 1;
            // Trial 7 is the long run, 100000 frames, where a rounding difference in each step
            // would have time to add up. Being odd, it is also mirrored.
            const long long frame =
                trial == 7 ? 100000 : std::uniform_int_distribution<int>(0, 600)(rng);

            // Both players start from the same leftovers of another animation,
            // which hidden slots keep.
            QuibPlayer stepped;
            stepped.Init("", glm::vec2(0.0f), &set, nullptr);
            stepped.Set_Animation("a0", false);
            stepped.speed = 1.3f;
            // From no frames in trial 0 to 49 in trial 7, so the leftovers differ between trials.
            for (int i = 0; i < trial * 7; i++)
                stepped.Animate();
            // Copied after the leftover frames and before the switch, so both players have the
            // same history and only the way to the frame differs.
            QuibPlayer sought = stepped;

            for (QuibPlayer* p : {&stepped, &sought}) {
                p->Set_Animation(animation, mirrored);
                p->speed = speed;
            }
            for (long long i = 0; i < frame; i++)
                stepped.Animate();
            ASSERT_TRUE(sought.Seek_Frame(frame));

            const std::string diff = difference(stepped, sought);
            ASSERT_TRUE(diff.empty()) << "file " << file << ", " << animation << ", speed " << speed
                                      << ", frame " << frame << ": " << diff << "\n"
                                      << readFile(path);
        }
        quiet.stop();
    }
}

TEST(QuibSeek, SeekRestartsFromAnyStateAndRefusesWhatItCannotDo)
{
    std::mt19937 rng(7);
    TempDir dir;
    int figures = 0, animationCount = 0;
    writeFile(dir.file("f.txt"), randomFigureFile(rng, 1, false, figures, animationCount));
    QuibMotion set;
    LogCapture quiet;
    ASSERT_TRUE(set.Load_TXT(dir.file("f.txt"), glm::vec2(1.0f)));
    resetErrorRecord();

    QuibPlayer player;
    player.Init("", glm::vec2(0.0f), &set, nullptr);
    EXPECT_FALSE(player.Seek_Frame(3)) << "nothing plays yet";
    player.Set_Animation("a0", false);
    EXPECT_FALSE(player.Seek_Frame(-1));
    EXPECT_EQ(player.timer, 0.0f) << "a refused seek changes nothing";

    // Forward, back, and forward again reach the same state as stepping.
    QuibPlayer reference = player;
    // The reference was copied at the start of a0, so these 40 calls put it on frame 40.
    for (int i = 0; i < 40; i++)
        reference.Animate();
    // Frame numbers count from the animation's start, not from where the player stands: added up,
    // these three seeks would end at 140 instead of 40.
    ASSERT_TRUE(player.Seek_Frame(90));
    ASSERT_TRUE(player.Seek_Frame(10));
    ASSERT_TRUE(player.Seek_Frame(40));
    // The reference never saw frames 41..90, so only the clock is compared:
    // the finals of slots hidden since may still hold frame 90's values.
    EXPECT_EQ(player.current_key, reference.current_key);
    EXPECT_EQ(player.next_key, reference.next_key);
    // Compared bit for bit because a float sum depends on its steps: a clock reached by other
    // roundings could be close and still differ.
    EXPECT_TRUE(sameBits(player.timer, reference.timer));
    EXPECT_EQ(player.finished, reference.finished);
    quiet.stop();
}
