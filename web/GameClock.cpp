#include "GameClock.h"

#include <cmath>

int GameClock::framesDue(double nowMs)
{
    if (!started || nowMs < lastNow || nowMs - lastNow > PAUSE_MS) {
        started = true;
        origin = nowMs;
        lastNow = nowMs;
        counted = 1;
        return 1;
    }
    lastNow = nowMs;
    // Frame k + 1 is due from half a period before origin + k periods on, so
    // a 60 Hz display whose callbacks jitter a little still runs exactly one
    // frame per callback. The small term keeps an exact half on the side of
    // the later frame whatever the rounding of the division.
    const long long due =
        static_cast<long long>(std::floor((nowMs - origin) / FRAME_MS + 0.5 + 1e-9)) + 1;
    long long frames = due - counted;
    if (frames > MAX_CATCH_UP) {
        // Too far behind to catch up: run what is allowed and count afresh.
        frames = MAX_CATCH_UP;
        origin = nowMs;
        counted = 1;
        return static_cast<int>(frames);
    }
    counted = due;
    return static_cast<int>(frames);
}
