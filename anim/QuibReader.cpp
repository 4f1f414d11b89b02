// What a file may make the loader hold, the keyword table, the reading state
// and the handlers of each group of body lines. The checking mode's
// collection is part of the handlers: where they read a line they note it in
// QuibDiagnostics.
#include "anim/QuibReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <locale.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "anim/LineReader.h"
#include "anim/QuibDiagnostics.h"
#include "anim/QuibFields.h"
#include "anim/QuibKeywords.h"
#include "anim/QuibMotion.h"
#include "anim/QuibSkeletonReader.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"

namespace {

using quibfields::countDataLines;
using quibfields::NumberRead;
using quibfields::readDecimal;
using quibfields::readInteger;

// Memory a file can make the loader hold is tied to the number L of its data
// lines (lines holding a comma; the others carry nothing). Each part needs a
// "PART_INDEX" line, each animation an "ANIMATION_NUMBER" line and each key a
// "KEY" line, so none of these counts may exceed L. That alone would still let
// a file ask for L slots x L keys per animation, because every animation stores
// keys for all part_count slots of the set, not only for its own figure's. So
// the records that the "ANIMATION_KEY_COUNT" lines allocate, summed over the
// whole file as (part_count + 1) x key count (the +1 is each key's time), are
// capped at KEY_RECORDS_PER_LINE x L as well. A key slot that the file fills
// takes about ten lines (PART, ORDER, scale, rotation, position, alpha, four
// offsets), so a file of F figures of equal size needs about F / 10 records
// per line: 32 leaves room for a few hundred figures in one file.
constexpr long long KEY_RECORDS_PER_LINE = 32;

// A data line can be two bytes (","), so counting lines alone would still let
// one byte of the file ask for over a kilobyte of records. So everything the
// loader sizes from a count or copies from a name is also costed in bytes as
// it is allotted, and the sum may not pass HELD_BYTES_PER_FILE_BYTE x the
// file's size + HELD_BYTES_ALLOWANCE (the allowance keeps small files free of
// it). The costs below are fixed, not sizeof, so that a file loads on every
// platform or on none; each covers the game's set and the checking mode's
// line records together (static_asserts below), so both modes accept the
// same files and neither holds more than the budget. The bench's file of 16
// figures uses well under the budget, the game's under 1 byte per byte.
constexpr long long HELD_BYTES_PER_FILE_BYTE = 32;
constexpr long long HELD_BYTES_ALLOWANCE = 256 * 1024;
constexpr long long PART_BYTES = 128;      // a part of the header's count
constexpr long long ANIMATION_BYTES = 336; // an animation of the header's count
// An "ANIMATION_NUMBER": the dictionary entry (its node, its share of the
// buckets, the first bucket array); twice the figure and animation names'
// lengths are added (dictionary key, animation name, checked figure).
constexpr long long NAME_BYTES = 192;
// An "ANIMATION_KEY_COUNT" of C keys in a set of P parts: P slot rows, P x C
// key records (with the checker's line of each slot line), C key times
// (with the key's KEY, TIME and CURVE lines), and the few lists that hold
// them.
constexpr long long KEY_COUNT_BYTES = 128;
constexpr long long SLOT_ROW_BYTES = 96;
constexpr long long KEY_RECORD_BYTES = 120;
constexpr long long KEY_TIME_BYTES = 24;
// A key's curve, sized for every key of the animation by its first "CURVE".
constexpr long long CURVE_BYTES = 32;
// A figure's mix table (its map node, share of the buckets, the first bucket
// array); twice the figure name's length is added. A "MIX" pair: its record
// twice over (the list doubles as it grows), and twice its names' lengths.
constexpr long long MIX_TABLE_BYTES = 256;
constexpr long long MIX_PAIR_BYTES = 160;
static_assert(sizeof(SpritePart) + sizeof(QuibDiagnostics::PartLines) <= PART_BYTES, "");
static_assert(sizeof(QuibAnimation) + sizeof(QuibDiagnostics::AnimationLines) <= ANIMATION_BYTES,
              "");
static_assert(sizeof(Key) + sizeof(QuibDiagnostics::SlotLines) <= KEY_RECORD_BYTES, "");
static_assert(sizeof(int) * 5 <= KEY_TIME_BYTES, "");
static_assert(sizeof(KeyCurve) <= CURVE_BYTES, "");
static_assert(sizeof(QuibMixTable) + 4 * sizeof(void*) <= MIX_TABLE_BYTES, "");
static_assert(2 * sizeof(QuibMixPair) <= MIX_PAIR_BYTES, "");
// Two vectors per row, each with its allocation's bookkeeping.
static_assert(2 * (sizeof(std::vector<Key>) + 2 * sizeof(size_t)) <= SLOT_ROW_BYTES, "");

// No keyword reads past field 8, so a line is cut at no more than this many
// fields: a line of a million commas costs what a short one does.
constexpr size_t MAX_FIELDS = 16;

// Cuts a line at every comma into views of the line; past MAX_FIELDS fields
// the rest of the line is dropped.
void cutFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    quibfields::splitFields(line, ',', MAX_FIELDS, fields);
}

// "comes before the first KEY" and the like.
std::string comesBefore(const char* what, QuibKeyword keyword)
{
    return std::string("comes before ") + what + std::string(quibKeywordName(keyword));
}

// The skeletal rows stand in the table in the order of SkeletonLine.
SkeletonLine skeletonLineOf(QuibKeyword keyword)
{
    return static_cast<SkeletonLine>(static_cast<int>(keyword) -
                                     static_cast<int>(QuibKeyword::Bone));
}
static_assert(static_cast<int>(QuibKeyword::TCurve) - static_cast<int>(QuibKeyword::Bone) ==
                  static_cast<int>(SkeletonLine::TCurve),
              "");

