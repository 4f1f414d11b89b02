// Every keyword of a figure file, one row each: its name, where its line may
// stand, the place the lines after it fill, which of the loader's handlers
// reads it, its values, and what a record keeps without it. The loader's
// dispatch and nesting and quib-check's checks are all made from this table,
// so a new keyword is one row here plus its handler in anim/QuibReader.cpp.
//
// Where a line stands is what it depends on: a line "within" a place belongs
// to the last line that opened that place (a slot line to its key's PART, a
// part line to its PART_INDEX, a figure line to the last
// SPRITESHEET_FILENAME). Lines within the animation chain (Animation, Keys,
// Key, Slot) are passed over when the line that opened their place failed.
//
// Values, one letter per field after the keyword: s text, i integer,
// d decimal, f a flag whose value is not read. "*" alone: the handler reads
// its own (CURVE, whose values depend on its kind) or none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class QuibPlace : unsigned char {
    None,
    FirstLine, // line 1 only
    Header,    // lines 2 to 4, taken by position
    Body,      // anywhere in the body
    Figure,    // the figure of the last SPRITESHEET_FILENAME
    Part,      // the part of the last PART_INDEX
    Animation, // the animation of the last ANIMATION_NUMBER
    Keys,      // its key list, sized by ANIMATION_KEY_COUNT
    Key,       // the key of the last KEY
    Slot,      // the slot of the key's last PART
};

// The loader's handler of a row; None: the body does not read the line (the
// first line's and the header's keywords, comments).
enum class QuibLineGroup : unsigned char {
    None,
    Figure,
    Part,
    Animation,
    Key,
    Slot,
    Mix,
    Skeleton, // a skeletal figure's lines, read by QuibSkeletonReader
};

