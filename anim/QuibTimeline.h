// The timelines of one animation of a skeletal figure: each channel (a
// bone's rotation, a slot's alpha, the drawing order, ...) has keys of its
// own, with their own times and curves, and is sampled by time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "anim/KeyCurve.h"

struct QuibTimeline {
    enum Kind : unsigned char {
        ROTATE,    // bone: rotation, shear (added to the setup pose)
        TRANSLATE, // bone: x, y (added)
        SCALE,     // bone: sx, sy (multiplied)
        ALPHA,     // slot: alpha
        CORNERS,   // slot: eight corner offsets
        IK,        // constraint: mix, bend
        PART,      // slot: part shown (stepped; in steps)
        ORDER,     // drawing order: all slots (stepped; in steps)
    };
    Kind kind = ROTATE;
    int target = 0; // bone, slot or constraint; 0 for ORDER
    int width = 0;  // values (or steps) per key
    std::vector<float> times;
    // curves[k] eases the span from key k to key k + 1.
    std::vector<KeyCurve> curves;
    std::vector<float> values; // width per key, for the blended kinds
    std::vector<int> steps;    // width per key, for PART and ORDER
    // An earlier timeline of the same animation with the same key times and
    // curves, stepped if this one is (-1: none, or not known): at any time
    // both are at the same key with the same eased fraction, so a frame
    // works that out once for both.
    // Set by the loader once the animation is read.
    int same_keys = -1;

    int Key_Count() const { return static_cast<int>(times.size()); }
    // PART and ORDER hold each key's steps until the next: no fraction.
    bool Stepped() const { return kind == PART || kind == ORDER; }
    // The values at time t into out (width of them): before the first key
    // the first key's, after the last the last's, between two keys blended
    // by the fraction of time eased by the earlier key's curve. A time that
    // is not a number reads as the first key's. Inline: every frame samples
    // every timeline.
    void Sample(float t, float* out) const;
    // Where time t falls: the key k whose values hold or start the span, and
    // the eased fraction f towards key k + 1 (0: key k's values alone).
    int Span(float t, float& f) const;
    // The key whose steps hold at time t: the last one at or before t (the
    // later of keys at equal times), the first before it (and for a time
    // that is not a number).
    int Step_Key(float t) const;
    // Step_Key(t), tried first at key `near` and the one after it: playback
    // moves forward a frame at a time, so the key of the frame before is
    // nearly always the answer or one short of it. Relies on the keys being
    // in time order, as the loader keeps them.
    int Step_Key_Near(float t, int near) const;
    // Span's eased fraction for time t, given the key k that Step_Key(t)
    // returns.
    float Fraction(int k, float t) const;
    // The values of key k eased by f towards key k + 1 into out, as Sample
    // does with what Span returns.
    void Blend(int k, float f, float* out) const;
};

inline int QuibTimeline::Step_Key(float t) const
{
    const int count = Key_Count();
    if (count == 0 || !(t >= times[0]))
        return 0;
    // A few keys are walked, more are halved.
    if (count <= 16) {
        int k = 0;
        while (k + 1 < count && !(t < times[k + 1]))
            k++;
        return k;
    }
    const auto after = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<int>(after - times.begin()) - 1;
}

inline int QuibTimeline::Step_Key_Near(float t, int near) const
{
    const int count = Key_Count();
    // Key k holds at t when t is in [times[k], times[k + 1]) or k is the
    // last key and t at or after it; in time order that is Step_Key's key.
    for (int k = std::max(near, 0); k < count && k <= near + 1; k++) {
        if (!(times[k] <= t))
            break;
        if (k + 1 == count || t < times[k + 1])
            return k;
    }
    return Step_Key(t);
}

inline float QuibTimeline::Fraction(int k, float t) const
{
    // At or before the first key, at or after the last: that key's values.
    if (k + 1 >= Key_Count() || !(t > times[k]))
        return 0.0f;
    // times[k] < t < times[k + 1], so the span is above 0.
    const float f = (t - times[k]) / (times[k + 1] - times[k]);
    return curves[k].kind != KeyCurve::LINEAR ? curves[k].Ease(f) : f;
}

inline int QuibTimeline::Span(float t, float& f) const
{
    const int k = Step_Key(t);
    f = Fraction(k, t);
    return k;
}

inline void QuibTimeline::Blend(int k, float f, float* out) const
{
    const float* a = values.data() + static_cast<size_t>(k) * width;
    const float* b = f != 0.0f ? a + width : a;
    for (int i = 0; i < width; i++)
        out[i] = (1.0f - f) * a[i] + f * b[i];
}

inline void QuibTimeline::Sample(float t, float* out) const
{
    if (times.empty())
        return;
    float f = 0.0f;
    const int k = Span(t, f);
    Blend(k, f, out);
}

// One "T_EVENT" key.
struct QuibEventKey {
    float time = 0.0f;
    int type = 0; // index into the skeleton's events
    int int_value = 0;
    float float_value = 0.0f;
    std::string text;
};

struct QuibSkeletalAnimation {
    int skeleton = 0; // index into QuibMotion::skeletons
    float duration = 0.0f;
    bool has_duration = false; // from "ANIMATION_DURATION"
    std::vector<QuibTimeline> timelines;
    std::vector<QuibEventKey> events; // in time order
};
