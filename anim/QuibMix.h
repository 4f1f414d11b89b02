// The mix table of one figure: how long Set_Animation blends from the pose
// on screen into the animation it switches to, per ordered pair of
// animation names ("*" for any) with a default.
#pragma once

#include <string>
#include <vector>

// One "MIX,FROM,TO,MS" line.
struct QuibMixPair {
    std::string from; // an animation name or "*"
    std::string to;   // an animation name or "*"
    int ms = 0;
    int line = 0; // its line in the file
};

struct QuibMixTable {
    int default_ms = 0; // "MIX_DEFAULT", the last one of the figure
    bool has_default = false;
    int default_line = 0;
    std::vector<QuibMixPair> pairs; // in file order

    // The mix time from `from` to `to`: the last line for (from, to), else
    // for (from, *), else for (*, to), else the default; 0 without any.
    int Mix_Time(const std::string& from, const std::string& to) const;
};
