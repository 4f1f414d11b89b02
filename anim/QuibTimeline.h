// The timelines of one animation of a skeletal figure: each channel (a
// bone's rotation, a slot's alpha, the drawing order, ...) has keys of its
// own, with their own times and curves, and is sampled by time.
#pragma once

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

    int Key_Count() const { return static_cast<int>(times.size()); }
    // The values at time t into out (width of them): before the first key
    // the first key's, after the last the last's, between two keys blended
    // by the fraction of time eased by the earlier key's curve. A time that
    // is not a number reads as the first key's.
    void Sample(float t, float* out) const;
    // The key whose steps hold at time t: the last one at or before t (the
    // later of keys at equal times), the first before it.
    int Step_Key(float t) const;
};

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
