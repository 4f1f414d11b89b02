// An event an animation's clock passed: its name and values, as the
// "T_EVENT" key gave them (or its declaration), and its time in the
// animation. The texts are views into the loaded figure set.
#pragma once

#include <string_view>

struct QuibEvent {
    std::string_view name;
    int int_value = 0;
    float float_value = 0.0f;
    std::string_view text;
    float time = 0.0f; // ms from the animation's start
};
