// Loads one animation file in the loader's checking mode and adds the
// warnings about what loads but is probably wrong. Every warning points at
// the file line the loader noted for the record it is about.
#include "FileCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "SkeletonCheck.h"
#include "TextCheck.h"
#include "anim/QuibClock.h"
#include "anim/QuibKeywords.h"
#include "base/RegularFile.h"
#include "tools/animtools/SheetCheck.h"

namespace {

using Kw = QuibKeyword;

std::string number(float v)
{
    return TextCheck::Number_Text(v);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// One channel of a slot's key, as the numbers that playback interpolates or
// steps. Discrete channels (part, order, shown) count a change as 1.
struct Channel {
    std::string_view name;
    // 1 or 2: how many entries of values count. With 1 the second entry is 0 and distance does not
    // look at it.
    int size;
    float values[2];
};

// The list has the same order and length for every key, which lets checkLoops compare two keys
// channel by channel with one index.
std::vector<Channel> channelsOf(const Key& K)
{
    return {
        {"part", 1, {static_cast<float>(K.part), 0.0f}},
        {"order", 1, {static_cast<float>(K.order), 0.0f}},
        {"shown", 1, {K.active ? 1.0f : 0.0f, 0.0f}},
        {quibKeywordName(Kw::KScale), 2, {K.scale.x, K.scale.y}},
        {quibKeywordName(Kw::KRot), 1, {K.rot, 0.0f}},
        {quibKeywordName(Kw::KPos), 2, {K.pos.x, K.pos.y}},
        {quibKeywordName(Kw::KAlpha), 1, {K.alpha, 0.0f}},
        {quibKeywordName(Kw::KVertOff1), 2, {K.vert_off[0].x, K.vert_off[0].y}},
        {quibKeywordName(Kw::KVertOff2), 2, {K.vert_off[1].x, K.vert_off[1].y}},
        {quibKeywordName(Kw::KVertOff3), 2, {K.vert_off[2].x, K.vert_off[2].y}},
        {quibKeywordName(Kw::KVertOff4), 2, {K.vert_off[3].x, K.vert_off[3].y}},
    };
}

// The largest difference of a single component, not the length of the vector: from (0, 0) to (3,
// 4) it is 4, not 5. Both arguments must be the same channel, because only the size of a is read.
float distance(const Channel& a, const Channel& b)
{
    float d = 0.0f;
    for (int i = 0; i < a.size; i++)
        d = std::max(d, std::fabs(a.values[i] - b.values[i]));
    return d;
}

std::string channelText(const Channel& c)
{
    return c.size == 1 ? number(c.values[0]) : number(c.values[0]) + ", " + number(c.values[1]);
}

} // namespace

// Reads the text first, to refuse binary files and to find the lines TextCheck handles itself,
// then lets the loader fill set and diagnostics. The checks that index both together need a
// successful load, while the text checks run after a failed one too. The result tells whether the
// file loaded, not whether it got through without warnings.
bool FileCheck::Run(const std::string& path)
{
    this->path = path;
    // The same object can check several files, so the results of the last run go first; without
    // this, collectFigures would append to the figures of the previous file. The expected list is
    // left as it is.
    figures.clear();
    sheet_found.clear();
    sheet_loaded = false;
    sheet_width = 0;
    sheet_height = 0;
    overlaps = RectangleOverlaps();

    // The text is read once more for the checks made on its lines; those
    // lines' warnings come from there instead of from the loader.
    // It is let go while the loader holds its own copy, and read again.
    std::string text;
    // Anything but a complete read leaves readable false. The binary test and the text checks are
    // then skipped, but the loader still gets its try at the path.
    bool readable =
        RegularFile::readAll(path, QuibMotion::MAX_FILE_BYTES, text) == RegularFile::Result::Read;
    // A picture or another binary file given by mistake gets one line, not
    // a warning for each of its "lines".
    const std::string binary = readable ? TextCheck::Binary_Kind(text) : std::string();
    if (!binary.empty()) {
        // This path returns before the loader is called, so what an earlier file left in
        // diagnostics has to be cleared here.
        diagnostics.Clear();
        diagnostics.Add_Error(0, "FILE", "not a text file: " + binary, std::string());
        loaded = false;
        return false;
    }
    // Has to be set before the load, since it is the loader's warnings on these lines that are to
    // be held back. checkText empties the list again.
    diagnostics.silent_lines = readable ? TextCheck::Own_Lines(text) : std::vector<int>();
    // Swapping with a temporary gives the buffer back; clear() could keep its capacity allocated
    // during the load.
    std::string().swap(text);

    // Lengths are checked as the file gives them, in design pixels.
    loaded = set.Load_TXT(path, glm::vec2(1.0f), &diagnostics);
    // The file can vanish or change between the two reads, so the text counts as readable only
    // when both succeeded.
    readable = readable && RegularFile::readAll(path, QuibMotion::MAX_FILE_BYTES, text) ==
                               RegularFile::Result::Read;
    // Runs even when the load failed, provided the loader noted a line for the sheet. It has to
    // come before checkRectangles, which needs the sheet's size.
    if (!diagnostics.sheet_keyword.empty())
        checkSheet();
    if (loaded) {
        checkNames();
        checkTimes();
        checkSlots();
        checkPartsShown();
        checkKeyValues();
        checkRectangles();
        checkLoops();
    }
    // Its place in the order matters: it empties silent_lines, so the checks above still have
    // their warnings held back on TextCheck's own lines, while checkExpected and checkMixes below
    // can warn on every line.
    checkText(text, readable);
    if (loaded) {
        checkExpected();
        checkMixes();
    }
    // Depends on body_read and not on loaded, so a file that failed to load can still have its
    // figures listed.
    if (diagnostics.body_read)
        collectFigures();
    // Comes last because the checks add their findings in their own order, not in that of the
    // file.
    diagnostics.Sort_By_Line();
    return loaded;
}

// Splits text such as "hero:walk,run" at the first colon into figure "hero" and the animations
// "walk" and "run". The figure may be empty, as in ":walk", but something must follow the colon.
// On false, out may already hold the figure and some of the names, so the caller should not use
// it.
bool FileCheck::Parse_Expectation(const std::string& text, Expectation& out)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        return false;
    out.figure = text.substr(0, colon);
    out.animations.clear();
    std::vector<std::string> names;
    QuibMotion::Split(text.substr(colon + 1), ',', names);
    // When Split gives no names, all the text after the colon is taken as one name, so "hero:walk"
    // yields "walk" either way.
    if (names.empty())
        names.push_back(text.substr(colon + 1));
    for (const std::string& name : names) {
        if (name.empty())
            return false;
        out.animations.push_back(name);
    }
    return true;
}

