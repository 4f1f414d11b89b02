// One body part of a cut-out figure: its rectangle on the sprite sheet and the
// four corner points of its quad.
#pragma once

#include <string>

#include <glm/glm.hpp>

struct SpritePart {
    std::string name;
    glm::vec4 rectangle{0.0f}; // x, y, width, height in sheet pixels
    glm::vec2 pivot{0.0f};     // minus the first local point
    int parent = 0;
    glm::vec2 local_points[4]{}; // M1..M4, screen units
};
