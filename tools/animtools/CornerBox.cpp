/*
 * Sorts each corner into one of three tallies and stretches the box over those within reach, whose
 * count tells whether lo and hi hold anything.
 */
#include "tools/animtools/CornerBox.h"

#include <algorithm>
#include <cmath>

#include "tools/animtools/DrawnParts.h"

void CornerBox::Add(glm::vec2 corner)
{
    // Comes before the size test because a NaN compares false with REACH and would get into the
    // box.
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) {
        notFinite++;
        return;
    }
    const float size = std::max(std::fabs(corner.x), std::fabs(corner.y));
    if (size > REACH) {
        farAway++;
        farthest = std::max(farthest, size);
        return;
    }
    // The first corner replaces the initial zeros, which would otherwise pull the origin into the
    // box.
    if (inReach == 0) {
        lo = hi = corner;
    } else {
        lo = glm::min(lo, corner);
        hi = glm::max(hi, corner);
    }
    inReach++;
}

void CornerBox::AddDrawn(const QuibPlayer& player, const QuibMotion& set)
{
    forEachDrawn(player, set, [this](int, const Final& F) {
        for (const glm::vec2& c : F.corners)
            Add(c);
    });
}

bool CornerBox::Empty() const
{
    return inReach == 0;
}

glm::vec2 CornerBox::Centre() const
{
    return Empty() ? glm::vec2(0.0f) : (lo + hi) * 0.5f;
}
