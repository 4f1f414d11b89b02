// Writes the character as a single-figure text animation file: the header,
// the figure's sheet name again (so its animations are registered under the
// figure name), every part, every animation with one entry per part slot in
// every key (and the key's curve when the description gives one), and last
// the figure's mix table.
#pragma once

#include <string>
#include <vector>

#include "MotionBuilder.h"
#include "RigDescription.h"
#include "SheetPacker.h"

class MotionWriter {
public:
    // A number as the files write it: C locale, at most four decimals, no
    // trailing zeros, never "-0".
    static std::string Number(double v);

    // False with `error` ("cannot write PATH: reason") when the file could
    // not be written whole; the old file is then left as it was.
    static bool Write(const std::string& path, const RigDescription& rig,
                      const std::vector<PackedPart>& parts,
                      const std::vector<BuiltAnimation>& animations, std::string& error);
};