// Everything one call of Load_TXT works with besides the set itself.
struct Loader : QuibLineHost {
    QuibMotion& set;
    const std::string& fileName;
    glm::vec2 rescale;
    locale_t cLocale;
    int totalLines = 0; // data lines, see KEY_RECORDS_PER_LINE
    int lineNumber = 0;
    std::vector<std::string_view> fields;
    long long keyRecords = 0;
    long long heldBytes = 0; // see HELD_BYTES_PER_FILE_BYTE
    long long allowedBytes = 0;

    // Reading state of the body.
    int currentPart = 0;
    int blockBase = 0;     // global index of the figure block's first part
    bool newBlock = false; // the next PART_INDEX fixes blockBase
    std::string figureName;
    int figurePartCount = 0; // slots of the current figure
    int rootIndex = 0;       // counted from blockBase
    std::string animationName;
    int currentAnimation = -1;
    int currentKey = 0;
    int currentSlot = -1;
    bool keysSized = false; // the current animation has had its ANIMATION_KEY_COUNT
    int keyCountLine = 0;   // ... on this line
    // The header's animation count: its line, and its keyword as written.
    int animationCountLine = 0;
    std::string animationCountKeyword;
    bool keySeen = false; // ... and a KEY line since

    // Checking a file (diagnostics given): a failed line is collected and
    // reading goes on. The lines that depend on a failed one are passed over
    // until the next line of its kind succeeds, so one mistake gives one
    // message: skipPartLines after a "PART_INDEX", skipLevel after a line of
    // the animation chain (see quibChainLevel). Both stay clear on the game's path,
    // which stops at the first failure.
    QuibDiagnostics* diagnostics = nullptr;
    bool skipPartLines = false;
    int skipLevel = 0;
    // Where lines fall, when checking (see noteLine).
    bool partIndexSeen = false; // in the current figure
    int nameLine = 0;           // the last ANIMATION_NAME ...
    bool nameUnused = false;    // ... not yet taken by an ANIMATION_NUMBER

    // The current line, whole, and the reader of the skeletal lines.
    std::string_view line;
    QuibSkeletonReader skeleton;

    Loader(QuibMotion& set, const std::string& fileName, glm::vec2 rescale, locale_t cLocale,
           QuibDiagnostics* diagnostics)
        : set(set), fileName(fileName), rescale(rescale), cLocale(cLocale),
          diagnostics(diagnostics), skeleton(set, *this, rescale)
    {
        fields.reserve(MAX_FIELDS);
    }

    // What the skeletal lines share with the others.
    std::string_view Line() const override { return line; }
    const std::vector<std::string_view>& Fields() const override { return fields; }
    int Line_Number() const override { return lineNumber; }
    bool Fail(const std::string& what) override { return fail(what); }
    bool Fail_At(int at, const std::string& keyword, const std::string& what) override
    {
        const std::string message = "Quib file error: " + fileName + " line " + std::to_string(at) +
                                    ": " + keyword + " " + what;
        if (diagnostics != nullptr) {
            diagnostics->Add_Error(at, keyword, what, message);
            return false;
        }
        reportError(message);
        return false;
    }
    bool Need_Values(size_t count) override { return needValues(count); }
    bool Read_Int(size_t i, int& value) override { return readInt(i, value); }
    bool Read_Float(size_t i, float& value) override { return readFloat(i, value); }
    bool Hold(long long bytes) override { return hold(bytes); }
    bool Checking() const override { return diagnostics != nullptr; }

    // Records and prints one failure of a bad line, then lets the caller stop.
    bool fail(const std::string& what)
    {
        const std::string keyword(fields[0]);
        const std::string message = "Quib file error: " + fileName + " line " +
                                    std::to_string(lineNumber) + ": " +
                                    (keyword.empty() ? what : keyword + " " + what);
        if (diagnostics != nullptr) {
            diagnostics->Add_Error(lineNumber, keyword, what, message);
            return false;
        }
        reportError(message);
        return false;
    }

    // A failure whose text is the same whatever the line.
    bool failWithRecord(const std::string& record)
    {
        if (diagnostics != nullptr) {
            diagnostics->Add_Error(lineNumber, std::string(fields[0]), record, record);
            return false;
        }
        reportError(record);
        return false;
    }

    void warn(std::string_view keyword, std::string_view what)
    {
        diagnostics->Add_Warning(lineNumber, keyword, what);
    }

    void warn(int line, std::string_view keyword, std::string_view what, std::string_view kind)
    {
        diagnostics->Add_Warning(line, keyword, what, kind);
    }

    bool failNumber(size_t i, NumberRead result)
    {
        const std::string text(fields[i]);
        if (result == NumberRead::NotANumber)
            return fail("value '" + text + "' is not a number");
        return fail("value '" + text + "' is out of range");
    }

    bool needValues(size_t count)
    {
        if (fields.size() >= count + 1)
            return true;
        return fail("needs " + std::to_string(count) + (count == 1 ? " value" : " values"));
    }

    bool readInt(size_t i, int& value)
    {
        const NumberRead result = readInteger(fields[i], value);
        return result == NumberRead::Ok || failNumber(i, result);
    }

    bool readFloat(size_t i, float& value)
    {
        const NumberRead result = readDecimal(fields[i], cLocale, value);
        return result == NumberRead::Ok || failNumber(i, result);
    }