// What the loader's messages leave unclear, and the checks made on the text.
void FileCheck::checkText(const std::string& text, bool readable)
{
    if (!readable || text.empty())
        return;
    const std::string bom = "\xEF\xBB\xBF";
    if (text.compare(0, bom.size(), bom) == 0)
        for (QuibDiagnostic& d : diagnostics.problems)
            if (d.error && d.line == 1 && d.keyword.compare(0, bom.size(), bom) == 0) {
                // The keyword is cut before the message is built, since the message quotes it
                // without the three bytes.
                d.keyword = d.keyword.substr(bom.size());
                d.message = "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), "
                            "which the game does not skip, so line 1 does not start with " +
                            d.keyword + ": save the file without it";
            }
    // A single line feed anywhere is enough to pass, so files with carriage return and line feed
    // pairs are not reported.
    if (text.find('\n') == std::string::npos && text.find('\r') != std::string::npos)
        diagnostics.Add_Error(1, "FILE",
                              "the lines end in a carriage return alone (old Mac line ends), "
                              "which the game does not take for a line end: it reads the whole "
                              "file as one line",
                              std::string());
    // The loader is done: from here on warnings on every line count.
    diagnostics.silent_lines.clear();
    // Both checks also run after a failed load and are told so through loaded, because set may
    // then be incomplete.
    TextCheck::Run(text, set, loaded, diagnostics);
    SkeletonCheck::Run(text, set, loaded, diagnostics);
}

