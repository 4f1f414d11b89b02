// The box around the corners a figure draws, safe for any number playback
// gives: a corner that is not finite, or lies further than REACH from the
// figure's origin, is only counted, so the box itself holds small finite
// numbers that become whole pixels without overflow.
#pragma once

#include <glm/glm.hpp>

class QuibMotion;
class QuibPlayer;

class CornerBox {
public:
    // Design pixels from the figure's origin up to which a corner is drawn
    // as placed: a float there still holds an eighth of a pixel, while
    // further out parts lose their shape.
    static constexpr float REACH = 1048576.0f;

    void Add(glm::vec2 corner);
    // Every corner of every part the player draws in its current pose.
    void AddDrawn(const QuibPlayer& player, const QuibMotion& set);
    // No corner within reach.
    bool Empty() const;
    // Centre of the box; (0, 0) when it is empty.
    glm::vec2 Centre() const;

    glm::vec2 lo{0.0f}; // smallest x and y within reach (when not empty)
    glm::vec2 hi{0.0f}; // largest x and y within reach
    long long inReach = 0;
    long long farAway = 0;   // finite corners beyond REACH
    long long notFinite = 0; // corners with an infinite or NaN coordinate
    float farthest = 0.0f;   // largest coordinate, by size, of those beyond REACH
};
