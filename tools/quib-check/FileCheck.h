// One animation file checked for quib-check: loaded through the game's own
// loader in its checking mode, then looked over for what loads but is
// probably wrong (warnings), with what a summary of its figures needs.
// Needs no GL context: the sheet is only decoded, through SDL_image.
#pragma once

#include <string>
#include <vector>

#include "RectangleOverlaps.h"
#include "anim/QuibDiagnostics.h"
#include "anim/QuibMotion.h"

// The parts and animations of one figure of the file.
struct FigureSummary {
    std::string name; // "" for a single-figure file's own figure
    int first_part = 0;
    int end_part = 0;
    std::vector<int> animations; // indices into the set, in file order
};

// Animations a program asks a file for: quib-check --expect FIGURE:A,B.
struct Expectation {
    std::string figure;
    std::vector<std::string> animations;
};

class FileCheck {
public:
    // Reads "FIGURE:ANIM[,ANIM...]"; false when it is not of that form.
    static bool Parse_Expectation(const std::string& text, Expectation& out);

    // Checks one file. True when it loads without an error.
    bool Run(const std::string& path);

    // Calls of QuibPlayer::Animate (60 Hz frames at speed 1 and the
    // animation's rate) that one play of animation `index` takes: until a
    // looping one is back at its first key pair, or a non-looping one holds
    // its last key. 1 for a single key, 0 for none, -1 past `limit` or when
    // it never ends. Worked out from the key times in a few steps per key
    // and power of two of the clock (QuibClock::End_Of_Play), not frame by
    // frame; `steps`, when given, is increased by them.
    static long long Frames_Per_Play(const QuibMotion& set, int index, long long limit = 1000000,
                                     long long* steps = nullptr);

    // The ordered pairs of the figure's animations whose switch takes the
    // figure's default mix time: no MIX line names them, by name or "*".
    // Empty for a figure without a mix table.
    std::vector<std::pair<std::string, std::string>>
    Defaulting_Pairs(const FigureSummary& figure) const;
    // Parts that one of the two animations shows in some key and the other
    // in none: over a mix between them they fade rather than move.
    std::vector<int> One_Side_Parts(int from, int to) const;

    std::vector<Expectation> expected; // each missing one is an error
    std::string path;
    QuibMotion set;
    QuibDiagnostics diagnostics;
    bool loaded = false;       // Load_TXT found no error
    std::string sheet_found;   // where the sheet was found ("" when it was not)
    bool sheet_loaded = false; // SDL_image decoded it
    int sheet_width = 0;
    int sheet_height = 0;
    std::vector<FigureSummary> figures;
    RectangleOverlaps overlaps; // the last overlap check, with the work it took

private:
    void checkSheet();
    void checkText(const std::string& text, bool readable);
    void checkExpected();
    void checkMixes();
    void checkNames();
    void checkTimes();
    void checkSlots();
    void checkPartsShown();
    void checkKeyValues();
    void checkRectangles();
    void checkLoops();
    void collectFigures();
    bool partDefined(int part) const;
    int slotsOf(const QuibAnimation& A) const;
};
