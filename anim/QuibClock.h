// The playback clock of one animation: the key pair, the timer and whether a
// non-looping animation has ended, moved by the fixed step of one 60 Hz
// frame. QuibPlayer::Animate takes its time step here; seeking and the tools
// walk a whole play-through here, without the player's slots.
//
// A reading is the speed, the key pair, the timer and the finished flag. A
// QuibClock keeps one of its own; QuibPlayer keeps its own under the same
// field names and is stepped in place by the functions that take a reading,
// so the clock's logic lives here once and nothing copies a reading from
// one to the other.
#pragma once

#include <algorithm>

#include "anim/QuibAnimation.h"
#include "base/LogSink.h"

class QuibClock {
public:
    // One frame at 60 frames per second, in milliseconds.
    static constexpr float FRAME_MS = 16.666666f;

    // How a play-through from the first key pair shows its end.
    enum class How {
        UNSEEN,   // not within the frames walked
        LOOPS,    // back at the first key pair with the timer at 0: every
                  // later frame repeats the one a period before
        FINISHES, // a non-looping animation holds its last key; the clock stops
        STANDS,   // reads exactly as on the frame before, and so do all later frames
    };
    struct PlayEnd {
        How how = How::UNSEEN;
        long long frame = 0; // the frame that shows it (one loop with LOOPS); 0 with UNSEEN
        long long steps = 0; // the work: frames taken one by one, stretches run through
    };

    QuibClock() = default;
    QuibClock(const QuibAnimation* animation, float speed);

    // Back at the first key pair, timer 0, not finished.
    void Restart() { Restart(*this); }
    template <class Reading> static void Restart(Reading& reading)
    {
        reading.current_key = 0;
        reading.next_key = 1;
        reading.timer = 0.0f;
        reading.finished = false;
    }
    // One frame, exactly as QuibPlayer::Animate moves the clock: the timer
    // moves by the step, and past the later key the pair moves on by one
    // (a looping animation starts over, a non-looping one holds its last
    // key and finishes). Returns how far the timer is from the pair's first
    // key to its second, the fraction the player blends the keys by; 0 while
    // the clock does not move (finished, no animation, no key time) or holds
    // a single key.
    float Step() { return Step(animation, *this); }
    // The same step on a reading kept elsewhere (the player's own fields).
    // Inline: Animate takes it every frame. An animation of a skeletal
    // figure has no key pairs: its timer runs to its duration, then starts
    // again at 0 (looping) or holds it and finishes; the result is 0.
    template <class Reading> static float Step(const QuibAnimation* animation, Reading& reading);
    // What one frame adds to the timer, and to the time of a mix under way:
    // speed times the animation's rate (rate 1 without an animation).
    float Frame_Step() const { return Frame_Step(animation, speed); }
    static float Frame_Step(const QuibAnimation* animation, float speed)
    {
        return speed * (animation != nullptr ? animation->rate : 1.0f) * FRAME_MS;
    }
    // Where `timer` stands between the times of keys k1 and k2 of A: 0 at
    // k1, 1 at k2. Keys at the same time (or out of order) count as a tiny
    // span.
    static float Key_Fraction(const QuibAnimation& A, int k1, int k2, float timer)
    {
        const int t1 = A.times[k1];
        const int t2 = A.times[k2];
        float span = static_cast<float>(static_cast<long long>(t2) - t1);
        if (span <= 0.0f)
            span = 0.0001f;
        return (timer - static_cast<float>(t1)) / span;
    }
    // One frame of a skeletal animation's clock: true when it passed the
    // duration of a looping animation and started again at 0.
    static bool Step_Time(const QuibAnimation& A, float speed, float& timer, bool& finished)
    {
        if (finished)
            return false;
        timer += Frame_Step(&A, speed);
        if (!(timer > A.duration))
            return false;
        if (A.looping) {
            timer = 0.0f;
            return true;
        }
        timer = A.duration;
        finished = true;
        return false;
    }
    // `frames` calls of Step.
    void Advance(long long frames) { Advance(animation, *this, frames); }
    template <class Reading>
    static void Advance(const QuibAnimation* animation, Reading& reading, long long frames)
    {
        for (long long k = 0; k < frames; k++)
            Step(animation, reading);
    }

    // Walks a play-through from the first key pair (whatever this clock
    // reads now) at most `limit` frames far and tells how it ends, as
    // stepping would find it frame by frame with the readings compared bit
    // for bit. The timer is not stepped frame by frame: between two powers
    // of two every frame adds the same amount, so most stretches up to the
    // next key time are run through at once; the work is a few steps per key
    // and power of two of the timer, whatever the limit.
    PlayEnd End_Of_Play(long long limit) const { return End_Of_Play(animation, speed, limit); }
    static PlayEnd End_Of_Play(const QuibAnimation* animation, float speed, long long limit);

    // One play-through, as every tool counts it: how it ends within `limit`
    // frames (End_Of_Play) and how many frames it takes: one loop (LOOPS),
    // the frames until a non-looping animation holds its last key
    // (FINISHES), or those before the first frame that reads as the one
    // before it (STANDS, at least 1); 0 when none of these came within the
    // limit (UNSEEN). What a caller makes of a play that stands or is not
    // seen is its own to say.
    struct Play {
        How how = How::UNSEEN;
        long long frames = 0;
        long long steps = 0; // End_Of_Play's work
    };
    Play Frames_Per_Play(long long limit) const;

    const QuibAnimation* animation = nullptr; // nullptr: the clock does not move
    float speed = 1.0f;
    int current_key = 0;
    int next_key = 1;
    float timer = 0.0f;
    bool finished = false;

private:
    // Keys with a time: the player reads no further.
    static int keyCount(const QuibAnimation* animation)
    {
        if (animation == nullptr)
            return 0;
        return std::min(animation->key_count, static_cast<int>(animation->times.size()));
    }
};

template <class Reading>
inline float QuibClock::Step(const QuibAnimation* animation, Reading& reading)
{
    int& current_key = reading.current_key;
    int& next_key = reading.next_key;
    float& timer = reading.timer;
    bool& finished = reading.finished;
    if (animation != nullptr && animation->skeletal >= 0) {
        Step_Time(*animation, reading.speed, timer, finished);
        return 0.0f;
    }
    const int keys = keyCount(animation);
    if (finished || keys <= 0)
        return 0.0f;
    if (keys == 1) {
        // A single key has no partner to move towards: hold it.
        current_key = 0;
        next_key = 0;
        return 0.0f;
    }
    const QuibAnimation& A = *animation;
    current_key = std::clamp(current_key, 0, keys - 1);
    next_key = std::clamp(next_key, 0, keys - 1);
    int t1 = A.times[current_key];
    const int t2 = A.times[next_key];

    timer += Frame_Step(animation, reading.speed);

    if (timer > t2) {
        current_key = next_key;
        next_key = next_key + 1;
        if (next_key >= keys) {
            if (A.looping) {
                current_key = 0;
                next_key = 1;
                timer = 0.0f;
            } else {
                next_key = keys - 1;
                finished = true;
                timer = static_cast<float>(A.times[next_key]);
            }
        }
        t1 = A.times[current_key];
    }

    if (t1 > timer)
        logPrint("Error: somehow timer is less than t1 - check code for bugs\n");

    return Key_Fraction(A, current_key, next_key, timer);
}
