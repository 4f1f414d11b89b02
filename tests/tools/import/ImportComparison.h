// Plays an imported animation file in the game's own player (QuibMotion and
// QuibPlayer, as the game loads and steps it) and compares every 60 Hz
// frame with DragonBonesEvaluator's reading of the source files: each slot's
// four corners (by the atlas pixel each one shows), whether it is drawn,
// its alpha, its drawing position, and the events of the frame.
#pragma once

#include <string>

#include "DragonBonesEvaluator.h"

struct ComparisonResult {
    bool loaded = false;
    bool matches = false;
    long long frames = 0;
    double worstAtKeys = 0.0;  // px, frames at a key time of the source
    double worstBetween = 0.0; // px, the other frames
    std::string firstMismatch; // "" when it matches
};

// Corners may be off by up to `keyTolerance` px on frames at a key time and
// `betweenTolerance` elsewhere; pictures, drawing positions and events must
// agree exactly, alpha within 0.002. Looping animations are compared over
// two plays, others to their end and one frame beyond.
ComparisonResult compareImport(const std::string& importedFile, const DragonBonesEvaluator& source,
                               const std::string& armature, const std::string& animation,
                               double keyTolerance = 0.5, double betweenTolerance = 1.0);