    // Counts bytes the line is about to make the loader hold against the
    // file's budget; fails the line when they pass it, and then they are not
    // held (checking reads on).
    bool hold(long long bytes)
    {
        if (heldBytes + bytes <= allowedBytes) {
            heldBytes += bytes;
            set.work.held_bytes = heldBytes;
            return true;
        }
        return fail("asks for more memory than the " + std::to_string(allowedBytes) +
                    " bytes a file of " + std::to_string(set.work.bytes_read) + " bytes may use");
    }

    bool readCount(size_t i, int& value, const char* what)
    {
        if (!readInt(i, value))
            return false;
        if (value < 0)
            return fail("count must not be negative");
        if (value > totalLines)
            return fail(std::to_string(value) + " " + what + " do not fit in the " +
                        std::to_string(totalLines) + " data lines of the file");
        return true;
    }

    // Stores blockBase + value into out, failing when the sum leaves int.
    bool addBase(int value, int& out)
    {
        const long long sum = static_cast<long long>(value) + blockBase;
        if (sum < INT_MIN || sum > INT_MAX)
            return fail("value " + std::to_string(value) + " is out of range");
        out = static_cast<int>(sum);
        return true;
    }

    // Reads a design-pixel point and scales it to the screen.
    bool readPoint(size_t i, glm::vec2& point)
    {
        float x = 0.0f, y = 0.0f;
        if (!readFloat(i, x) || !readFloat(i + 1, y))
            return false;
        point = glm::vec2(x * rescale.x, y * rescale.y);
        return true;
    }

    bool partExists()
    {
        if (set.part_count == 0)
            return fail("comes before any part exists");
        return true;
    }

    bool animationExists()
    {
        if (currentAnimation < 0)
            return fail(comesBefore("the first ", QuibKeyword::AnimationNumber));
        return true;
    }

    QuibAnimation& animation() { return set.animations[currentAnimation]; }

    // Where the current animation's lines stand, when checking.
    QuibDiagnostics::AnimationLines* animationLines()
    {
        return diagnostics == nullptr ? nullptr : &diagnostics->animations[currentAnimation];
    }

    // Key lines need a sized key list and a current key inside it.
    bool keyExists()
    {
        if (!animationExists())
            return false;
        if (!keysSized)
            return fail(comesBefore("", QuibKeyword::AnimationKeyCount));
        const QuibAnimation& A = animation();
        if (currentKey >= A.key_count)
            return fail("has no key " + std::to_string(currentKey) + ": the animation has " +
                        std::to_string(A.key_count) + " keys");
        return true;
    }

    // Slot lines need a key whose first "PART" has been read.
    Key* slotKey()
    {
        if (!keyExists())
            return nullptr;
        if (currentSlot < 0) {
            fail(comesBefore("the key's first ", QuibKeyword::Part));
            return nullptr;
        }
        return &animation().keys[currentSlot][currentKey];
    }

    bool fileHeader(bool combined, LineReader& reader);
    void noteLine(const QuibKeywordRow& row);
    bool bodyLine();
    bool figureLine(QuibKeyword keyword);
    bool partLine(QuibKeyword keyword);
    bool animationLine(QuibKeyword keyword);
    bool keyLine(QuibKeyword keyword);
    bool slotLine(QuibKeyword keyword);
    bool curveLine();
    bool mixLine(QuibKeyword keyword);
    QuibMixTable* mixTable();
    bool animationNumber();
    bool animationKeyCount();
};

// The counts after the first line: on the first line itself in a combined
// file, on lines 2 to 4 (taken by position, labels not read) otherwise.
bool Loader::fileHeader(bool combined, LineReader& reader)
{
    if (combined) {
        if (!needValues(5))
            return false;
        int parts = 0, animations = 0;
        if (!readCount(4, parts, "parts") || !readCount(5, animations, "animations") ||
            !hold(parts * PART_BYTES + animations * ANIMATION_BYTES))
            return false;
        set.part_count = parts;
        set.parts.resize(parts);
        set.total_animations = animations;
        set.animations.resize(animations);
        animationCountLine = lineNumber;
        animationCountKeyword.assign(fields[0].data(), fields[0].size());
        return true;
    }

    // All three header lines must be there before their counts are judged:
    // a file that ends inside its header is a read failure, whatever it declares.
    std::string_view headerLines[3];
    int headerNumbers[3] = {};
    for (int i = 0; i < 3; i++) {
        if (!reader.next(headerLines[i])) {
            if (diagnostics != nullptr) {
                diagnostics->Add_Error(reader.number + 1, "HEADER", "file read error",
                                       "file read error");
                return false;
            }
            reportError("file read error");
            return false;
        }
        headerNumbers[i] = reader.number;
    }

    for (int i = 0; i < 3; i++) {
        lineNumber = headerNumbers[i];
        cutFields(headerLines[i], fields);
        if (fields.empty())
            fields.emplace_back(); // names the line in the message
        if (!needValues(1))
            return false;
        if (i == 0) {
            int parts = 0;
            if (!readCount(1, parts, "parts") || !hold(parts * PART_BYTES))
                return false;
            set.part_count = parts;
            figurePartCount = parts;
            set.max_parts = std::max(set.max_parts, figurePartCount);
            set.parts.resize(parts);
        } else if (i == 1) {
            if (!readInt(1, rootIndex))
                return false;
        } else {
            int animations = 0;
            if (!readCount(1, animations, "animations") || !hold(animations * ANIMATION_BYTES))
                return false;
            set.total_animations = animations;
            set.animations.resize(animations);
            animationCountLine = lineNumber;
            animationCountKeyword.assign(fields[0].data(), fields[0].size());
        }
    }
    return true;
}

