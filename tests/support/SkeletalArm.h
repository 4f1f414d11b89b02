// A small skeletal figure for tests: an arm of two bones (upper 3 design
// pixels to the elbow, forearm 4 long) on a root at (100, 50), a target bone
// for a two-bone IK constraint (mix 0 unless an animation keys it), a
// one-part-per-slot picture of each bone, and an event. Its animations:
// "raise" (looping, 1000 ms: the upper arm turns 1.5 rad and back, eased,
// the forearm bends, events at 0 and 500 ms), "rest" (the setup pose, 200
// ms, not looping) and "reach" (the IK constraint at mix 1, the target
// moving away in 400 ms).
#pragma once

#include <string>

// The whole file, with `extra` lines added at the end of the figure's
// lines (before its first animation) and `animationLines` at the end of
// "raise".
std::string skeletalArmFile(const std::string& extra = "", const std::string& animationLines = "");

// Figure name of the file.
extern const char* const SKELETAL_ARM;