// Lists the parts that exactly one of the two animations shows, in rising order. Each animation is
// reduced to one flag per part, and the flags are compared: parts 1 and 2 against parts 2 and 3
// give 1 and 3. The list is empty both for an index out of range and for two animations that show
// the same parts.
std::vector<int> FileCheck::One_Side_Parts(int from, int to) const
{
    auto shownParts = [this](int a) {
        std::vector<bool> shown(set.parts.size(), false);
        const QuibAnimation& A = set.animations[a];
        // One active key in any slot is enough to mark a part. Part numbers outside the table are
        // passed over, since a key can name a part that does not exist, and indexing shown with it
        // would go out of bounds.
        for (const std::vector<Key>& slot : A.keys)
            for (int k = 0; k < A.key_count && k < static_cast<int>(slot.size()); k++)
                if (slot[k].active && slot[k].part >= 0 &&
                    slot[k].part < static_cast<int>(shown.size()))
                    shown[slot[k].part] = true;
        return shown;
    };
    std::vector<int> out;
    if (from < 0 || to < 0 || from >= set.total_animations || to >= set.total_animations)
        return out;
    const std::vector<bool> a = shownParts(from), b = shownParts(to);
    for (size_t p = 0; p < a.size(); p++)
        if (a[p] != b[p])
            out.push_back(static_cast<int>(p));
    return out;
}

// Collects the ordered pairs of the figure's animation names that no MIX pair covers. Direction
// counts: with "*" to "idle" as the only pair, walk to idle is covered but idle to walk is
// returned. A figure without a mix table gives an empty list, the same as one whose pairs are all
// covered, so callers can't tell the two apart by the result.
std::vector<std::pair<std::string, std::string>>
FileCheck::Defaulting_Pairs(const FigureSummary& figure) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const auto table = set.mixes.find(figure.name);
    if (table == set.mixes.end())
        return out;
    for (int a : figure.animations)
        for (int b : figure.animations) {
            const std::string& from = set.animations[a].name;
            const std::string& to = set.animations[b].name;
            // Mixes go by name, so two animations that share a name do not form a pair, just as an
            // animation does not with itself.
            if (a == b || from == to)
                continue;
            bool named = false;
            for (const QuibMixPair& pair : table->second.pairs)
                named |=
                    (pair.from == "*" || pair.from == from) && (pair.to == "*" || pair.to == to);
            if (!named)
                out.emplace_back(from, to);
        }
    return out;
}

// Each MIX line: animations the figure has, a time the target animation
// can hold, a pair given once.
void FileCheck::checkMixes()
{
    // Holds pointers into set.mixes, so the table must not change while the check runs.
    std::map<std::string, std::vector<const QuibMixPair*>> byFigure;
    for (const auto& entry : set.mixes)
        for (const QuibMixPair& pair : entry.second.pairs)
            byFigure[entry.first].push_back(&pair);
    for (auto& entry : byFigure) {
        const std::string& figure = entry.first;
        std::vector<const QuibMixPair*>& pairs = entry.second;
        // The pairs must be visited in line order: seen keeps the line of the first one it meets,
        // and the message calls that one the first and the current one the later.
        std::sort(pairs.begin(), pairs.end(),
                  [](const QuibMixPair* a, const QuibMixPair* b) { return a->line < b->line; });
        std::map<std::pair<std::string, std::string>, int> seen;
        for (const QuibMixPair* pair : pairs) {
            const std::string what =
                std::string(quibKeywordName(Kw::Mix)) + "," + pair->from + "," + pair->to;
            const auto again = seen.emplace(std::make_pair(pair->from, pair->to), pair->line);
            // emplace leaves an existing entry alone, so a third copy of a pair still refers to
            // the line of the first, not the second.
            if (!again.second)
                diagnostics.Add_Warning(pair->line, quibKeywordName(Kw::Mix),
                                        what + " is given again (the first is on line " +
                                            std::to_string(again.first->second) +
                                            "): the later one counts",
                                        "mix again");
            // -1 stays in place for "*" and for a name the figure does not have. The length check
            // below then has no target to measure and is skipped.
            int index[2] = {-1, -1};
            const std::string* names[2] = {&pair->from, &pair->to};
            for (int side = 0; side < 2; side++) {
                if (*names[side] == "*")
                    continue;
                // The key is the figure and the name joined without a separator, the same form
                // checkNames and checkExpected look up.
                const auto found = set.dictionary.find(figure + *names[side]);
                if (found != set.dictionary.end()) {
                    index[side] = found->second;
                    continue;
                }
                diagnostics.Add_Warning(pair->line, quibKeywordName(Kw::Mix),
                                        what + " names animation " + quoted(*names[side]) +
                                            ", which " +
                                            (figure.empty() ? std::string("the empty figure name")
                                                            : "figure " + quoted(figure)) +
                                            " does not have",
                                        "mix names no animation");
            }
            if (index[1] >= 0) {
                const QuibAnimation& to = set.animations[index[1]];
                // A skeletal animation lasts its duration, a flat one to its last key.
                const int ms = to.skeletal >= 0   ? static_cast<int>(to.duration)
                               : to.key_count > 0 ? to.times[to.key_count - 1]
                                                  : 0;
                // Equal lengths pass: into an animation of 300 ms a mix of 300 ms is accepted and
                // one of 301 ms is reported.
                if (pair->ms > ms)
                    diagnostics.Add_Warning(pair->line, quibKeywordName(Kw::Mix),
                                            what + " mixes for " + std::to_string(pair->ms) +
                                                " ms, longer than " + quoted(to.name) + " (" +
                                                std::to_string(ms) + " ms)" +
                                                (to.looping ? ": it loops before the mix is over"
                                                            : ": it ends before the mix is over"),
                                            "mix longer than its animation");
            }
        }
    }
}

