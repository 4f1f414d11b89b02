// The parts a player draws this frame, in drawing order: QuibPlayer::Draw
// draws them, and the tools outline, measure and frame exactly the same.
#pragma once

#include <algorithm>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "render/CornerBox.h"

// Calls visit(position, final) for each part the player draws; position
// counts the drawing order from 0. A drawing position whose order names no
// record of the animation, or a record that is hidden or whose part does not
// exist, draws nothing; a player that plays nothing draws nothing. While
// the player mixes, the positions go on past its slots with the parts that
// fade out.
template <typename Visit> void forEachDrawn(const QuibPlayer& player, Visit visit)
{
    if (!player.playing || player.quib == nullptr)
        return;
    const int slots = std::min(player.Drawn_Count(), static_cast<int>(player.finals.size()));
    const int partCount = static_cast<int>(player.quib->parts.size());
    for (int i = 0; i < slots; i++) {
        const int j = player.finals[i].order;
        if (j < 0 || j >= slots)
            continue;
        const Final& F = player.finals[j];
        if (F.hidden || F.part < 0 || F.part >= partCount)
            continue;
        visit(i, F);
    }
}

// Every corner of every part the player draws in its current pose, in design
// pixels from its position.
inline void addDrawnCorners(CornerBox& box, const QuibPlayer& player)
{
    forEachDrawn(player, [&box](int, const Final& F) {
        for (const glm::vec2& c : F.corners)
            box.Add(c);
    });
}
