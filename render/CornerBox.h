// The box around the corners of drawn quads (a figure's parts in design
// pixels, a batch's vertices in framebuffer pixels), safe for any number:
// a corner that is not finite, or lies further than REACH from the origin,
// is only counted, so the box itself holds small finite numbers that become
// whole pixels without overflow. What such corners can still cover on a
// picture of known size is kept apart and clamped to the picture.
#pragma once

#include <limits>

#include <glm/glm.hpp>

class CornerBox {
public:
    // Pixels from the origin up to which a corner is drawn as placed: a float
    // there still holds an eighth of a pixel, while further out quads lose
    // their shape.
    static constexpr float REACH = 1048576.0f;

    void Add(glm::vec2 corner);
    // No corner within reach.
    bool Empty() const;
    // Centre of the box; (0, 0) when it is empty.
    glm::vec2 Centre() const;
    // The pixels of a width x height picture (x, y, width, height) that quads
    // with these corners can touch, `margin` (a few) pixels to spare on every
    // side. Corners out of reach or at infinity push the box to the
    // picture's edge on their side; a corner that is not a number may have
    // its triangle rasterized anywhere, so then it is the whole picture.
    // (0, 0, 0, 0) when nothing lies on the picture.
    glm::ivec4 Covered(int width, int height, int margin) const;

    glm::vec2 lo{0.0f}; // smallest x and y within reach (when not empty)
    glm::vec2 hi{0.0f}; // largest x and y within reach
    long long inReach = 0;
    long long farAway = 0;    // finite corners beyond REACH
    long long notFinite = 0;  // corners with an infinite or NaN coordinate
    long long notANumber = 0; // of those, the ones with a NaN coordinate
    float farthest = 0.0f;    // largest coordinate, by size, of those beyond REACH

    // Smallest and largest x and y of every corner that is a number, however
    // far: infinities while there is none.
    glm::vec2 spanLo{std::numeric_limits<float>::infinity()};
    glm::vec2 spanHi{-std::numeric_limits<float>::infinity()};
};