// Each animation a program asks for by figure and name must be there, or
// the game plays the file's first animation instead.
void FileCheck::checkExpected()
{
    for (const Expectation& e : expected) {
        for (const std::string& name : e.animations) {
            if (set.dictionary.count(e.figure + name) != 0)
                continue;
            int line = 0;
            std::string keyword = "FILE";
            std::string why = "figure " + quoted(e.figure) + " has no animation " + quoted(name);
            for (int a = 0; a < set.total_animations; a++) {
                if (set.animations[a].name != name)
                    continue;
                line = diagnostics.animations[a].number;
                keyword = quibKeywordName(Kw::AnimationNumber);
                why += ": this one is registered under " +
                       (diagnostics.animations[a].figure.empty()
                            ? std::string("the empty figure name")
                            : "figure " + quoted(diagnostics.animations[a].figure));
                break;
            }
            diagnostics.Add_Error(line, keyword,
                                  why + " (the game plays the first animation instead)",
                                  "Animation not found in dictionary.");
        }
    }
}

// Gives the number of frames one play of an animation takes. 0 means there is nothing to play (an
// index out of range or a flat animation without keys), and -1 means that no end of the play was
// found under the given limit. Callers must tell -1 from a count before adding results up.
long long FileCheck::Frames_Per_Play(const QuibMotion& set, int index, long long limit,
                                     long long* steps)
{
    if (index < 0 || index >= set.total_animations)
        return 0;
    const QuibAnimation& A = set.animations[index];
    if (A.skeletal >= 0) {
        // One span of the clock, from 0 to the duration.
        if (limit < 1)
            return -1;
        const QuibClock::PlayEnd end = QuibClock(&A, 1.0f).End_Of_Play(limit);
        if (steps != nullptr)
            *steps += end.steps;
        return end.how == QuibClock::How::FINISHES || end.how == QuibClock::How::LOOPS ? end.frame
                                                                                       : -1;
    }
    if (A.key_count <= 0)
        return 0;
    // Answered before limit is looked at, so an animation with one key gives 1 even for a limit of
    // 0, while the cases below need a limit of at least 1.
    if (A.key_count == 1)
        return 1;
    if (limit < 1)
        return -1;
    // Without two key times the player holds still with its clock at 0,
    // which for a looping animation is being back at its start.
    const int keys = std::min(A.key_count, static_cast<int>(A.times.size()));
    if (keys < 2)
        return A.looping ? 1 : -1;
    const QuibClock::Play play = QuibClock(&A, 1.0f).Frames_Per_Play(limit);
    // Added to, not assigned, so a caller can total the work over several animations; it has to
    // start the counter itself.
    if (steps != nullptr)
        *steps += play.steps;
    // A clock that stands never ends its play; one that stands at the start
    // is only back there for a looping animation.
    if (play.how == QuibClock::How::FINISHES || (play.how == QuibClock::How::LOOPS && A.looping))
        return play.frames;
    return -1;
}

