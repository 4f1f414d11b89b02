// Collects what the text animation loader finds when it is asked to check a
// file instead of stopping at its first failure: every problem with its line,
// and the line of each part, animation, key and slot it read, so that checks
// made on the loaded set can point back into the file.
//
// With no QuibDiagnostics given, Load_TXT reports a failure through the
// error record and stops, as the game needs.
#pragma once

#include <string>
#include <vector>

#include "anim/QuibDiagnostic.h"

class QuibDiagnostics {
public:
    // Lines where one part's records stand (0: not in the file).
    struct PartLines {
        int index = 0;     // its first "PART_INDEX"
        int rectangle = 0; // its last "PART_RECTANGLE"
    };
    // Lines of one slot within one key.
    struct SlotLines {
        int part = 0;  // "PART" that opened the slot
        int scale = 0; // its "K_SCALE"
        int alpha = 0; // its "K_ALPHA"
    };
    struct AnimationLines {
        std::string figure;                        // figure name the animation is registered under
        int number = 0;                            // "ANIMATION_NUMBER"
        int looping = 0;                           // "LOOPING"
        std::vector<int> key;                      // "KEY" of each key
        std::vector<int> time;                     // "TIME" of each key
        std::vector<int> slots_listed;             // "PART" lines of each key
        std::vector<std::vector<SlotLines>> slots; // [slot][key]
    };

    // Forgets everything but load_sheet; Load_TXT calls it first.
    void Clear();
    void Add_Error(int line, const std::string& keyword, const std::string& message,
                   const std::string& record);
    void Add_Warning(int line, const std::string& keyword, const std::string& message);
    int Error_Count() const;
    int Warning_Count() const;
    // Orders the problems by line, keeping the order of those on one line.
    void Sort_By_Line();

    // Whether the loader also loads the sheet into the set's texture (needs
    // a current GL context; a sheet that fails is reported as in the game).
    // Off: only sheet_file and sheet_path are set.
    bool load_sheet = false;

    std::vector<QuibDiagnostic> problems;
    bool body_read = false;       // the header was good and every body line was read
    std::string sheet_keyword;    // keyword of line 1, the line that names the sheet
    std::string sheet_file;       // the sheet named on line 1, without directories
    std::string sheet_path;       // where the game loads it from (image_folder + sheet_file)
    std::vector<PartLines> parts; // one per part of the set
    std::vector<AnimationLines> animations; // one per declared animation
};
