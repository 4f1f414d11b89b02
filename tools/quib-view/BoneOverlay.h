// quib-view's drawing of a skeletal figure's bones over its parts: each
// bone's joint as a dot with a line from its parent's joint, the bone
// itself along its x axis where it has a length, and each IK constraint's
// target as a ring, with a line from the end of the chain it pulls. A flat
// figure has none of these and gets nothing.
#pragma once

#include <functional>

#include <glm/glm.hpp>

class QuibPlayer;

class BoneOverlay {
public:
    // Draws one line from a to b (window coordinates of the current
    // projection), `width` thick.
    using Line = std::function<void(glm::vec2 a, glm::vec2 b, float width, glm::vec4 colour)>;

    // The bones of the pose the player shows, where its parts are drawn;
    // `pixel` is one window pixel in the projection's units, so the lines
    // keep their width at any zoom. False when the player shows no
    // skeletal pose.
    static bool Draw(const QuibPlayer& player, float pixel, const Line& line);

    // Where a point of figure space (before the animation's offset and the
    // mirroring) is drawn, as the player places its parts.
    static glm::vec2 Placed(const QuibPlayer& player, glm::vec2 figure);
};