void FileCheck::checkSheet()
{
    // The final true asks for refusal: a sheet that is missing or does not decode is added as an
    // error, not as a warning. The result goes to sheet_loaded alone and leaves loaded as it was.
    sheet_loaded = SheetCheck::Run(path, diagnostics, sheet_found, sheet_width, sheet_height, true);
}

// The part range excludes its end, so parts 4 to 10 make 6 slots. Clamping to the rows in keys
// keeps loops over A.keys[s] inside the table (6 slots with 5 rows give 5), and a reversed range
// gives 0.
int FileCheck::slotsOf(const QuibAnimation& A) const
{
    const int slots = A.end_part - A.first_part;
    return std::clamp(slots, 0, static_cast<int>(A.keys.size()));
}

// A part counts as defined only when an index line was noted for it; 0 stands for no line. Any
// number may be passed, so callers can hand over a key's part unchecked.
bool FileCheck::partDefined(int part) const
{
    return part >= 0 && part < static_cast<int>(diagnostics.parts.size()) &&
           diagnostics.parts[part].index() != 0;
}

// The dictionary keeps the first animation of a figure and name; a later
// one can be played only by its index, never by name.
void FileCheck::checkNames()
{
    for (int a = 0; a < set.total_animations; a++) {
        const QuibDiagnostics::AnimationLines& L = diagnostics.animations[a];
        // With "walk" as animations 2 and 5 of one figure, the dictionary holds 2: animation 2
        // finds itself and passes, and animation 5 finds 2 and is reported.
        const auto found = set.dictionary.find(L.figure + set.animations[a].name);
        if (found == set.dictionary.end() || found->second == a)
            continue;
        diagnostics.Add_Warning(L.number, quibKeywordName(Kw::AnimationNumber),
                                "animation " + quoted(set.animations[a].name) +
                                    " repeats the name of animation " +
                                    std::to_string(found->second) + " (line " +
                                    std::to_string(diagnostics.animations[found->second].number) +
                                    "); the game finds only that one",
                                "repeated name");
    }
}

void FileCheck::checkTimes()
{
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const QuibDiagnostics::AnimationLines& L = diagnostics.animations[a];
        // Picks the most exact line noted for key k: its time line, else its key line, else the
        // animation's number line. The keyword is set along with it, so that the two in a warning
        // belong together.
        auto lineOf = [&](int k, std::string& keyword) {
            if (L.time[k] != 0) {
                keyword = quibKeywordName(Kw::Time);
                return L.time[k];
            }
            keyword =
                L.key[k] != 0 ? quibKeywordName(Kw::Key) : quibKeywordName(Kw::AnimationNumber);
            return L.key[k] != 0 ? L.key[k] : L.number;
        };
        std::string keyword;
        // A single key is left out whatever its time, because the check is made only for
        // animations with at least two.
        if (A.key_count > 1 && A.times[0] > 0) {
            const int line = lineOf(0, keyword);
            diagnostics.Add_Warning(line, keyword,
                                    "animation " + quoted(A.name) + " starts at " +
                                        std::to_string(A.times[0]) +
                                        " ms, not 0: playback starts at 0 and runs behind "
                                        "its first key",
                                    "late start");
        }
        for (int k = 1; k < A.key_count; k++) {
            // Only a strictly later time passes, so 0, 100, 100 is reported at key 2. The
            // comparison is with the direct neighbour alone: 0, 200, 100, 150 is reported at key 2
            // but not at key 3.
            if (A.times[k] > A.times[k - 1] || !L.written(k))
                continue;
            const int line = lineOf(k, keyword);
            diagnostics.Add_Warning(line, keyword,
                                    "key " + std::to_string(k) + " of " + quoted(A.name) + " at " +
                                        std::to_string(A.times[k]) + " ms is not after key " +
                                        std::to_string(k - 1) + " at " +
                                        std::to_string(A.times[k - 1]) + " ms",
                                    "times not rising");
        }
    }
}

