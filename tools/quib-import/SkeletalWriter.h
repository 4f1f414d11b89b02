// Prints imported figures as one combined animation file in the skeletal
// form: per figure its parts, bones, slots, IK constraints, events, mix
// lines, then its animations' timelines.
#pragma once

#include <string>
#include <vector>

#include "ImportedFigure.h"

namespace SkeletalWriter {

// The whole file; `sheet` is the picture's file name for its first line.
std::string write(const std::vector<ImportedFigure>& figures, const std::string& sheet);

} // namespace SkeletalWriter
