// Easing of the fraction between two keys.
#include "anim/KeyCurve.h"

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of the cubic with end points 0 and 1 and control values
// a and b, at t.
float cubic(float a, float b, float t)
{
    const float u = 1.0f - t;
    return 3.0f * u * u * t * a + 3.0f * u * t * t * b + t * t * t;
}

float cubicSlope(float a, float b, float t)
{
    const float u = 1.0f - t;
    return 3.0f * u * u * a + 6.0f * u * t * (b - a) + 3.0f * t * t * (1.0f - b);
}

// Newton steps, each checked against a shrinking bracket; a step that
// would leave it (or a flat slope) bisects instead. Eight steps take
// Newton far below a float's spacing and bisection to 1/256 at worst.
constexpr int SOLVE_STEPS = 8;
// Close enough in time: far below what a frame or a pixel shows.
constexpr float SOLVED = 1e-6f;

} // namespace

float KeyCurve::Ease(float f) const
{
    switch (kind) {
    case LINEAR:
        return f;
    case STEPPED:
        return f >= 1.0f ? 1.0f : 0.0f;
    case BEZIER:
        break;
    }
    if (!(f > 0.0f))
        return 0.0f; // NaN too
    if (f >= 1.0f)
        return 1.0f;
    const float a = std::clamp(x1, 0.0f, 1.0f);
    const float b = std::clamp(x2, 0.0f, 1.0f);
    float lo = 0.0f, hi = 1.0f, t = f;
    for (int i = 0; i < SOLVE_STEPS; i++) {
        const float error = cubic(a, b, t) - f;
        if (std::fabs(error) <= SOLVED)
            break;
        if (error < 0.0f)
            lo = t;
        else
            hi = t;
        const float slope = cubicSlope(a, b, t);
        const float next = slope > 1e-6f ? t - error / slope : -1.0f;
        t = next >= lo && next <= hi ? next : 0.5f * (lo + hi);
    }
    return cubic(y1, y2, t);
}