// Slots that no key of an animation lists are never shown; keys that list
// fewer slots than the figure has leave the rest without values.
void FileCheck::checkSlots()
{
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const QuibDiagnostics::AnimationLines& L = diagnostics.animations[a];
        const int slots = A.end_part - A.first_part;
        if (A.key_count == 0 || slots <= 0)
            continue;
        // Counts are enough here, as slots are taken to be listed from 0 up. Take 5 slots and
        // three keys that list 4, 4 and 2: listedSomewhere becomes 4 and listedEverywhere 2, so
        // slot 4 is reported as never shown and key 2 as listing 2 of 4.
        int listedEverywhere = slots; // slots every key lists
        int listedSomewhere = 0;      // slots at least one key lists
        for (int k = 0; k < A.key_count; k++) {
            listedEverywhere = std::min(listedEverywhere, L.slots_listed[k]);
            listedSomewhere = std::max(listedSomewhere, L.slots_listed[k]);
        }
        for (int s = listedSomewhere; s < slots; s++)
            diagnostics.Add_Warning(L.number, quibKeywordName(Kw::AnimationNumber),
                                    "slot " + std::to_string(s) + " of " + quoted(A.name) +
                                        " is never shown: no key lists it",
                                    "slot never shown");
        if (listedEverywhere == listedSomewhere)
            continue;
        for (int k = 0; k < A.key_count; k++) {
            // Measured against the longest list and not the figure's slot count, so that slots
            // already reported as never shown do not bring a further warning for each key.
            if (L.slots_listed[k] >= listedSomewhere || !L.written(k))
                continue;
            diagnostics.Add_Warning(L.key[k] != 0 ? L.key[k] : L.number,
                                    L.key[k] != 0 ? quibKeywordName(Kw::Key)
                                                  : quibKeywordName(Kw::AnimationNumber),
                                    "key " + std::to_string(k) + " of " + quoted(A.name) +
                                        " lists " + std::to_string(L.slots_listed[k]) + " of the " +
                                        std::to_string(listedSomewhere) +
                                        " slots its other keys list; the rest are not shown",
                                    "key short of slots");
        }
    }
}

// Marks the parts that active keys show in any animation, then those used by skeletal figures, and
// only then reports what is left. Reporting before both are marked would name parts that are in
// use. Parts without an index line are skipped, as there is no line to point at.
void FileCheck::checkPartsShown()
{
    std::vector<bool> shown(set.parts.size(), false);
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const int slots = slotsOf(A);
        for (int s = 0; s < slots; s++)
            for (const Key& K : A.keys[s])
                if (K.active && K.part >= 0 && K.part < static_cast<int>(shown.size()))
                    shown[K.part] = true;
    }
    // A skeletal figure shows its slots' setup parts and the parts its
    // animations swap in.
    TextCheck::Mark_Skeletal_Parts(set, shown);
    for (size_t p = 0; p < shown.size(); p++) {
        if (shown[p] || !partDefined(static_cast<int>(p)))
            continue;
        const std::string& name = set.parts[p].name;
        diagnostics.Add_Warning(diagnostics.parts[p].index(), quibKeywordName(Kw::PartIndex),
                                "part " + std::to_string(p) +
                                    (name.empty() ? std::string() : " " + quoted(name)) +
                                    " is shown by no animation",
                                "part never shown");
    }
}

