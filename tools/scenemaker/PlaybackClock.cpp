#include "PlaybackClock.h"

namespace {

const char* const CLOCK_ANIMATION = "clock";

} // namespace

PlaybackClock::PlaybackClock(const std::vector<int>& times, bool looping, double rate)
{
    const int count = static_cast<int>(times.size());
    set.part_count = 1;
    set.max_parts = 1;
    set.parts.resize(1);
    QuibAnimation A;
    A.name = CLOCK_ANIMATION;
    A.looping = looping;
    A.rate = static_cast<float>(rate);
    A.key_count = count;
    A.times = times;
    A.end_part = 1;
    A.keys.assign(1, std::vector<Key>(static_cast<size_t>(count)));
    set.animations.push_back(A);
    set.total_animations = 1;
    set.dictionary.emplace(CLOCK_ANIMATION, 0);

    player.Init("", glm::vec2(0.0f), &set, nullptr);
    player.Set_Animation(CLOCK_ANIMATION, false);
}

void PlaybackClock::Step()
{
    player.Animate();
}

int PlaybackClock::Frames_To_Wrap(const std::vector<int>& times, double rate)
{
    if (times.size() < 2 || !(rate > 0.0))
        return 0;
    PlaybackClock clock(times, true, rate);
    // The last key is reached at most one frame after each key, so the wrap
    // comes within the animation's length in frames plus one per key.
    const long long limit = static_cast<long long>(times.back() / (rate * 16.0)) +
                            static_cast<long long>(times.size()) + 2;
    for (long long frame = 1; frame <= limit; frame++) {
        clock.Step();
        // Only the wrap sets the timer back to 0: every other frame adds time.
        if (clock.player.timer == 0.0f)
            return static_cast<int>(frame);
    }
    return 0;
}