// X(Id, NAME, within, opens, group, values, unset)
// The slot lines stand in the order the game's file writes them (a missing
// one is looked for there), and so do the part lines.
#define QUIB_KEYWORD_ROWS(X)                                                                       \
    X(ComboFilename, "COMBO_FILENAME", FirstLine, None, None, "s**ii", "")                         \
    X(NumParts, "NUM_PARTS", Header, None, None, "i", "")                                          \
    X(NumAnimations, "NUM_ANIMATIONS", Header, None, None, "i", "")                                \
    X(Note, "NOTE", Body, None, None, "*", "")                                                     \
    X(SpritesheetFilename, "SPRITESHEET_FILENAME", Body, Figure, Figure, "s", "")                  \
    X(TotalNumParts, "TOTAL_NUM_PARTS", Figure, None, Figure, "i", "")                             \
    X(RootIndex, "ROOT_INDEX", Figure, None, Figure, "i", "")                                      \
    X(PartIndex, "PART_INDEX", Figure, Part, Part, "i", "")                                        \
    X(PartName, "PART_NAME", Part, None, Part, "s", "")                                            \
    X(PartRectangle, "PART_RECTANGLE", Part, None, Part, "iiii", "its rectangle stays 0, 0, 0, 0") \
    X(LocalPoints, "LOCAL_POINTS_M1M2M3M4", Part, None, Part, "dddddddd",                          \
      "its four corners stay at 0, 0")                                                             \
    X(PartPivot, "PART_PIVOT", Part, None, Part, "*", "")                                          \
    X(PartParent, "PART_PARENT", Part, None, Part, "i", "")                                        \
    X(AnimationName, "ANIMATION_NAME", Figure, None, Animation, "s", "")                           \
    X(AnimationNumber, "ANIMATION_NUMBER", Figure, Animation, Animation, "*", "")                  \
    X(AnimationKeyCount, "ANIMATION_KEY_COUNT", Animation, Keys, Animation, "i", "")               \
    X(Looping, "LOOPING", Animation, None, Animation, "f", "")                                     \
    X(Key, "KEY", Keys, Key, Key, "i", "")                                                         \
    X(Time, "TIME", Key, None, Key, "i", "")                                                       \
    X(Part, "PART", Key, Slot, Key, "i", "")                                                       \
    X(Curve, "CURVE", Key, None, Key, "*", "")                                                     \
    X(Order, "ORDER", Slot, None, Slot, "i", "the draw order 0")                                   \
    X(NotActive, "NOT_ACTIVE", Slot, None, Slot, "f", "")                                          \
    X(KScale, "K_SCALE", Slot, None, Slot, "dd", "the scale 0, 0 (the part shrinks to nothing)")   \
    X(KRot, "K_ROT", Slot, None, Slot, "d", "the rotation 0")                                      \
    X(KPos, "K_POS", Slot, None, Slot, "dd", "the position 0, 0")                                  \
    X(KAlpha, "K_ALPHA", Slot, None, Slot, "d", "the alpha 0 (the part is not drawn)")             \
    X(KVertOff1, "K_VERT_OFF1", Slot, None, Slot, "dd", "the offset 0, 0")                         \
    X(KVertOff2, "K_VERT_OFF2", Slot, None, Slot, "dd", "the offset 0, 0")                         \
    X(KVertOff3, "K_VERT_OFF3", Slot, None, Slot, "dd", "the offset 0, 0")                         \
    X(KVertOff4, "K_VERT_OFF4", Slot, None, Slot, "dd", "the offset 0, 0")                         \
    X(MixDefault, "MIX_DEFAULT", Figure, None, Mix, "i", "")                                       \
    X(Mix, "MIX", Figure, None, Mix, "ssi", "")                                                    \
    X(Bone, "BONE", Figure, None, Skeleton, "ssddddddd", "")                                       \
    X(BoneInherit, "BONE_INHERIT", Figure, None, Skeleton, "ii", "")                               \
    X(Slot, "SLOT", Figure, None, Skeleton, "ssid", "")                                            \
    X(PartPlace, "PART_PLACE", Part, None, Skeleton, "dddddd", "")                                 \
    X(Ik, "IK", Figure, None, Skeleton, "ssssid", "")                                              \
    X(Event, "EVENT", Figure, None, Skeleton, "sids", "")                                          \
    X(AnimationDuration, "ANIMATION_DURATION", Animation, None, Skeleton, "d", "")                 \
    X(TRotate, "T_ROTATE", Animation, None, Skeleton, "sddd", "")                                  \
    X(TTranslate, "T_TRANSLATE", Animation, None, Skeleton, "sddd", "")                            \
    X(TScale, "T_SCALE", Animation, None, Skeleton, "sddd", "")                                    \
    X(TPart, "T_PART", Animation, None, Skeleton, "sdi", "")                                       \
    X(TAlpha, "T_ALPHA", Animation, None, Skeleton, "sdd", "")                                     \
    X(TCorners, "T_CORNERS", Animation, None, Skeleton, "sddddddddd", "")                          \
    X(TOrder, "T_ORDER", Animation, None, Skeleton, "*", "")                                       \
    X(TIk, "T_IK", Animation, None, Skeleton, "sddi", "")                                          \
    X(TEvent, "T_EVENT", Animation, None, Skeleton, "dsids", "")                                   \
    X(TCurve, "T_CURVE", Animation, None, Skeleton, "*", "")

enum class QuibKeyword : unsigned char {
#define QUIB_KEYWORD_ID(id, name, within, opens, group, values, unset) id,
    QUIB_KEYWORD_ROWS(QUIB_KEYWORD_ID)
#undef QUIB_KEYWORD_ID
};

struct QuibKeywordRow {
    QuibKeyword id = QuibKeyword::Note;
    std::string_view name;
    QuibPlace within = QuibPlace::None;
    QuibPlace opens = QuibPlace::None;
    QuibLineGroup group = QuibLineGroup::None;
    std::string_view values;
    std::string_view unset; // what the part or slot keeps without the line
};