// Alpha, scale and the part each shown slot swaps to.
void FileCheck::checkKeyValues()
{
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const QuibDiagnostics::AnimationLines& L = diagnostics.animations[a];
        const int slots = slotsOf(A);
        for (int s = 0; s < slots; s++) {
            for (int k = 0; k < A.key_count; k++) {
                const Key& K = A.keys[s][k];
                const QuibDiagnostics::SlotLines& lines = L.slots[s][k];
                const std::string where = "slot " + std::to_string(s) + " of key " +
                                          std::to_string(k) + " of " + quoted(A.name);
                // The value is judged only when the loader noted a line for it at this key, so the
                // warning has a line to point at. Exactly 0 and exactly 1 pass.
                if (lines.line(Kw::KAlpha) != 0 && (K.alpha < 0.0f || K.alpha > 1.0f))
                    diagnostics.Add_Warning(lines.line(Kw::KAlpha), quibKeywordName(Kw::KAlpha),
                                            "alpha " + number(K.alpha) + " of " + where +
                                                " is outside 0 to 1",
                                            "alpha outside");
                // One zero component is enough, since it removes the part's width or height.
                // Negative scales are not reported.
                if (lines.line(Kw::KScale) != 0 && (K.scale.x == 0.0f || K.scale.y == 0.0f))
                    diagnostics.Add_Warning(lines.line(Kw::KScale), quibKeywordName(Kw::KScale),
                                            "scale " + number(K.scale.x) + ", " +
                                                number(K.scale.y) + " of " + where +
                                                " flattens the part to nothing",
                                            "zero scale");
                // A hidden slot draws nothing, so its part number does not matter here; without a
                // part line there is nowhere to report it.
                if (lines.part == 0 || !K.active)
                    continue;
                // end_part is one past the last part, so a range of 4 to 10 reads "4 to 9" in the
                // message. A part inside the range can still lack its index line, which is the
                // second reason given.
                const bool inFigure = K.part >= A.first_part && K.part < A.end_part;
                if (!inFigure || !partDefined(K.part)) {
                    const std::string why =
                        !inFigure
                            ? "is not one of the figure's parts " + std::to_string(A.first_part) +
                                  " to " + std::to_string(A.end_part - 1)
                            : "has no " + std::string(quibKeywordName(Kw::PartIndex)) + " line";
                    diagnostics.Add_Warning(lines.part, quibKeywordName(Kw::Part),
                                            "" + where + " shows part " + std::to_string(K.part) +
                                                ", which " + why,
                                            "foreign part");
                }
            }
        }
    }
}

void FileCheck::checkRectangles()
{
    // Keeps the part number with its rectangle, because parts without a usable rectangle are left
    // out and a position in placed is therefore not a part number.
    struct Placed {
        int part;
        glm::vec4 r;
    };
    std::vector<Placed> placed;
    for (size_t p = 0; p < set.parts.size(); p++) {
        const int line = diagnostics.parts[p].line(Kw::PartRectangle);
        if (line == 0)
            continue;
        const glm::vec4 r = set.parts[p].rectangle;
        const std::string what = "rectangle " + number(r.x) + ", " + number(r.y) + ", " +
                                 number(r.z) + ", " + number(r.w) + " of part " + std::to_string(p);
        // z and w are the width and height. A rectangle without area goes no further, neither to
        // the sheet test nor to the overlap search.
        if (r.z <= 0.0f || r.w <= 0.0f) {
            diagnostics.Add_Warning(line, quibKeywordName(Kw::PartRectangle), what + " has no area",
                                    "no area");
            continue;
        }
        // Without a loaded sheet its size is 0 x 0 and every rectangle would seem to lie outside.
        // Touching the edge is allowed: x 96 with width 32 ends at 128 and fits a sheet 128 wide.
        // A rectangle that reaches outside still takes part in the overlap search.
        if (sheet_loaded &&
            (r.x < 0.0f || r.y < 0.0f || r.x + r.z > sheet_width || r.y + r.w > sheet_height))
            diagnostics.Add_Warning(line, quibKeywordName(Kw::PartRectangle),
                                    what + " reaches outside the " + std::to_string(sheet_width) +
                                        " x " + std::to_string(sheet_height) + " sheet",
                                    "outside sheet");
        placed.push_back(Placed{static_cast<int>(p), r});
    }
    // Parts that share one picture (the same rectangle) are fine; parts
    // whose pictures cut into each other are not. Each pair is reported at
    // the later part's rectangle line; past the listed ones they are counted.
    std::vector<glm::vec4> rectangles;
    std::vector<size_t> byLine(placed.size());
    for (size_t i = 0; i < placed.size(); i++) {
        rectangles.push_back(placed[i].r);
        byLine[i] = i;
    }
    std::sort(byLine.begin(), byLine.end(), [&](size_t a, size_t b) {
        return diagnostics.parts[placed[a].part].line(Kw::PartRectangle) <
               diagnostics.parts[placed[b].part].line(Kw::PartRectangle);
    });
    std::vector<int> place(placed.size());
    for (size_t k = 0; k < byLine.size(); k++)
        place[byLine[k]] = static_cast<int>(k);
    overlaps.Run(rectangles, place, QuibDiagnostics::LISTED_PER_KIND);
    for (const std::pair<int, int>& pair : overlaps.listed) {
        // The numbers in a pair are positions in placed, so they are turned into part numbers
        // through it before diagnostics.parts is indexed.
        const Placed& later = placed[static_cast<size_t>(pair.first)];
        const Placed& earlier = placed[static_cast<size_t>(pair.second)];
        diagnostics.Add_Warning(diagnostics.parts[later.part].line(Kw::PartRectangle),
                                quibKeywordName(Kw::PartRectangle),
                                "rectangle of part " + std::to_string(later.part) +
                                    " overlaps that of part " + std::to_string(earlier.part) +
                                    " on the sheet",
                                "overlap");
    }
    // Reports how many overlaps were counted but not listed: with 25 found and 20 listed, it
    // passes 5.
    diagnostics.Add_Unlisted("overlap",
                             overlaps.total - static_cast<long long>(overlaps.listed.size()));
}

