// The checks quib-check makes on the skeletal figures of a file that loaded:
// what loads but most likely is not what the animator wrote. A timeline
// that lacks one key of the times its fellow timelines share, or eases one
// of their common spans differently from all of them; the file ending
// inside a timeline; a T_CURVE with no span to ease; a bone whose
// inheritance differs from all its siblings', or a root with a
// BONE_INHERIT line; an animation with no timelines. Each warning points at
// the line at fault, or where a missing line would stand.
#pragma once

#include <string_view>

#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"

class SkeletonCheck {
public:
    // Checks the skeletal lines of `text`: its bones always, the rest only
    // when `set` loaded from it without an error.
    static void Run(std::string_view text, const QuibMotion& set, bool loaded,
                    QuibDiagnostics& diagnostics);
};