bool Loader::bodyLine()
{
    if (fields.empty()) {
        // No comma: nothing to read.
        if (diagnostics != nullptr)
            warn(std::string_view(), "line has no comma and is ignored");
        return true;
    }
    const QuibKeywordRow* row = findQuibKeyword(fields[0]);
    if (row == nullptr || row->group == QuibLineGroup::None) {
        // Not a keyword of the body: the line is ignored. A comment is
        // meant to be.
        if (diagnostics != nullptr && (row == nullptr || row->id != QuibKeyword::Note))
            warn(fields[0], "unknown keyword; the line is ignored");
        return true;
    }

    // A line whose place was opened by a line that failed depends on it.
    const int level = quibChainLevel(row->within);
    if ((level > 0 && level <= skipLevel) || (row->within == QuibPlace::Part && skipPartLines))
        return true;

    bool ok = true;
    switch (row->group) {
    case QuibLineGroup::Figure:
        ok = figureLine(row->id);
        break;
    case QuibLineGroup::Part:
        ok = partLine(row->id);
        break;
    case QuibLineGroup::Animation:
        ok = animationLine(row->id);
        break;
    case QuibLineGroup::Key:
        ok = keyLine(row->id);
        break;
    case QuibLineGroup::Slot:
        ok = slotLine(row->id);
        break;
    case QuibLineGroup::Mix:
        ok = mixLine(row->id);
        break;
    case QuibLineGroup::Skeleton:
        ok = skeleton.Read(skeletonLineOf(row->id));
        break;
    case QuibLineGroup::None:
        break;
    }
    if (ok && diagnostics != nullptr)
        noteLine(*row);
    // A line that opens a place decides whether the lines within it can be
    // read.
    if (row->opens == QuibPlace::Part)
        skipPartLines = !ok;
    else if (quibChainLevel(row->opens) > 0)
        skipLevel = ok ? 0 : quibChainLevel(row->opens);
    return ok;
}

// Where a line that was read falls, for the checker: the line of each part,
// animation, key and slot record, noted once here; a line that repeats what
// its record already has most likely means a line before it was lost, and
// is warned about.
void Loader::noteLine(const QuibKeywordRow& row)
{
    const int L = lineNumber;
    const std::string_view keyword = fields[0];
    // Names are made only for a warning: most lines get none.
    const auto name = [&row] { return std::string(row.name); };
    auto nameOf = [](QuibKeyword id) { return std::string(quibKeywordName(id)); };
    if (row.id == QuibKeyword::SpritesheetFilename) {
        partIndexSeen = false;
        return;
    }
    const int partLine = quibPartLineOf(row.id);
    // PART_PIVOT is read in a file of no parts too.
    if (partLine >= 0 && currentPart >= static_cast<int>(diagnostics->parts.size()))
        return;
    if (partLine == 0) {
        QuibDiagnostics::PartLines& P = diagnostics->parts[currentPart];
        partIndexSeen = true;
        if (P.lines[0] == 0)
            P.lines[0] = L;
        P.last = L;
        return;
    }
    if (partLine > 0) {
        const auto partIndex = [&nameOf] { return nameOf(QuibKeyword::PartIndex); };
        const bool pivot = row.id == QuibKeyword::PartPivot; // not read, so never amiss
        if (!partIndexSeen && !pivot) {
            warn(L, keyword,
                 name() + " comes before the figure's first " + partIndex() +
                     ", so it fills part " + std::to_string(currentPart) + " and the next " +
                     partIndex() + " starts the figure's parts: is a " + partIndex() +
                     " line missing?",
                 "part line before its index");
            partIndexSeen = true;
        }
        QuibDiagnostics::PartLines& P = diagnostics->parts[currentPart];
        if (P.lines[partLine] != 0 && !pivot)
            warn(L, keyword,
                 "part " + std::to_string(currentPart) + " gets a second " + name() +
                     " (the first is on line " + std::to_string(P.lines[partLine]) + "): is the " +
                     partIndex() + " line of the next part missing?",
                 "part line again");
        P.lines[partLine] = L;
        P.last = L;
        return;
    }
    if (row.id == QuibKeyword::AnimationName) {
        nameLine = L;
        nameUnused = true;
        return;
    }
    // The figure's other lines (counts, mix table) have no line record.
    if (row.within == QuibPlace::Figure && row.id != QuibKeyword::AnimationNumber)
        return;
    if (currentAnimation < 0 ||
        currentAnimation >= static_cast<int>(diagnostics->animations.size()))
        return;
    QuibDiagnostics::AnimationLines& A = *animationLines();
    const auto label = [this] { return "\"" + QuibDiagnostics::Shown(animation().name) + "\""; };
    if (row.id == QuibKeyword::AnimationNumber) {
        A = QuibDiagnostics::AnimationLines();
        A.figure = figureName;
        A.number = L;
        A.name = nameUnused ? nameLine : 0;
        if (!nameUnused)
            warn(L, keyword,
                 "animation " + std::to_string(currentAnimation) + " has no " +
                     nameOf(QuibKeyword::AnimationName) + " line of its own, so it is named " +
                     (animationName.empty() ? std::string("\"\"")
                                            : label() + " like the one before"),
                 "animation without a name");
        nameUnused = false;
        diagnostics->animations_started = currentAnimation + 1;
        return;
    }
    // A second line of what the animation has once.
    auto animationAgain = [&](int& first) {
        if (first != 0)
            warn(L, keyword,
                 "animation " + label() + " gets a second " + name() + " (the first is on line " +
                     std::to_string(first) + "): is an " + nameOf(QuibKeyword::AnimationNumber) +
                     " line missing before it?",
                 "animation line again");
        first = L;
    };
    if (row.id == QuibKeyword::AnimationKeyCount)
        return animationAgain(A.count);
    if (row.id == QuibKeyword::Looping)
        return animationAgain(A.looping);
    // Key and slot lines are read only within the count, and slot lines
    // after their key's PART.
    if (currentKey < 0 || currentKey >= static_cast<int>(A.key.size()))
        return;
    const bool inSlot = currentSlot >= 0 && currentSlot < static_cast<int>(A.slots.size()) &&
                        currentKey < static_cast<int>(A.slots[currentSlot].size());
    const auto key = [&nameOf] { return nameOf(QuibKeyword::Key); };
    if (row.id == QuibKeyword::Key) {
        int& first = A.key[currentKey];
        if (first != 0)
            warn(L, keyword,
                 "key " + std::to_string(currentKey) + " of " + label() +
                     " starts again (first on line " + std::to_string(first) + ")",
                 "key line again");
        first = L;
        return;
    }
    // A key line the key already has: `first` is that line; a second TIME
    // means a lost KEY, a second CURVE overrides the first.
    auto keyAgain = [&](int& first) {
        if (first != 0)
            warn(L, keyword,
                 "key " + std::to_string(currentKey) + " of " + label() + " gets a second " +
                     name() + " (the first is on line " + std::to_string(first) + ")" +
                     (row.id == QuibKeyword::Time
                          ? ": is the " + key() + " line of the next key missing?"
                          : std::string("; the later one counts")),
                 "key line again");
        first = L;
    };
    if (row.id == QuibKeyword::Time) {
        // Key lines before the first KEY are filed under key 0.
        if (currentKey == 0 && A.key[0] == 0 && A.time[0] == 0)
            warn(L, keyword,
                 "comes before the first " + key() + " of " + label() +
                     ", so it is read as key 0's: is the " + key() + " line missing?",
                 "key line before its key");
        return keyAgain(A.time[currentKey]);
    }
    if (row.id == QuibKeyword::Curve)
        return keyAgain(A.curve[currentKey]);
    if (!inSlot && (row.id == QuibKeyword::Part || row.within == QuibPlace::Slot))
        return;
    if (row.id == QuibKeyword::Part) {
        if (currentSlot > 0) {
            const QuibDiagnostics::SlotLines& before = A.slots[currentSlot - 1][currentKey];
            if (before.last == before.part)
                warn(before.part, keyword,
                     "slot " + std::to_string(currentSlot - 1) + " of key " +
                         std::to_string(currentKey) + " of " + label() +
                         " has no lines after its " + name() + ": is the line repeated?",
                     "empty slot");
        }
        QuibDiagnostics::SlotLines& S = A.slots[currentSlot][currentKey];
        S.part = L;
        S.last = L;
        int& listed = A.slots_listed[currentKey];
        listed = std::max(listed, currentSlot + 1);
        return;
    }
    if (row.within != QuibPlace::Slot)
        return;
    QuibDiagnostics::SlotLines& S = A.slots[currentSlot][currentKey];
    int& first = S.channel[quibIndexWithin(row.id)];
    if (first != 0)
        warn(L, keyword,
             "slot " + std::to_string(currentSlot) + " of key " + std::to_string(currentKey) +
                 " of " + label() + " gets a second " + name() + " (the first is on line " +
                 std::to_string(first) + "): is the " + nameOf(QuibKeyword::Part) +
                 " line of the next slot missing?",
             "slot line again");
    first = L;
    S.last = L;
}

