// Random animation files for the playback property tests.
#pragma once

#include <random>
#include <string>

// A file of 1 to maxFigures figures (a combined file for two or more) with
// random parts, animations and keys: times rising, repeating, falling or
// starting late; hidden slots; alphas outside 0..1; rotations of 0 and not.
// With `neutral`, the file also holds lines that change nothing (mix times
// of 0, linear curves), placed without drawing on rng, so a seed gives the
// same file with or without them. The draws on rng are fixed: the finals
// recorded for the files of a seed depend on them.
std::string randomFigureFile(std::mt19937& rng, int maxFigures, bool neutral, int& figures,
                             int& animationCount);
