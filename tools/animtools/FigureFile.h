// An animation file opened for the animator tools: the figure set loaded
// through the game's own loader, the figures and animation names it holds,
// and what keeps it from loading or showing, in quib-check's
// "FILE:LINE: KEYWORD: message" lines.
#pragma once

#include <string>
#include <vector>

#include "anim/QuibMotion.h"

class QuibPlayer;

struct FigureEntry {
    std::string name;                    // figure name ("" in a single-figure file)
    std::vector<std::string> animations; // animation names, in file order
};

class FigureFile {
public:
    // What tells one version of a file on disk from another without reading
    // it: device, inode, size and the modification and change times. A file
    // moved over the old one (cp -p or rsync -t, then mv) has another inode
    // or change time even with the same size and modification time, and one
    // rewritten in place gets a new change time, which no tool sets back.
    struct Stamp {
        bool present = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0;
        long long modified = 0, changed = 0; // nanoseconds
        bool operator==(const Stamp& other) const;
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };
    // The stamp of `path` now; not present when it cannot be read.
    static Stamp Stamp_Of(const std::string& path);

    // Loads `path` with every length times `scale`. The sheet is looked for
    // in the file's own folder, then in its parent (a file kept in
    // images/animation/ finds its sheet in images/, as in the game). Needs a
    // current GL context for the sheet. False when the loader refuses the
    // file. `problems` holds quib-check's lines for every error and for a
    // sheet that does not load (no failure by itself), in line order;
    // `message` is the first error, else the sheet's line.
    bool Load(const std::string& path, float scale);

    // Index into `figures`, or -1.
    int Find_Figure(const std::string& name) const;
    // Frames of one play-through of the player's current animation at its
    // speed: one loop, the frames until a non-looping one holds its last
    // key, or those until its clock stops moving. At least 1, at most
    // `limit`. Worked out from the key times, not frame by frame.
    static long long Frames_Per_Play(const QuibPlayer& player, long long limit = 1000000);

    QuibMotion set;
    std::vector<FigureEntry> figures;
    std::string path;
    std::string sheetPath; // where the sheet was looked for
    bool sheetLoaded = false;
    std::vector<std::string> problems; // errors, and a sheet that does not load, by line
    std::string message;               // "" when nothing is wrong
    std::string printed;               // everything the loader printed
};
