#include "GameClock.h"

#include <algorithm>
#include <cmath>

int GameClock::framesDue(double frameMs)
{
    if (!started || frameMs < lastFrameMs || frameMs - lastFrameMs > PAUSE_MS) {
        started = true;
        lastFrameMs = frameMs;
        owed = 0.0;
        return 1;
    }
    const double periods = (frameMs - lastFrameMs) / FRAME_MS;
    lastFrameMs = frameMs;
    owed += periods;
    // What a steady display at this rate runs per callback (none at 144 Hz,
    // one at 60 Hz, two at 30 Hz), unless the game has drifted too far from
    // page time: then as many as bring it closest.
    long long frames = std::llround(periods);
    if (std::fabs(owed - static_cast<double>(frames)) > SLACK)
        frames = std::llround(owed);
    frames = std::max(0LL, frames);
    if (frames > MAX_CATCH_UP) {
        // Too far behind to catch up: run what is allowed and drop the rest.
        owed = 0.0;
        return MAX_CATCH_UP;
    }
    owed -= static_cast<double>(frames);
    return static_cast<int>(frames);
}
