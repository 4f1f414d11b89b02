// Collects what the text animation loader finds when it is asked to check a
// file instead of stopping at its first failure: every problem with its line,
// and where each line it read falls (the line of each part, animation, key
// and slot record), so that checks made on the loaded set can point back
// into the file. Lines that repeat what their record already has are
// warned about as they are read.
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
#include "anim/QuibKeywords.h"

class QuibDiagnostics {
public:
    // Lines where one part's records stand (0: not in the file): its first
    // PART_INDEX, then the last line of each part keyword, in the keyword
    // table's order (quibPartLineOf), and its last line of all.
    struct PartLines {
        int lines[QUIB_PART_LINES] = {};
        int last = 0;
        int index() const { return lines[0]; }
        int line(QuibKeyword keyword) const { return lines[quibPartLineOf(keyword)]; }
    };
    // Lines of one slot within one key: the PART that opened it, its last
    // line, and the last line of each slot keyword (quibIndexWithin).
    struct SlotLines {
        int part = 0;
        int last = 0;
        int channel[QUIB_SLOT_CHANNELS] = {};
        int line(QuibKeyword keyword) const { return channel[quibIndexWithin(keyword)]; }
    };
    struct AnimationLines {
        std::string figure; // figure name the animation is registered under
        int name = 0;       // its own "ANIMATION_NAME"; 0 when it takes the one before
        int number = 0;     // "ANIMATION_NUMBER"
        int count = 0;      // "ANIMATION_KEY_COUNT"
        int looping = 0;    // "LOOPING"
        // Per key of the count: its "KEY", "TIME" and "CURVE", and how
        // many slots its "PART" lines open.
        std::vector<int> key;
        std::vector<int> time;
        std::vector<int> curve;
        std::vector<int> slots_listed;
        std::vector<std::vector<SlotLines>> slots; // [slot][key]
        // Whether key k has any line; one the count declares but the file
        // never writes is reported once, at the count line.
        bool written(size_t k) const { return key[k] != 0 || time[k] != 0 || slots_listed[k] != 0; }
    };

    // Longest name or value shown whole in a message; longer ones are cut
    // with "...".
    static constexpr size_t SHOWN = 40;
    static std::string Shown(std::string_view text);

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
    int animations_started = 0;             // ANIMATION_NUMBER lines read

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