inline constexpr QuibKeywordRow QUIB_KEYWORDS[] = {
#define QUIB_KEYWORD_ROW(id, name, within, opens, group, values, unset)                            \
    {QuibKeyword::id, name, QuibPlace::within, QuibPlace::opens, QuibLineGroup::group,             \
     values,          unset},
    QUIB_KEYWORD_ROWS(QUIB_KEYWORD_ROW)
#undef QUIB_KEYWORD_ROW
};

inline constexpr size_t QUIB_KEYWORD_COUNT = sizeof(QUIB_KEYWORDS) / sizeof(QUIB_KEYWORDS[0]);

// The header's three lines, by position.
inline constexpr QuibKeyword QUIB_HEADER_LINES[3] = {QuibKeyword::NumParts, QuibKeyword::RootIndex,
                                                     QuibKeyword::NumAnimations};

constexpr const QuibKeywordRow& quibKeyword(QuibKeyword id)
{
    return QUIB_KEYWORDS[static_cast<size_t>(id)];
}

constexpr std::string_view quibKeywordName(QuibKeyword id)
{
    return quibKeyword(id).name;
}

// The name for printf-style writers: each name is a literal of the table,
// so it ends in a NUL.
constexpr const char* quibKeywordText(QuibKeyword id)
{
    return quibKeyword(id).name.data();
}

// "NAME,": how a line of the keyword starts, for the writers.
inline std::string quibLineStart(QuibKeyword id)
{
    return std::string(quibKeywordName(id)) + ',';
}

// How deep a place lies in the animation chain: 4 for Animation down to 1
// for Slot, 0 outside it. A failed line that opens a place of level n keeps
// every line within a place of level n or less from being read until a line
// of its kind succeeds.
constexpr int quibChainLevel(QuibPlace place)
{
    switch (place) {
    case QuibPlace::Animation:
        return 4;
    case QuibPlace::Keys:
        return 3;
    case QuibPlace::Key:
        return 2;
    case QuibPlace::Slot:
        return 1;
    default:
        return 0;
    }
}

// The rows within one place, counted and numbered in table order: a slot's
// channels and a part's lines, as the game's file writes them.
constexpr int quibCountWithin(QuibPlace place)
{
    int n = 0;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        n += row.within == place;
    return n;
}

// The place of a row among those within its place.
constexpr int quibIndexWithin(QuibKeyword id)
{
    const QuibPlace place = quibKeyword(id).within;
    int n = 0;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS) {
        if (row.id == id)
            return n;
        n += row.within == place;
    }
    return -1;
}

// The n-th row within a place.
constexpr const QuibKeywordRow& quibNthWithin(QuibPlace place, int n)
{
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        if (row.within == place && n-- == 0)
            return row;
    return quibKeyword(QuibKeyword::Note);
}

// The lines the checker notes for a slot of a key: one per slot keyword.
inline constexpr int QUIB_SLOT_CHANNELS = quibCountWithin(QuibPlace::Slot);
// ... and for a part: its PART_INDEX, then one per part keyword.
inline constexpr int QUIB_PART_LINES = 1 + quibCountWithin(QuibPlace::Part);

// A part line's place among QUIB_PART_LINES, -1 for other keywords.
constexpr int quibPartLineOf(QuibKeyword id)
{
    return id == QuibKeyword::PartIndex                ? 0
           : quibKeyword(id).within == QuibPlace::Part ? 1 + quibIndexWithin(id)
                                                       : -1;
}

constexpr const QuibKeywordRow& quibPartLineRow(int k)
{
    return k == 0 ? quibKeyword(QuibKeyword::PartIndex) : quibNthWithin(QuibPlace::Part, k - 1);
}

// The row of that name (case counts), nullptr for none.
const QuibKeywordRow* findQuibKeyword(std::string_view name);

// Whether the body reads a line of this keyword (its handler is not None).
bool isQuibBodyKeyword(std::string_view name);
