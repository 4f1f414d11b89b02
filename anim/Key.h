// One part slot within one key of an animation.
#pragma once

#include <glm/glm.hpp>

struct Key {
    int part = 0;
    int order = 0;
    glm::vec2 scale{0.0f};
    float rot = 0.0f;
    glm::vec2 pos{0.0f};
    float alpha = 0.0f;
    glm::vec2 vert_off[4]{};
    bool active = false;
};
