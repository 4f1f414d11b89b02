// An animation file opened for the animator tools, loaded and checked once:
// quib-check's own check of it (FileCheck, through the game's loader in its
// checking mode), the figure set the tools play and draw, the figures and
// animation names it holds, and one list of its problems in quib-check's
// "FILE:LINE: KEYWORD: message" lines, errors and warnings alike. quib-check
// prints that list, quib-view shows it and quib-render prints it on
// standard error.
#pragma once

#include <string>
#include <vector>

#include "anim/QuibMotion.h"
#include "tools/quib-check/FileCheck.h"

class QuibPlayer;

struct FigureEntry {
    std::string name;                    // figure name ("" in a single-figure file)
    std::vector<std::string> animations; // animation names, in file order
};

class FigureFile {
public:
    FigureFile() = default;
    FigureFile(const FigureFile&) = delete;
    FigureFile& operator=(const FigureFile&) = delete;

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

    // Checks `path` as quib-check does and keeps the set it loaded, with
    // every length times `scale` (a scale other than 1 loads the file once
    // more at that scale, in place of the checked set). The sheet is looked
    // for in the file's own folder, then in its parent (a file kept in
    // images/animation/ finds its sheet in images/, as in the game); with
    // `texture` it becomes the set's texture, which needs a current GL
    // context. False when the loader refuses the file. A sheet that does not
    // load is among the problems (quib-check counts it as an error) but
    // leaves the set loaded.
    bool Load(const std::string& path, float scale, bool texture = true);
    // Lets go of what only the check needs (its records of every line and
    // of the rectangles), keeping the set, the figures and the problems.
    void Drop_Check_Records();

    // Index into `figures`, or -1.
    int Find_Figure(const std::string& name) const;
    // Frames of one play-through of the player's current animation at its
    // speed: one loop, the frames until a non-looping one holds its last
    // key, or those until its clock stops moving. At least 1, at most
    // `limit`. Worked out from the key times, not frame by frame.
    static long long Frames_Per_Play(const QuibPlayer& player, long long limit = 1000000);

    std::vector<Expectation> expected; // asked of the file before Load (quib-check --expect)
    FileCheck check;                   // the check, for quib-check's summary and JSON
    QuibMotion& set = check.set;       // the figure set the tools play
    std::vector<FigureEntry> figures;
    std::string path;
    std::string sheetPath; // where the sheet was found, else where it was looked for first
    bool sheetLoaded = false;
    // Every problem in quib-check's lines and order, and after them a sheet
    // that decodes but does not become a texture (which only a tool with a
    // GL context finds). errorAt[i] tells whether problems[i] is an error.
    std::vector<std::string> problems;
    std::vector<bool> errorAt;
    int errors = 0;
    long long warnings = 0; // every warning found, also those not listed one by one
    std::string message;    // the first error, else the sheet's; "" when none
    std::string printed;    // everything the loader printed
};