// "SPRITESHEET_FILENAME", "TOTAL_NUM_PARTS", "ROOT_INDEX": the figure block.
bool Loader::figureLine(QuibKeyword keyword)
{
    switch (keyword) {
    case QuibKeyword::SpritesheetFilename:
        figureName = QuibMotion::File_Base_Name(std::string(fields[1]));
        newBlock = true;
        return skeleton.Begin_Figure(figureName);
    case QuibKeyword::TotalNumParts: {
        int value = 0;
        if (!needValues(1) || !readInt(1, value))
            return false;
        if (value < 0)
            return fail("count must not be negative");
        if (value > set.part_count)
            return fail(std::to_string(value) + " parts are more than the " +
                        std::to_string(set.part_count) + " parts of the file");
        figurePartCount = value;
        set.max_parts = std::max(set.max_parts, figurePartCount);
        return true;
    }
    case QuibKeyword::RootIndex:
        return needValues(1) && readInt(1, rootIndex);
    default:
        return true;
    }
}

// "PART_INDEX" picks the part that the other part lines fill.
bool Loader::partLine(QuibKeyword keyword)
{
    if (keyword == QuibKeyword::PartIndex) {
        int value = 0;
        if (!needValues(1) || !readInt(1, value))
            return false;
        if (value < 0)
            return fail("value " + std::to_string(value) + " must not be negative");
        if (value >= set.part_count)
            return failWithRecord("Quib file integrity problem: part index p>=part_count");
        currentPart = value;
        if (newBlock) {
            newBlock = false;
            blockBase = currentPart;
            skeleton.Set_Block_Base(blockBase);
        }
        skeleton.Set_Part(currentPart);
        return true;
    }
    if (keyword == QuibKeyword::PartPivot)
        return true; // the pivot comes from the local points

    switch (keyword) {
    case QuibKeyword::PartName:
        if (!needValues(1) || !partExists())
            return false;
        set.parts[currentPart].name.assign(fields[1].data(), fields[1].size());
        return true;
    case QuibKeyword::PartRectangle: {
        int x = 0, y = 0, w = 0, h = 0;
        if (!needValues(4) || !partExists() || !readInt(1, x) || !readInt(2, y) || !readInt(3, w) ||
            !readInt(4, h))
            return false;
        set.parts[currentPart].rectangle = glm::vec4(static_cast<float>(x), static_cast<float>(y),
                                                     static_cast<float>(w), static_cast<float>(h));
        return true;
    }
    case QuibKeyword::LocalPoints: {
        glm::vec2 m[4];
        if (!needValues(8) || !partExists())
            return false;
        for (int i = 0; i < 4; i++)
            if (!readPoint(1 + 2 * i, m[i]))
                return false;
        SpritePart& P = set.parts[currentPart];
        for (int i = 0; i < 4; i++)
            P.local_points[i] = m[i];
        P.pivot = -m[0];
        return true;
    }
    case QuibKeyword::PartParent: {
        int value = 0;
        if (!needValues(1) || !partExists() || !readInt(1, value))
            return false;
        return addBase(value, set.parts[currentPart].parent);
    }
    default:
        return true;
    }
}

