#include "PlaybackClock.h"

#include "anim/QuibAnimation.h"
#include "anim/QuibClock.h"

int PlaybackClock::Frames_To_Wrap(const std::vector<int>& times, double rate)
{
    if (times.size() < 2 || !(rate > 0.0))
        return 0;
    QuibAnimation A;
    A.looping = true;
    A.rate = static_cast<float>(rate);
    A.key_count = static_cast<int>(times.size());
    A.times = times;
    // The last key is reached at most one frame after each key, so the wrap
    // comes within the animation's length in frames plus one per key.
    const long long limit = static_cast<long long>(times.back() / (rate * 16.0)) +
                            static_cast<long long>(times.size()) + 2;
    const QuibClock::Play play = QuibClock(&A, 1.0f).Frames_Per_Play(limit);
    return play.how == QuibClock::How::LOOPS ? static_cast<int>(play.frames) : 0;
}
