// One named animation of one figure: key times and, per slot, its keys.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "anim/Key.h"
#include "anim/KeyCurve.h"

struct QuibAnimation {
    std::string name;
    int key_count = 0;
    bool looping = false;
    std::vector<int> times;             // milliseconds, one per key
    std::vector<std::vector<Key>> keys; // keys[slot][key]
    // curves[k] eases the span from key k to key k + 1. Empty while the
    // animation has no "CURVE" line (every span linear); sized to the key
    // count by its first one.
    std::vector<KeyCurve> curves;
    // The key pair and timer the loader starts the animation at (keys 0
    // and 1, or 0 and 0 with a single key; timer 0). Nothing plays from
    // these: each QuibPlayer steps its own clock.
    int current_key = 0;
    int next_key = 0;
    float timer = 0.0f;
    int root_index = 0;
    int first_part = 0;
    int end_part = 0;
    float rate = 1.0f;
    glm::vec2 offset{0.0f};
    // An animation of a skeletal figure: its timelines are
    // QuibMotion::skeletal_animations[skeletal] (-1: a flat animation, played
    // by its keys), and it lasts `duration` ms on the clock.
    int skeletal = -1;
    float duration = 0.0f;

    // The curve of the span from key k (linear when none was given).
    KeyCurve Curve_Of(int k) const
    {
        if (k < 0 || k >= static_cast<int>(curves.size()))
            return KeyCurve();
        return curves[k];
    }
};
