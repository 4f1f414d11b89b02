// The playback clock: one frame's time step and key-pair logic, and the walk
// over a whole play-through that works out where it ends from the key times.
#include "anim/QuibClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The clock's timer over the frames of a play-through: after each frame it
// reads the float sum of the previous reading and the step, rounded as Step
// rounds it. Within one binade of the reading (between two powers of two)
// every frame whose sum stays inside adds the same amount once one frame has
// been rounded there, so the run goes through such a stretch in one go; only
// the frames that enter a binade or end near its top are taken one by one.
class TimerRun {
public:
    enum Outcome { RUNNING, PASSED, STOOD, PAST_LIMIT };

    TimerRun(float step, long long limit) : step(step), limit(limit) {}

    // Runs to the first frame after the current one whose reading is past
    // `time` (PASSED), or that reads as the frame before it (STOOD: so do all
    // later ones), whichever comes first; PAST_LIMIT when neither comes by
    // frame `limit`.
    Outcome passAfter(float time)
    {
        Outcome out = oneFrame(timer, step, time);
        if (out != RUNNING)
            return out;
        if (std::isfinite(step) && step > 0.0f)
            return rise(timer, step, time);
        if (std::isfinite(step) && step < 0.0f) {
            // A falling timer never gets past a time it is not past now. It
            // falls as a rising one climbs, mirrored (rounding to nearest is
            // symmetric), until it stands.
            float height = -timer;
            out = rise(height, -step, INFINITY);
            timer = -height;
            return out;
        }
        // A step of 0, infinite or not a number: the reading either passes
        // every time at once or stands from the next frame on.
        while ((out = oneFrame(timer, step, time)) == RUNNING) {
        }
        return out;
    }

    long long frame = 0;
    float timer = 0.0f;
    long long steps = 0;

private:
    Outcome oneFrame(float& value, float add, float time)
    {
        if (frame >= limit)
            return PAST_LIMIT;
        const float before = value;
        value += add;
        frame++;
        steps++;
        if (value > time)
            return PASSED;
        return sameBits(value, before) ? STOOD : RUNNING;
    }

    // The frames of `value` (0 or more) rising by `up` (above 0, finite).
    Outcome rise(float& value, float up, float time)
    {
        for (;;) {
            int before = 0;
            std::frexp(value, &before);
            const Outcome out = oneFrame(value, up, time);
            if (out != RUNNING)
                return out;
            if (!std::isfinite(value))
                continue; // infinite: the next frame stands
            const double add = static_cast<double>(value + up) - value;
            if (add <= 0.0)
                continue; // the sum rounds back to the reading: the next frame stands
            // The first reading in a binade may lie between the ones the
            // binade's own rounding reaches (a step of 1.5 spacings then goes
            // 1, 2, 2, ...): the stretch starts one frame later.
            int exponent = 0;
            std::frexp(value, &exponent);
            if (exponent != before)
                continue;
            const double top = std::ldexp(1.0, exponent);
            // A frame from v rounds inside the binade while v + up < top;
            // the last of m + 1 frames starts at value + m * add. All these
            // doubles are exact: multiples of the binade's spacing below top.
            const double room = top - value - up;
            if (room <= 0.0)
                continue;
            long long m = static_cast<long long>(std::floor(room / add));
            while (m > 0 && static_cast<double>(m) * add >= room)
                m--;
            while (static_cast<double>(m + 1) * add < room)
                m++;
            long long frames = m + 1;
            if (value + static_cast<double>(frames) * add > time) {
                long long first =
                    static_cast<long long>(std::floor((static_cast<double>(time) - value) / add)) +
                    1;
                first = std::clamp(first, 1LL, frames);
                while (first > 1 && value + static_cast<double>(first - 1) * add > time)
                    first--;
                while (value + static_cast<double>(first) * add <= time)
                    first++;
                frames = first;
            }
            frames = std::min(frames, limit - frame);
            if (frames <= 0)
                return PAST_LIMIT;
            value = static_cast<float>(value + static_cast<double>(frames) * add);
            frame += frames;
            steps++;
            if (value > time)
                return PASSED;
        }
    }

    float step;
    long long limit;
};

} // namespace

QuibClock::QuibClock(const QuibAnimation* animation, float speed)
    : animation(animation), speed(speed)
{
}

QuibClock::PlayEnd QuibClock::End_Of_Play(const QuibAnimation* animation, float speed,
                                          long long limit)
{
    PlayEnd end;
    if (limit < 1)
        return end;
    if (animation != nullptr && animation->skeletal >= 0) {
        // One span, from 0 to the duration.
        TimerRun run(Frame_Step(animation, speed), limit);
        const TimerRun::Outcome out = run.passAfter(animation->duration);
        end.steps = run.steps;
        if (out == TimerRun::PASSED) {
            end.how = animation->looping ? How::LOOPS : How::FINISHES;
            end.frame = run.frame;
        } else if (out == TimerRun::STOOD) {
            end.how = run.frame == 1 ? How::LOOPS : How::STANDS;
            end.frame = run.frame;
        }
        return end;
    }
    const int keys = keyCount(animation);
    if (keys <= 0) {
        // Nothing moves: frame 1 reads as the start.
        end.how = How::LOOPS;
        end.frame = 1;
        end.steps = 1;
        return end;
    }
    if (keys == 1) {
        // Frame 1 holds the key, frame 2 reads the same.
        if (limit >= 2) {
            end.how = How::STANDS;
            end.frame = 2;
        }
        end.steps = std::min(limit, 2LL);
        return end;
    }
    // The pair moves on on the first frame whose reading is past its
    // second key, one pair per frame at most; the timer goes on from there
    // until the last key is passed.
    TimerRun run(Frame_Step(animation, speed), limit);
    for (int k = 1; k < keys; k++) {
        const TimerRun::Outcome out = run.passAfter(static_cast<float>(animation->times[k]));
        if (out == TimerRun::PASSED)
            continue;
        end.steps = run.steps;
        if (out == TimerRun::STOOD) {
            // Standing on frame 1 is standing at the start.
            end.how = run.frame == 1 ? How::LOOPS : How::STANDS;
            end.frame = run.frame;
        }
        return end;
    }
    end.how = animation->looping ? How::LOOPS : How::FINISHES;
    end.frame = run.frame;
    end.steps = run.steps;
    return end;
}

QuibClock::Play QuibClock::Frames_Per_Play(long long limit) const
{
    const PlayEnd end = End_Of_Play(limit);
    Play play;
    play.how = end.how;
    play.steps = end.steps;
    switch (end.how) {
    case How::UNSEEN:
        break;
    case How::STANDS:
        // The frame before the one that reads the same is the last that
        // moves.
        play.frames = std::max(1LL, end.frame - 1);
        break;
    default:
        play.frames = end.frame;
        break;
    }
    return play;
}
