// The parts a player draws this frame, in drawing order, picked the way
// QuibPlayer::Draw picks them: the tools outline, measure and frame exactly
// what the game shows.
#pragma once

#include <algorithm>

#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"

// Calls visit(position, final) for each drawn part; position counts the
// drawing order from 0.
template <typename Visit>
void forEachDrawn(const QuibPlayer& player, const QuibMotion& set, Visit visit)
{
    const int slots = std::min(player.slot_count, static_cast<int>(player.finals.size()));
    for (int i = 0; i < slots; i++) {
        const int j = player.finals[i].order;
        if (j < 0 || j >= slots)
            continue;
        const Final& F = player.finals[j];
        if (F.hidden || F.part < 0 || F.part >= static_cast<int>(set.parts.size()))
            continue;
        visit(i, F);
    }
}