// "ANIMATION_NAME", "ANIMATION_NUMBER", "ANIMATION_KEY_COUNT", "LOOPING".
bool Loader::animationLine(QuibKeyword keyword)
{
    switch (keyword) {
    case QuibKeyword::AnimationName:
        animationName.assign(fields[1].data(), fields[1].size());
        return true;
    case QuibKeyword::AnimationNumber:
        return animationNumber();
    case QuibKeyword::AnimationKeyCount:
        return animationKeyCount();
    case QuibKeyword::Looping:
        if (!animationExists())
            return false;
        animation().looping = true;
        return true;
    default:
        return true;
    }
}

bool Loader::animationNumber()
{
    currentAnimation++;
    if (currentAnimation >= set.total_animations) {
        const std::string record = "Error: animation index a>=total_animations";
        if (diagnostics == nullptr)
            return failWithRecord(record);
        // The checker says which count to raise, and to what.
        const std::string count = std::to_string(set.total_animations);
        diagnostics->Add_Error(lineNumber, std::string(fields[0]),
                               "animation " + std::to_string(currentAnimation) + " \"" +
                                   QuibDiagnostics::Shown(animationName) + "\" is beyond the " +
                                   count +
                                   " the header declares: raise the animation count on line " +
                                   std::to_string(animationCountLine) + " (" +
                                   QuibDiagnostics::Shown(animationCountKeyword) + ") from " +
                                   count + " to " + std::to_string(currentAnimation + 1),
                               record);
        return false;
    }
    const long long figureEnd = static_cast<long long>(blockBase) + figurePartCount;
    if (figureEnd > set.part_count)
        return fail("figure parts " + std::to_string(blockBase) + " to " +
                    std::to_string(figureEnd - 1) + " run past the " +
                    std::to_string(set.part_count) + " parts of the file");
    if (!hold(NAME_BYTES + 2 * static_cast<long long>(figureName.size() + animationName.size())))
        return false;
    QuibAnimation& A = animation();
    A.name = animationName;
    A.looping = false;
    if (!addBase(rootIndex, A.root_index))
        return false;
    A.first_part = blockBase;
    A.end_part = blockBase + figurePartCount;
    // Sized exactly: its cost is what NAME_BYTES allows for.
    std::string key;
    key.reserve(figureName.size() + animationName.size());
    key.append(figureName).append(animationName);
    set.dictionary.emplace(std::move(key), currentAnimation);
    A.current_key = 0;
    A.next_key = 0;
    A.timer = 0.0f;
    currentSlot = -1;
    currentKey = 0;
    keysSized = false;
    keySeen = false;
    return skeleton.Begin_Animation(currentAnimation);
}

bool Loader::animationKeyCount()
{
    int count = 0;
    if (!needValues(1) || !animationExists() || !readCount(1, count, "keys"))
        return false;
    const long long records = (static_cast<long long>(set.part_count) + 1) * count;
    keyRecords += records;
    if (keyRecords > KEY_RECORDS_PER_LINE * totalLines)
        return fail(std::to_string(count) + " keys for " + std::to_string(set.part_count) +
                    " slots need more key records than the " + std::to_string(totalLines) +
                    " data lines of the file can hold");
    const long long parts = set.part_count;
    QuibAnimation& A = animation();
    // Curves an earlier "CURVE" sized follow the new count.
    const long long curves = A.curves.empty() ? 0 : count * CURVE_BYTES;
    if (!hold(KEY_COUNT_BYTES + parts * SLOT_ROW_BYTES + parts * count * KEY_RECORD_BYTES +
              count * KEY_TIME_BYTES + curves))
        return false;
    set.work.key_records += parts * count;
    A.key_count = count;
    A.keys.resize(set.part_count);
    for (std::vector<Key>& slot : A.keys)
        slot.resize(count);
    A.times.resize(count, 0);
    if (!A.curves.empty())
        A.curves.resize(count);
    keysSized = true;
    keyCountLine = lineNumber;
    keySeen = false;
    if (QuibDiagnostics::AnimationLines* lines = animationLines()) {
        lines->key.resize(count, 0);
        lines->time.resize(count, 0);
        lines->curve.resize(count, 0);
        lines->slots_listed.resize(count, 0);
        lines->slots.resize(set.part_count);
        for (std::vector<QuibDiagnostics::SlotLines>& slot : lines->slots)
            slot.resize(count);
    }
    return true;
}

