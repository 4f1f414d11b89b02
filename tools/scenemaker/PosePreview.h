// Optional pictures for the animator: strips of frames of each animation as
// the game would show them (same interpolation and timing), drawn over the
// part of the background the character stands on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MotionBuilder.h"
#include "RigDescription.h"
#include "SheetPacker.h"

class PosePreview {
public:
    // Writes DIR/preview-<animation>.png for every animation.
    static bool Write(const std::string& dir, const RigDescription& rig, const SheetPacker& sheet,
                      const std::vector<BuiltAnimation>& animations,
                      const std::vector<uint8_t>& scene);
};
