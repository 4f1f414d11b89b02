// Writes the character as a skeletal figure: its bones with their rest pose,
// one slot per bone in drawing order, each leg bent by an IK constraint that
// reaches for its foot, and every animation as timelines that key only the
// channels the description moves, at the description's key times, with the
// key's curve and events. The placements come from MotionBuilder, so each key
// of the file shows exactly the pose the builder worked out.
#pragma once

#include <string>
#include <vector>

#include "MotionBuilder.h"
#include "RigDescription.h"
#include "SheetPacker.h"

class SkeletonWriter {
public:
    // False with error filled when the rig cannot be written this way (a
    // scaled leg bone, a bone hung on a leg bone, a bone on a parent scaled
    // to nothing) or the file cannot be written whole ("cannot write PATH:
    // reason"; the old file is then left as it was).
    static bool Write(const std::string& path, const RigDescription& rig,
                      const std::vector<PackedPart>& parts,
                      const std::vector<BuiltAnimation>& animations, std::string& error);

    // The file's text; Write writes it.
    static bool Text(const RigDescription& rig, const std::vector<PackedPart>& parts,
                     const std::vector<BuiltAnimation>& animations, std::string& text,
                     std::string& error);
};