// "KEY" and "TIME" address a key; "PART" opens the key's next slot, which the
// slot lines fill.
bool Loader::keyLine(QuibKeyword keyword)
{
    switch (keyword) {
    case QuibKeyword::Key: {
        int value = 0;
        if (!needValues(1) || !animationExists() || !readInt(1, value))
            return false;
        if (!keysSized)
            return fail(comesBefore("", QuibKeyword::AnimationKeyCount));
        const QuibAnimation& A = animation();
        const int count = A.key_count;
        if (value < 0 || value >= count) {
            // Names the animation and the count that leaves it out.
            const std::string countLine =
                std::string(quibKeywordName(QuibKeyword::AnimationKeyCount)) + " on line " +
                std::to_string(keyCountLine);
            if (count == 0)
                return fail(std::to_string(value) + " is no key of animation \"" +
                            QuibDiagnostics::Shown(A.name) + "\": its " + countLine + " is 0");
            return fail(std::to_string(value) + " is outside 0 to " + std::to_string(count - 1) +
                        ": animation \"" + QuibDiagnostics::Shown(A.name) + "\" has " +
                        std::to_string(count) + " keys (" + countLine + ")");
        }
        currentKey = value;
        currentSlot = -1;
        keySeen = true;
        return true;
    }
    case QuibKeyword::Time: {
        int value = 0;
        if (!needValues(1) || !keyExists() || !readInt(1, value))
            return false;
        animation().times[currentKey] = value;
        return true;
    }
    case QuibKeyword::Part: {
        int value = 0, part = 0;
        if (!needValues(1) || !keyExists() || !readInt(1, value))
            return false;
        if (currentSlot + 1 >= set.part_count)
            return fail("goes beyond the " + std::to_string(set.part_count) + " slots of a key");
        if (!addBase(value, part))
            return false;
        if (part < 0 || part >= set.part_count)
            return fail(std::to_string(value) + " names no part (part " + std::to_string(part) +
                        " of " + std::to_string(set.part_count) + ")");
        currentSlot++;
        Key& K = animation().keys[currentSlot][currentKey];
        K.part = part;
        K.active = true;
        return true;
    }
    case QuibKeyword::Curve:
        return curveLine();
    default:
        return true;
    }
}

// "CURVE,LINEAR", "CURVE,STEPPED" or "CURVE,BEZIER,X1,Y1,X2,Y2": how the span
// from the current key to the next is eased.
bool Loader::curveLine()
{
    if (!needValues(1) || !keyExists())
        return false;
    if (!keySeen)
        return fail(comesBefore("the animation's first ", QuibKeyword::Key));
    KeyCurve curve;
    const std::string_view kind = fields[1];
    KeyCurve::Kind named = KeyCurve::LINEAR;
    if (!KeyCurve::KindNamed(kind, named)) {
        // A space beside the kind is read as part of it: say where it is.
        std::string_view bare = kind;
        while (!bare.empty() && bare.front() == ' ')
            bare.remove_prefix(1);
        while (!bare.empty() && bare.back() == ' ')
            bare.remove_suffix(1);
        std::string where;
        if (KeyCurve::KindNamed(bare, named)) {
            const bool before = kind.front() == ' ', after = kind.back() == ' ';
            where = std::string(": remove the ") +
                    (kind.size() - bare.size() > 1 ? "spaces " : "space ") +
                    (before && after ? "around "
                     : before        ? "before "
                                     : "after ") +
                    std::string(bare);
        }
        return fail("curve '" + std::string(kind) + "' is not " + KeyCurve::KindChoices() + where);
    }
    curve.kind = named;
    if (named == KeyCurve::BEZIER) {
        float v[4] = {};
        if (!needValues(5))
            return false;
        for (int i = 0; i < 4; i++) {
            if (!readFloat(2 + i, v[i]))
                return false;
            if (!std::isfinite(v[i]))
                return failNumber(2 + i, NumberRead::OutOfRange);
        }
        curve.kind = KeyCurve::BEZIER;
        // x stays within 0..1 so that the curve is a function of time.
        curve.x1 = std::clamp(v[0], 0.0f, 1.0f);
        curve.y1 = v[1];
        curve.x2 = std::clamp(v[2], 0.0f, 1.0f);
        curve.y2 = v[3];
    }
    QuibAnimation& A = animation();
    if (A.curves.empty()) {
        if (!hold(static_cast<long long>(A.key_count) * CURVE_BYTES))
            return false;
        A.curves.resize(A.key_count);
    }
    A.curves[currentKey] = curve;
    return true;
}

// The current figure's mix table, made on its first mix line; nullptr when
// the file's budget does not allow it.
QuibMixTable* Loader::mixTable()
{
    const auto found = set.mixes.find(figureName);
    if (found != set.mixes.end())
        return &found->second;
    if (!hold(MIX_TABLE_BYTES + 2 * static_cast<long long>(figureName.size())))
        return nullptr;
    return &set.mixes[figureName];
}

// "MIX_DEFAULT,MS" and "MIX,FROM,TO,MS": the current figure's mix table.
bool Loader::mixLine(QuibKeyword keyword)
{
    const size_t at = keyword == QuibKeyword::MixDefault ? 1 : 3;
    int ms = 0;
    if (!needValues(at) || !readInt(at, ms))
        return false;
    if (ms < 0)
        return fail("mix time " + std::to_string(ms) + " ms must not be negative");
    if (keyword == QuibKeyword::MixDefault) {
        QuibMixTable* table = mixTable();
        if (table == nullptr)
            return false;
        table->default_ms = ms;
        table->has_default = true;
        table->default_line = lineNumber;
        return true;
    }
    const std::string_view from = fields[1];
    const std::string_view to = fields[2];
    if (from.empty() || to.empty())
        return fail("needs an animation name or * on both sides");
    const long long names = static_cast<long long>(from.size() + to.size());
    QuibMixTable* table = mixTable();
    if (table == nullptr || !hold(MIX_PAIR_BYTES + 2 * names))
        return false;
    QuibMixPair pair;
    pair.from.assign(from.data(), from.size());
    pair.to.assign(to.data(), to.size());
    pair.ms = ms;
    pair.line = lineNumber;
    table->pairs.push_back(std::move(pair));
    return true;
}

