/*
 * Sorts incoming corners by how far they can be relied on and answers two questions from them.
 * Corners within reach build the box behind Empty and Centre, while Covered uses only the wider
 * span and the NaN count.
 */
#include "render/CornerBox.h"

#include <algorithm>
#include <cmath>

void CornerBox::Add(glm::vec2 corner)
{
    // NaN goes first, because comparisons with it would make the span depend on argument order.
    if (std::isnan(corner.x) || std::isnan(corner.y)) {
        notFinite++;
        notANumber++;
        return;
    }
    spanLo.x = std::min(spanLo.x, corner.x);
    spanLo.y = std::min(spanLo.y, corner.y);
    spanHi.x = std::max(spanHi.x, corner.x);
    spanHi.y = std::max(spanHi.y, corner.y);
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
    if (inReach == 0) {
        // The first corner seeds the box; growing from the initial zeros would pull the origin in.
        lo = hi = corner;
    } else {
        lo = glm::min(lo, corner);
        hi = glm::max(hi, corner);
    }
    inReach++;
}

bool CornerBox::Empty() const
{
    return inReach == 0;
}

glm::vec2 CornerBox::Centre() const
{
    return Empty() ? glm::vec2(0.0f) : (lo + hi) * 0.5f;
}

glm::ivec4 CornerBox::Covered(int width, int height, int margin) const
{
    if (notANumber > 0)
        return glm::ivec4(0, 0, width, height);
    // Clamping to a little beyond the margin changes no box (anything
    // further out ends at the same edge) and keeps the ints small; every
    // float is clamped before it becomes an int.
    const float pad = static_cast<float>(margin + 2);
    auto nearPicture = [pad](float v, int size) {
        return std::clamp(v, -pad, static_cast<float>(size) + pad);
    };
    const int x0 = std::max(0, static_cast<int>(std::floor(nearPicture(spanLo.x, width))) - margin);
    const int y0 =
        std::max(0, static_cast<int>(std::floor(nearPicture(spanLo.y, height))) - margin);
    const int x1 =
        std::min(width, static_cast<int>(std::ceil(nearPicture(spanHi.x, width))) + margin);
    const int y1 =
        std::min(height, static_cast<int>(std::ceil(nearPicture(spanHi.y, height))) + margin);
    // Without corners the infinite span clamps to crossed edges: for width 100 and margin 2, x0 is
    // 102 and x1 is -2, so the box is empty. A span from 10.3 to 20.2 gives 8 to 23.
    if (x1 <= x0 || y1 <= y0)
        return glm::ivec4(0, 0, 0, 0);
    return glm::ivec4(x0, y0, x1 - x0, y1 - y0);
}
