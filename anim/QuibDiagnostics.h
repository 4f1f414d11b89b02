// Collects what the text animation loader finds when it is asked to check a
// file instead of stopping at its first failure: every problem with its line,
// and the line of each part, animation, key and slot it read, so that checks
// made on the loaded set can point back into the file.
//
// Warnings come in kinds (by default, warnings with the same message are of
// one kind). Of each kind only the first LISTED_PER_KIND by line are kept;
// the rest are counted, so a file that repeats one mistake on every line
// costs a count, not a record per line. Errors are all kept.
//
// With no QuibDiagnostics given, Load_TXT reports a failure through the
// error record and stops, as the game needs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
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

    // Warnings of one kind listed in `problems` at most.
    static constexpr int LISTED_PER_KIND = 20;

    // Forgets everything but load_sheet and silent_lines; Load_TXT calls it
    // first.
    void Clear();
    void Add_Error(int line, const std::string& keyword, const std::string& message,
                   const std::string& record);
    // A warning whose kind is its message. Its text is copied only when it
    // is listed.
    void Add_Warning(int line, std::string_view keyword, std::string_view message);
    void Add_Warning(int line, std::string_view keyword, std::string_view message,
                     std::string_view kind);
    // Counts `count` warnings of `kind` that were not given one by one; they
    // come after every listed warning of that kind in line order.
    void Add_Unlisted(std::string_view kind, long long count);
    int Error_Count() const;
    // Every warning found, listed or not.
    long long Warning_Count() const;
    // Orders the problems by line, keeping the order in which those on one
    // line came. After the last listed warning of a kind that has more, one
    // entry with `more` set stands for the rest: same line and keyword,
    // message "and 7,993 more like it".
    void Sort_By_Line();

    // Whether the loader also loads the sheet into the set's texture (needs
    // a current GL context; a sheet that fails is reported as in the game).
    // Off: only sheet_file and sheet_path are set.
    bool load_sheet = false;
    // Lines, in rising order, whose warnings are dropped: a checker that
    // reports those lines in its own words lists them here before the load.
    std::vector<int> silent_lines;

    std::vector<QuibDiagnostic> problems;
    bool body_read = false;       // the header was good and every body line was read
    std::string sheet_keyword;    // keyword of line 1, the line that names the sheet
    std::string sheet_file;       // the sheet named on line 1, without directories
    std::string sheet_path;       // where the game loads it from (image_folder + sheet_file)
    std::vector<PartLines> parts; // one per part of the set
    std::vector<AnimationLines> animations; // one per declared animation

private:
    struct Kind {
        std::vector<size_t> listed; // indices into problems
        size_t last = 0;            // the listed one latest in line order, once listed is full
        long long unlisted = 0;
    };
    int kindIndex(std::string_view kind);
    // Whether problem a comes after problem b: by line, then by arrival.
    bool after(size_t a, size_t b) const;
    void findLast(Kind& kind);

    std::map<std::string, int, std::less<>> kindByName;
    std::vector<Kind> kinds;
    std::vector<long long> arrival; // per problem: when it was added
    std::vector<int> kindOf;        // per problem: its kind, -1 for errors and "more" entries
    long long added = 0;
    int errors = 0;
    long long warnings = 0;
};