// At its loop point a looping animation goes from its last key straight to
// its first in one frame. That is a visible jump when some channel moves
// further there than between any two neighbouring keys (a cycle whose last
// key is the pose just before its first closes with an ordinary step). With
// two keys every difference is a jump.
void FileCheck::checkLoops()
{
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const QuibDiagnostics::AnimationLines& L = diagnostics.animations[a];
        const int n = A.key_count;
        // Two keys are the least that can differ at the loop point.
        if (!A.looping || n < 2 || !L.written(n - 1))
            continue;
        const int slots = slotsOf(A);
        int jumps = 0;
        std::string first;
        for (int s = 0; s < slots; s++) {
            const std::vector<Channel> head = channelsOf(A.keys[s][0]);
            const std::vector<Channel> tail = channelsOf(A.keys[s][n - 1]);
            for (size_t c = 0; c < head.size(); c++) {
                const float jump = distance(tail[c], head[c]);
                if (jump == 0.0f)
                    continue;
                // The largest change of this channel between neighbouring keys is the measure for
                // the jump. Rotations 0, 10, 20, 30 have a step of 10 but jump by 30 and are
                // reported; 0, 10, 20, 10 jump by 10 and pass.
                float step = 0.0f;
                if (n > 2)
                    for (int k = 0; k + 1 < n; k++)
                        step = std::max(step, distance(channelsOf(A.keys[s][k])[c],
                                                       channelsOf(A.keys[s][k + 1])[c]));
                // The factor leaves room for float rounding, so a closing step equal to the
                // largest ordinary one is not reported: with a step of 10, jumps up to about
                // 10.001 pass.
                if (jump <= step * 1.0001f)
                    continue;
                // Only the first jump is put into words and the others are counted, so an
                // animation gets one warning however many channels jump. Three jumps end in "(and
                // 2 more)".
                if (jumps++ == 0)
                    first = "slot " + std::to_string(s) + " " + std::string(head[c].name) +
                            " goes from " + channelText(tail[c]) + " to " + channelText(head[c]);
            }
        }
        if (jumps == 0)
            continue;
        std::string more;
        if (jumps > 1)
            more = " (and " + std::to_string(jumps - 1) + " more)";
        const bool keyLine = L.key[n - 1] != 0;
        diagnostics.Add_Warning(
            keyLine ? L.key[n - 1] : L.number,
            keyLine ? quibKeywordName(Kw::Key) : quibKeywordName(Kw::AnimationNumber),
            "looping animation " + quoted(A.name) + " jumps from its last key " +
                std::to_string(n - 1) + " back to key 0: " + first + more,
            "loop jump");
    }
}

// Groups the animations by figure name and part range together, so one name used with two ranges
// gives two summaries. They stand in the order in which the file first uses them.
void FileCheck::collectFigures()
{
    std::map<std::tuple<std::string, int, int>, size_t> byFigure;
    for (int a = 0; a < set.total_animations; a++) {
        const QuibAnimation& A = set.animations[a];
        const auto id = std::make_tuple(diagnostics.animations[a].figure, A.first_part, A.end_part);
        auto found = byFigure.find(id);
        if (found == byFigure.end()) {
            // The map stores a position in figures, not a pointer, because push_back may move the
            // elements. size() is read before the push, so it is the position the new summary
            // gets.
            found = byFigure.emplace(id, figures.size()).first;
            figures.push_back(FigureSummary{std::get<0>(id), A.first_part, A.end_part, {}});
        }
        figures[found->second].animations.push_back(a);
    }
}
