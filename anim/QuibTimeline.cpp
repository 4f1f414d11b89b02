// Sampling one timeline at a time.
#include "anim/QuibTimeline.h"

#include <algorithm>

int QuibTimeline::Step_Key(float t) const
{
    // The first key after t, then the one before it.
    const auto after = std::upper_bound(times.begin(), times.end(), t);
    const int k = static_cast<int>(after - times.begin()) - 1;
    return k < 0 ? 0 : k;
}

void QuibTimeline::Sample(float t, float* out) const
{
    const int count = Key_Count();
    if (count == 0)
        return;
    const float* v = values.data();
    // Not a number, before or at the first key: the first key's values.
    if (!(t > times[0]) || count == 1) {
        std::copy(v, v + width, out);
        return;
    }
    if (t >= times[count - 1]) {
        std::copy(v + static_cast<size_t>(count - 1) * width,
                  v + static_cast<size_t>(count) * width, out);
        return;
    }
    // times[k] <= t < times[k + 1], so the span is above 0.
    const int k = Step_Key(t);
    const float span = times[k + 1] - times[k];
    float f = (t - times[k]) / span;
    if (curves[k].kind != KeyCurve::LINEAR)
        f = curves[k].Ease(f);
    const float* a = v + static_cast<size_t>(k) * width;
    const float* b = a + width;
    for (int i = 0; i < width; i++)
        out[i] = (1.0f - f) * a[i] + f * b[i];
}