// The lines after a key's "PART": their values are read first, then stored
// into that slot.
bool Loader::slotLine(QuibKeyword keyword)
{
    int order = 0;
    float x = 0.0f, y = 0.0f;
    glm::vec2 point;
    bool read = true;
    switch (keyword) {
    case QuibKeyword::Order:
        read = needValues(1) && readInt(1, order);
        break;
    case QuibKeyword::KScale:
        read = needValues(2) && readFloat(1, x) && readFloat(2, y);
        break;
    case QuibKeyword::KRot:
    case QuibKeyword::KAlpha:
        read = needValues(1) && readFloat(1, x);
        break;
    case QuibKeyword::KPos:
    case QuibKeyword::KVertOff1:
    case QuibKeyword::KVertOff2:
    case QuibKeyword::KVertOff3:
    case QuibKeyword::KVertOff4:
        read = needValues(2) && readPoint(1, point);
        break;
    default: // NOT_ACTIVE reads no value
        break;
    }
    if (!read)
        return false;
    Key* K = slotKey();
    if (K == nullptr)
        return false;

    switch (keyword) {
    case QuibKeyword::Order: {
        const QuibAnimation& A = animation();
        const int slots = A.end_part - A.first_part;
        if (order < 0 || order >= slots)
            return fail(std::to_string(order) + " is outside the figure's " +
                        std::to_string(slots) + " slots");
        K->order = order;
        break;
    }
    case QuibKeyword::NotActive:
        K->active = false;
        break;
    case QuibKeyword::KScale:
        K->scale = glm::vec2(x, y);
        break;
    case QuibKeyword::KRot:
        K->rot = x;
        break;
    case QuibKeyword::KPos:
        K->pos = point;
        break;
    case QuibKeyword::KAlpha:
        K->alpha = x;
        break;
    default: // K_VERT_OFF1 to K_VERT_OFF4
        K->vert_off[static_cast<int>(keyword) - static_cast<int>(QuibKeyword::KVertOff1)] = point;
        break;
    }
    return true;
}

} // namespace

bool readQuibText(QuibMotion& set, const std::string& fileName, std::string_view text,
                  glm::vec2 rescale, locale_t cLocale, QuibDiagnostics* diagnostics)
{
    // Load_TXT has turned an empty text away: there is a line 1.
    LineReader reader{text};
    std::string_view line;
    reader.next(line);

    Loader loader(set, fileName, rescale, cLocale, diagnostics);
    loader.totalLines = countDataLines(text);
    loader.lineNumber = reader.number;
    loader.allowedBytes =
        HELD_BYTES_PER_FILE_BYTE * static_cast<long long>(text.size()) + HELD_BYTES_ALLOWANCE;
    set.work.allowed_bytes = loader.allowedBytes;

    std::vector<std::string_view>& fields = loader.fields;
    cutFields(line, fields);
    const std::string first = fields.empty() ? std::string() : std::string(fields[0]);
    const bool combined = first == quibKeywordName(QuibKeyword::ComboFilename);
    if (!combined && first != quibKeywordName(QuibKeyword::SpritesheetFilename)) {
        set.work.lines_read = reader.number;
        const std::string message =
            "Unexpected first line while loading .TXT QuibMotion file: " + fileName;
        if (diagnostics != nullptr) {
            diagnostics->Add_Error(1, fields.empty() ? std::string(line) : first, message,
                                   std::string());
            return false;
        }
        logPrint("\nData= %s \n", first.c_str());
        logPrint("Unexpected first line while loading .TXT QuibMotion file: %s \n",
                 fileName.c_str());
        return false;
    }

    std::string name(fields[1]);
    std::string sheetExtension;
    QuibMotion::Split_File_Name(name, sheetExtension);
    if (diagnostics == nullptr || diagnostics->load_sheet)
        set.sheet.Load(image_folder + name + sheetExtension);
    if (diagnostics != nullptr) {
        diagnostics->sheet_keyword = first;
        diagnostics->sheet_file = name + sheetExtension;
        diagnostics->sheet_path = image_folder + name + sheetExtension;
    }

    bool ok = loader.fileHeader(combined, reader);
    if (ok && diagnostics != nullptr) {
        diagnostics->parts.resize(set.part_count);
        diagnostics->animations.resize(set.total_animations);
    }
    while (ok && reader.next(line)) {
        loader.lineNumber = reader.number;
        loader.line = line;
        cutFields(line, fields);
        // When checking, a failed line has been collected: read on.
        ok = loader.bodyLine() || diagnostics != nullptr;
    }
    set.work.lines_read = reader.number;
    // The last figure's bones are ordered and its constraints checked.
    ok = ok && (loader.skeleton.Finish() || diagnostics != nullptr);
    if (!ok)
        return false;
    if (diagnostics != nullptr)
        diagnostics->body_read = true;

    if (loader.currentAnimation + 1 < set.total_animations)
        set.total_animations = loader.currentAnimation + 1;
    for (int i = 0; i < set.total_animations; i++)
        set.animations[i].next_key = set.animations[i].key_count > 1 ? 1 : 0;
    return diagnostics == nullptr || diagnostics->Error_Count() == 0;
}
