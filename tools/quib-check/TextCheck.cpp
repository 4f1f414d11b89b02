// Two passes over the lines, read as the loader reads them (LineReader, the
// one field splitter): the first looks at each line alone, the second
// follows parts, animations, keys and slots as the loader fills them and
// notes where each of their lines stands.
#include "TextCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "anim/LineReader.h"
#include "anim/QuibFields.h"
#include "anim/QuibKeywords.h"

namespace {

using Kw = QuibKeyword;

std::string name(QuibKeyword keyword)
{
    return std::string(quibKeywordName(keyword));
}

// Rows of the table within one place, counted and numbered in table order:
// the slot lines' channels in the order the game's file writes them, which
// is where a missing one is looked for, and the same for a part's lines.
constexpr int countWithin(QuibPlace place)
{
    int n = 0;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        n += row.within == place;
    return n;
}

constexpr int indexWithin(QuibKeyword keyword)
{
    const QuibPlace place = quibKeyword(keyword).within;
    int n = 0;
    for (const QuibKeywordRow& row : QUIB_KEYWORDS) {
        if (row.id == keyword)
            return n;
        n += row.within == place;
    }
    return -1;
}

constexpr QuibKeyword nthWithin(QuibPlace place, int n)
{
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        if (row.within == place && n-- == 0)
            return row.id;
    return QuibKeyword::Note;
}

// Slot lines by channel.
constexpr int CHANNEL_COUNT = countWithin(QuibPlace::Slot);
constexpr int NOT_ACTIVE = indexWithin(Kw::NotActive), SCALE = indexWithin(Kw::KScale),
              ALPHA = indexWithin(Kw::KAlpha);

const QuibKeywordRow& channelRow(int c)
{
    return quibKeyword(nthWithin(QuibPlace::Slot, c));
}

// A part's lines: its PART_INDEX, then the lines within the part.
constexpr int PART_LINE_COUNT = 1 + countWithin(QuibPlace::Part);
constexpr int partLineOf(QuibKeyword keyword)
{
    return keyword == Kw::PartIndex                         ? 0
           : quibKeyword(keyword).within == QuibPlace::Part ? 1 + indexWithin(keyword)
                                                            : -1;
}
constexpr int RECTANGLE = partLineOf(Kw::PartRectangle), POINTS = partLineOf(Kw::LocalPoints),
              PIVOT = partLineOf(Kw::PartPivot);

std::string partLineName(int k)
{
    return name(k == 0 ? Kw::PartIndex : nthWithin(QuibPlace::Part, k - 1));
}

// The row of a keyword the body reads, nullptr for any other word.
const QuibKeywordRow* bodyKeyword(std::string_view keyword)
{
    const QuibKeywordRow* row = findQuibKeyword(keyword);
    return row != nullptr && row->group != QuibLineGroup::None ? row : nullptr;
}

bool isComment(std::string_view keyword)
{
    return keyword == quibKeywordName(Kw::Note);
}

// Longest value echoed in a message.
constexpr size_t ECHO = 40;

std::string echo(std::string_view text)
{
    if (text.size() <= ECHO)
        return std::string(text);
    return std::string(text.substr(0, ECHO)) + "...";
}

std::string quoted(std::string_view text)
{
    return "'" + echo(text) + "'";
}

std::string number(double v)
{
    char text[40];
    snprintf(text, sizeof text, "%.9g", v);
    return text;
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool blank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), isSpace);
}

// Longest word compared with the keywords.
constexpr size_t WORD = 40;

// Edits (insert, delete, change, swap of neighbours) from a to b, counted up
// to 3 (3 also for words longer than WORD).
int editDistance(std::string_view a, std::string_view b)
{
    const size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > 2 || n > WORD || m > WORD)
        return 3;
    int d[WORD + 1][WORD + 1];
    for (size_t i = 0; i <= n; i++)
        d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; j++)
        d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; i++)
        for (size_t j = 1; j <= m; j++) {
            int v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                              d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return std::min(d[n][m], 3);
}

// The numbers playback blends or switches for one slot of one key.
std::vector<float> channelValues(const Key& K)
{
    return {static_cast<float>(K.part),
            static_cast<float>(K.order),
            K.active ? 1.0f : 0.0f,
            K.scale.x,
            K.scale.y,
            K.rot,
            K.pos.x,
            K.pos.y,
            K.alpha,
            K.vert_off[0].x,
            K.vert_off[0].y,
            K.vert_off[1].x,
            K.vert_off[1].y,
            K.vert_off[2].x,
            K.vert_off[2].y,
            K.vert_off[3].x,
            K.vert_off[3].y};
}

// The file's lines, as the loader cuts them.
struct Line {
    int number = 0;
    std::string_view text;
    std::vector<std::string_view> fields;
};

// Where the lines of one slot of one key stand.
struct SlotLines {
    int part = 0;
    int last = 0;
    int channel[CHANNEL_COUNT] = {};
};

struct KeyLines {
    int key = 0;
    int time = 0;
    int curve = 0;
    std::vector<SlotLines> slots;
    bool written() const { return key != 0 || time != 0 || !slots.empty(); }
};

struct AnimationLines {
    std::string name;
    std::string figure;
    int name_line = 0; // 0: the name is the one before, no line of its own
    int number = 0;
    int count_line = 0;
    int looping = 0;
    std::vector<KeyLines> keys;
};

struct PartLines {
    int line[PART_LINE_COUNT] = {};
    int last = 0;
};

class Checker {
public:
    Checker(std::string_view text, const QuibMotion& set, QuibDiagnostics& d)
        : text(text), set(set), d(d)
    {
        cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }
    ~Checker()
    {
        if (cLocale != static_cast<locale_t>(0))
            freelocale(cLocale);
    }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void run(bool loaded);

private:
    // Copies nothing for a warning that is only counted (see
    // QuibDiagnostics::LISTED_PER_KIND): a file may repeat one on every line.
    void warn(int line, std::string_view keyword, std::string_view message, const char* kind)
    {
        if (keyword.size() <= ECHO)
            d.Add_Warning(line, keyword, message, kind);
        else
            d.Add_Warning(line, echo(keyword), message, kind);
    }
    void eachLine();
    void checkValues(const Line& line, const QuibKeywordRow& row);
    void checkValues(const Line& line, QuibKeyword id, std::string_view values);
    void checkCurve(const Line& line);
    void checkInteger(const Line& line, size_t i);
    void checkDecimal(const Line& line, size_t i);
    void walkLine(const Line& line, const QuibKeywordRow& row);
    void checkParts();
    void checkAnimations();
    void checkEnd();
    void checkSwaps();
    int slotPlace(const SlotLines& slot, int missing) const;

    std::string_view text;
    const QuibMotion& set;
    QuibDiagnostics& d;
    locale_t cLocale = static_cast<locale_t>(0);
    bool combined = false;
    int firstBody = 5;
    int lastLine = 0; // the last line that is not blank
    // Lines the loader failed on, in rising order; the lines that depend on
    // one are passed over as the loader passes over them.
    std::vector<int> errorLines;
    int skipLevel = 0;
    bool skipPartLines = false;
    int declaredAnimations = 0;
    std::string countKeyword[2] = {name(Kw::NumParts), name(Kw::NumAnimations)}; // as written

    // The walk. Its records are bounded as the loader bounds its own: key
    // records by the file's lines.
    bool loaded = false;
    long long keyBudget = 0;
    bool partIndexSeen = false;
    int currentPart = 0;
    std::string figureName;
    std::string animationName;
    int nameLine = 0;
    bool nameUnused = false;
    int currentKey = 0;
    int currentSlot = -1;
    std::vector<PartLines> parts;
    std::vector<AnimationLines> animations;
};

// Each line alone: keywords, the values they read and how.
void Checker::eachLine()
{
    LineReader reader{text};
    std::string_view lineText;
    Line line;
    while (reader.next(lineText)) {
        line.number = reader.number;
        line.text = lineText;
        line.fields.clear();
        quibfields::splitFields(lineText, ',', 16, line.fields);
        if (!blank(lineText))
            lastLine = line.number;
        const std::vector<std::string_view>& f = line.fields;
        if (line.number == 1) {
            const QuibKeywordRow* first = f.empty() ? nullptr : findQuibKeyword(f[0]);
            combined = first != nullptr && first->id == Kw::ComboFilename;
            firstBody = combined ? 2 : 5;
            if (combined) {
                checkValues(line, *first);
                int value = 0;
                if (f.size() > 5 &&
                    quibfields::readInteger(f[5], value) == quibfields::NumberRead::Ok)
                    declaredAnimations = value;
            } else if (first != nullptr && first->id == Kw::SpritesheetFilename) {
                checkValues(line, *first);
            }
            continue;
        }
        if (line.number < firstBody) {
            // Taken by position, whatever the keyword says.
            const int h = line.number - 2;
            if (f.empty())
                continue;
            const std::string keyword(f[0]);
            const QuibKeywordRow& expected = quibKeyword(QUIB_HEADER_LINES[h]);
            const QuibKeywordRow* row = findQuibKeyword(keyword);
            const bool known = row != nullptr && (row->group != QuibLineGroup::None ||
                                                  row->within == QuibPlace::Header);
            if (known && row != &expected)
                warn(line.number, keyword,
                     "line " + std::to_string(line.number) + " is read as the " +
                         (h == 0   ? "part count"
                          : h == 1 ? "root index"
                                   : "animation count") +
                         " whatever its keyword: " + keyword + " here means a header line is " +
                         "missing, repeated or out of place",
                     "header out of place");
            checkValues(line, expected);
            int value = 0;
            if (h != 1)
                countKeyword[h / 2] = echo(f[0]);
            if (f.size() > 1 &&
                quibfields::readInteger(f[1], value) == quibfields::NumberRead::Ok) {
                if (h == 2)
                    declaredAnimations = value;
            }
            continue;
        }
        if (f.empty()) {
            if (blank(lineText) || isComment(lineText))
                continue;
            const std::string keyword = bodyKeyword(lineText) != nullptr
                                            ? std::string(lineText)
                                            : TextCheck::Nearest_Keyword(lineText);
            const char* const ignored = "line has no comma and is ignored";
            if (keyword.empty())
                warn(line.number, lineText, ignored, "no comma");
            else
                warn(line.number, lineText,
                     std::string(ignored) + ": " + keyword + " is read only with a comma after it",
                     "no comma");
            continue;
        }
        const QuibKeywordRow* known = bodyKeyword(f[0]);
        if (known == nullptr) {
            if (isComment(f[0]))
                continue;
            const char* const unknown = "unknown keyword; the line is ignored";
            const std::string near = TextCheck::Nearest_Keyword(f[0]);
            if (near.empty())
                warn(line.number, f[0], unknown, unknown);
            else
                warn(line.number, f[0], std::string(unknown) + " (did you mean " + near + "?)",
                     unknown);
            continue;
        }
        if (known->id == Kw::Curve)
            checkCurve(line);
        else
            checkValues(line, *known);
        walkLine(line, *known);
    }
}

void Checker::checkValues(const Line& line, const QuibKeywordRow& row)
{
    checkValues(line, row.id, row.values);
}

void Checker::checkValues(const Line& line, QuibKeyword id, std::string_view values)
{
    const std::vector<std::string_view>& f = line.fields;
    if (values == "*")
        return;
    const std::string keyword = name(id);
    const size_t wanted = values.size();
    for (size_t i = 1; i < f.size() && i <= wanted; i++) {
        const char kind = values[i - 1];
        if (kind == 'i')
            checkInteger(line, i);
        else if (kind == 'd')
            checkDecimal(line, i);
        else if (kind == 'f' && !f[i].empty() && f[i] != "1")
            warn(line.number, keyword,
                 keyword + "," + echo(f[i]) +
                     (id == Kw::Looping ? " still loops" : " still hides the slot") +
                     ": the value is not read, the line alone counts",
                 "flag value");
    }
    if (f.size() <= wanted + 1)
        return;
    std::string rest;
    for (size_t i = wanted + 1; i < f.size(); i++)
        rest += "," + std::string(f[i]);
    std::string message = keyword + " reads " + std::to_string(wanted) +
                          (wanted == 1 ? " value" : " values") + ", so " + quoted(rest) +
                          " after " + (wanted == 1 ? "it" : "them") + " is ignored";
    const std::string_view before = f[wanted];
    const std::string_view after = f[wanted + 1];
    if (wanted > 0 && !before.empty() && !after.empty() &&
        std::all_of(after.begin(), after.end(), isDigit) && isDigit(before.back()))
        message += " (a decimal comma? the decimal point is '.')";
    warn(line.number, keyword, message, "extra values");
}

// "CURVE,LINEAR", "CURVE,STEPPED" or "CURVE,BEZIER,X1,Y1,X2,Y2": the values
// the kind reads, and control points that the loader moves into 0..1 in time.
void Checker::checkCurve(const Line& line)
{
    const std::vector<std::string_view>& f = line.fields;
    if (f.size() < 2)
        return; // the loader's error
    if (f[1] != "BEZIER") {
        if (f[1] == "LINEAR" || f[1] == "STEPPED")
            checkValues(line, Kw::Curve, "s");
        return;
    }
    checkValues(line, Kw::Curve, "sdddd");
    if (f.size() < 6 || cLocale == static_cast<locale_t>(0))
        return;
    for (size_t i : {size_t(2), size_t(4)}) {
        float x = 0.0f;
        if (quibfields::readDecimal(f[i], cLocale, x) != quibfields::NumberRead::Ok ||
            (x >= 0.0f && x <= 1.0f))
            continue;
        warn(line.number, name(Kw::Curve),
             std::string("control point x") + (i == 2 ? "1 " : "2 ") + number(x) +
                 " is outside 0 to 1 in time: the loader moves it to " + (x < 0.0f ? "0" : "1") +
                 " so that the curve stays a function of time",
             "curve point outside");
    }
}

void Checker::checkInteger(const Line& line, size_t i)
{
    const std::string_view v = line.fields[i];
    int value = 0;
    if (quibfields::readInteger(v, value) != quibfields::NumberRead::Ok)
        return; // the loader's error
    size_t p = 0;
    while (p < v.size() && isSpace(v[p]))
        p++;
    if (p < v.size() && (v[p] == '+' || v[p] == '-'))
        p++;
    while (p < v.size() && isDigit(v[p]))
        p++;
    if (blank(v.substr(p)))
        return;
    warn(line.number, line.fields[0],
         "value " + quoted(v) + " is read as " + std::to_string(value) +
             ": an integer ends at its digits, and " + quoted(v.substr(p)) + " is dropped",
         "number read in part");
}

void Checker::checkDecimal(const Line& line, size_t i)
{
    const std::string_view v = line.fields[i];
    float value = 0.0f;
    if (cLocale == static_cast<locale_t>(0) ||
        quibfields::readDecimal(v, cLocale, value) != quibfields::NumberRead::Ok)
        return; // the loader's error
    // Plain: sign, digits with one point, exponent; spaces around.
    size_t p = 0;
    while (p < v.size() && isSpace(v[p]))
        p++;
    if (p < v.size() && (v[p] == '+' || v[p] == '-'))
        p++;
    int digits = 0;
    while (p < v.size() && isDigit(v[p]))
        p++, digits++;
    const bool hex = digits == 1 && v[p - 1] == '0' && p < v.size() && (v[p] == 'x' || v[p] == 'X');
    if (p < v.size() && v[p] == '.')
        for (p++; p < v.size() && isDigit(v[p]); p++)
            digits++;
    if (digits > 0 && p < v.size() && (v[p] == 'e' || v[p] == 'E')) {
        size_t q = p + 1;
        if (q < v.size() && (v[q] == '+' || v[q] == '-'))
            q++;
        if (q < v.size() && isDigit(v[q])) {
            while (q < v.size() && isDigit(v[q]))
                q++;
            p = q;
        }
    }
    if (digits > 0 && !hex && blank(v.substr(p)))
        return;
    std::string message;
    const std::string field(v);
    char* stop = nullptr;
    strtod_l(field.c_str(), &stop, cLocale);
    const size_t used = static_cast<size_t>(stop - field.c_str());
    const std::string what = number(static_cast<double>(value));
    if (hex)
        message = "value " + quoted(v) + " is hexadecimal and is read as " + what;
    else if (digits == 0)
        message = "value " + quoted(v) + " is read as " + what;
    else
        message = "value " + quoted(v) + " is read as " + what + ": the number ends before " +
                  quoted(v.substr(used));
    warn(line.number, line.fields[0], message, "number read in part");
}

// Follows the loader: which part, animation, key and slot each line fills.
void Checker::walkLine(const Line& line, const QuibKeywordRow& row)
{
    const std::vector<std::string_view>& f = line.fields;
    const std::string_view keyword = f[0];
    const Kw id = row.id;
    const int L = line.number;
    auto intValue = [&](int& out) {
        return f.size() > 1 && quibfields::readInteger(f[1], out) == quibfields::NumberRead::Ok;
    };
    // Lines within a place that a failed line opened are passed over, as
    // the loader passes over them.
    const bool failed = std::binary_search(errorLines.begin(), errorLines.end(), L);
    const int level = quibChainLevel(row.within);
    if ((level > 0 && level <= skipLevel) || (row.within == QuibPlace::Part && skipPartLines))
        return;
    if (row.opens == QuibPlace::Part)
        skipPartLines = failed;
    else if (quibChainLevel(row.opens) > 0)
        skipLevel = failed ? quibChainLevel(row.opens) : 0;
    if (failed)
        return;
    if (id == Kw::SpritesheetFilename) {
        figureName = QuibMotion::File_Base_Name(std::string(f[1]));
        partIndexSeen = false;
        return;
    }
    const int partLine = partLineOf(id);
    if (partLine == 0) {
        int p = 0;
        partIndexSeen = true;
        if (intValue(p) && p >= 0 && p < static_cast<int>(parts.size())) {
            currentPart = p;
            if (parts[p].line[0] == 0)
                parts[p].line[0] = L;
            parts[p].last = L;
        }
        return;
    }
    if (partLine > 0) {
        if (currentPart >= static_cast<int>(parts.size()))
            return;
        const std::string partIndex = name(Kw::PartIndex);
        if (!partIndexSeen && partLine != PIVOT) {
            warn(L, keyword,
                 partLineName(partLine) + " comes before the figure's first " + partIndex +
                     ", so it fills part " + std::to_string(currentPart) + " and the next " +
                     partIndex + " starts the figure's parts: is a " + partIndex + " line missing?",
                 "part line before its index");
            partIndexSeen = true;
        }
        PartLines& P = parts[currentPart];
        if (P.line[partLine] != 0 && partLine != PIVOT)
            warn(L, keyword,
                 "part " + std::to_string(currentPart) + " gets a second " +
                     partLineName(partLine) + " (the first is on line " +
                     std::to_string(P.line[partLine]) + "): is the " + partIndex +
                     " line of the next part missing?",
                 "part line again");
        P.line[partLine] = L;
        P.last = L;
        return;
    }
    if (id == Kw::AnimationName) {
        animationName = std::string(f[1]);
        nameLine = L;
        nameUnused = true;
        return;
    }
    if (id == Kw::AnimationNumber) {
        AnimationLines A;
        A.name = animationName;
        A.figure = figureName;
        A.name_line = nameUnused ? nameLine : 0;
        A.number = L;
        if (!nameUnused)
            warn(L, keyword,
                 "animation " + std::to_string(animations.size()) + " has no " +
                     name(Kw::AnimationName) + " line of its own, so it is named " +
                     (animationName.empty()
                          ? std::string("\"\"")
                          : "\"" + echo(animationName) + "\" like the one before"),
                 "animation without a name");
        nameUnused = false;
        // Sized once for the count the header declares (no more than the
        // file has lines for), so that the list does not grow by copies.
        if (animations.empty())
            animations.reserve(static_cast<size_t>(std::clamp<long long>(
                declaredAnimations, 1, static_cast<long long>(text.size() / 16) + 1)));
        animations.push_back(std::move(A));
        currentKey = 0;
        currentSlot = -1;
        return;
    }
    if (animations.empty())
        return;
    AnimationLines& A = animations.back();
    // A second line of what the animation has once.
    auto animationAgain = [&](int first) {
        warn(L, keyword,
             "animation \"" + echo(A.name) + "\" gets a second " + name(id) +
                 " (the first is on line " + std::to_string(first) + "): is an " +
                 name(Kw::AnimationNumber) + " line missing before it?",
             "animation line again");
    };
    if (id == Kw::AnimationKeyCount) {
        int count = 0;
        if (!intValue(count) || count < 0)
            return;
        if (A.count_line != 0)
            animationAgain(A.count_line);
        A.count_line = L;
        if (count > static_cast<long long>(A.keys.size())) {
            keyBudget -= count - static_cast<long long>(A.keys.size());
            if (keyBudget < 0)
                return;
        }
        A.keys.resize(static_cast<size_t>(count));
        return;
    }
    if (id == Kw::Looping) {
        if (A.looping != 0)
            animationAgain(A.looping);
        A.looping = L;
        return;
    }
    if (currentKey >= static_cast<int>(A.keys.size()))
        return;
    if (id == Kw::Key) {
        int k = 0;
        if (!intValue(k) || k < 0 || k >= static_cast<int>(A.keys.size()))
            return;
        if (A.keys[k].key != 0)
            warn(L, keyword,
                 "key " + std::to_string(k) + " of \"" + echo(A.name) +
                     "\" starts again (first on line " + std::to_string(A.keys[k].key) + ")",
                 "key line again");
        currentKey = k;
        currentSlot = -1;
        A.keys[k].key = L;
        return;
    }
    KeyLines& K = A.keys[currentKey];
    // A key line the key already has: `first` is that line, `tail` says
    // what follows from it.
    auto again = [&](int first, const std::string& tail) {
        warn(L, keyword,
             "key " + std::to_string(currentKey) + " of \"" + echo(A.name) + "\" gets a second " +
                 std::string(keyword) + " (the first is on line " + std::to_string(first) + ")" +
                 tail,
             "key line again");
    };
    if (id == Kw::Time) {
        // The loader files key lines before the first KEY under key 0.
        if (currentKey == 0 && K.key == 0 && K.time == 0)
            warn(L, keyword,
                 "comes before the first " + name(Kw::Key) + " of \"" + echo(A.name) +
                     "\", so it is read as key 0's: is the " + name(Kw::Key) + " line missing?",
                 "key line before its key");
        if (K.time != 0)
            again(K.time, ": is the " + name(Kw::Key) + " line of the next key missing?");
        K.time = L;
        return;
    }
    if (id == Kw::Curve) {
        if (K.curve != 0)
            again(K.curve, "; the later one counts");
        K.curve = L;
        return;
    }
    if (id == Kw::Part) {
        if (currentSlot >= 0 && currentSlot < static_cast<int>(K.slots.size())) {
            const SlotLines& before = K.slots[currentSlot];
            if (before.last == before.part)
                warn(before.part, keyword,
                     "slot " + std::to_string(currentSlot) + " of key " +
                         std::to_string(currentKey) + " of \"" + echo(A.name) +
                         "\" has no lines after its " + name(id) + ": is the line repeated?",
                     "empty slot");
        }
        currentSlot++;
        if (currentSlot >= static_cast<int>(K.slots.size()))
            K.slots.resize(static_cast<size_t>(currentSlot) + 1);
        K.slots[currentSlot].part = L;
        K.slots[currentSlot].last = L;
        return;
    }
    const int c = row.within == QuibPlace::Slot ? indexWithin(id) : -1;
    if (c < 0 || currentSlot < 0 || currentSlot >= static_cast<int>(K.slots.size()))
        return;
    SlotLines& S = K.slots[currentSlot];
    if (S.channel[c] != 0)
        warn(L, keyword,
             "slot " + std::to_string(currentSlot) + " of key " + std::to_string(currentKey) +
                 " of \"" + echo(A.name) + "\" gets a second " + name(id) +
                 " (the first is on line " + std::to_string(S.channel[c]) + "): is the " +
                 name(Kw::Part) + " line of the next slot missing?",
             "slot line again");
    S.channel[c] = L;
    S.last = L;
}

// Where a slot's missing channel would stand: at the first of its lines (in
// the file) that the game's order puts after it, else at its last line.
int Checker::slotPlace(const SlotLines& slot, int missing) const
{
    int place = 0;
    for (int c = missing + 1; c < CHANNEL_COUNT; c++)
        if (slot.channel[c] != 0 && (place == 0 || slot.channel[c] < place))
            place = slot.channel[c];
    return place != 0 ? place : slot.last;
}

void Checker::run(bool loaded)
{
    this->loaded = loaded;
    for (const QuibDiagnostic& p : d.problems)
        if (p.error)
            errorLines.push_back(p.line);
    std::sort(errorLines.begin(), errorLines.end());
    parts.resize(static_cast<size_t>(std::max(set.part_count, 0)));
    // A few bytes of records per byte of the file at most, however large
    // the counts it declares.
    keyBudget = static_cast<long long>(text.size() / 4) + 1024;
    eachLine();
    // Where a file ends is judged even when it does not load because of a
    // count larger than its lines: lines lost at its end would have met it.
    bool countBeyondLines = false;
    for (const QuibDiagnostic& p : d.problems)
        countBeyondLines |=
            p.error && p.message.find("data lines of the file") != std::string::npos;
    if (loaded || countBeyondLines)
        checkEnd();
    if (!loaded)
        return;
    checkParts();
    checkAnimations();
}

void Checker::checkParts()
{
    // Rectangles and corners matter for the parts some key shows.
    std::vector<bool> shown(parts.size(), false);
    for (const QuibAnimation& Q : set.animations)
        for (const std::vector<Key>& slot : Q.keys)
            for (const Key& K : slot)
                if (K.active && K.part >= 0 && K.part < static_cast<int>(shown.size()))
                    shown[K.part] = true;
    int undefined = 0, first = -1;
    for (size_t p = 0; p < parts.size(); p++) {
        const PartLines& P = parts[p];
        if (P.line[0] == 0) {
            if (undefined++ == 0)
                first = static_cast<int>(p);
            continue;
        }
        if (!shown[p])
            continue;
        for (int missing : {RECTANGLE, POINTS}) {
            if (P.line[missing] != 0)
                continue;
            int place = 0;
            for (int k = missing + 1; k < PART_LINE_COUNT; k++)
                if (P.line[k] != 0 && (place == 0 || P.line[k] < place))
                    place = P.line[k];
            if (place == 0)
                place = P.last;
            const QuibKeywordRow& row = quibKeyword(nthWithin(QuibPlace::Part, missing - 1));
            warn(place, row.name,
                 "part " + std::to_string(p) + " has no " + std::string(row.name) + ": " +
                     std::string(row.unset) + " and it draws nothing",
                 "part line missing");
        }
    }
    if (undefined > 0)
        warn(combined ? 1 : 2, combined ? name(Kw::ComboFilename) : countKeyword[0],
             std::to_string(parts.size()) + " parts are declared but " + std::to_string(undefined) +
                 " have no " + name(Kw::PartIndex) + " line (the first is part " +
                 std::to_string(first) + "): they have no rectangle and draw nothing",
             "parts never defined");
    const int started = static_cast<int>(animations.size());
    if (declaredAnimations > started)
        warn(combined ? 1 : 4, combined ? name(Kw::ComboFilename) : countKeyword[1],
             std::to_string(declaredAnimations) + " animations are declared but " +
                 std::to_string(started) + " start (" + name(Kw::AnimationNumber) + " lines)",
             "animations never started");
}

void Checker::checkAnimations()
{
    bool emptyFigureWarned = false;
    for (size_t a = 0; a < animations.size() && a < set.animations.size(); a++) {
        const AnimationLines& A = animations[a];
        const QuibAnimation& Q = set.animations[a];
        const std::string label = "\"" + echo(A.name) + "\"";
        if (A.figure.empty() && !combined && !emptyFigureWarned) {
            emptyFigureWarned = true;
            warn(firstBody, "BODY",
                 "no " + name(Kw::SpritesheetFilename) + " line starts the body, so animation " +
                     label +
                     " and the others are registered under the empty figure name, where the "
                     "game does not look for them: repeat line 1 here",
                 "empty figure name");
        }
        // Keys the count declares but the file never writes.
        int written = 0, firstMissing = -1;
        for (size_t k = 0; k < A.keys.size(); k++) {
            if (A.keys[k].written())
                written++;
            else if (firstMissing < 0)
                firstMissing = static_cast<int>(k);
        }
        if (A.count_line != 0 && firstMissing >= 0)
            warn(A.count_line, name(Kw::AnimationKeyCount),
                 "animation " + label + " has " + std::to_string(A.keys.size()) + " keys but " +
                     std::to_string(written) + " are written: key " + std::to_string(firstMissing) +
                     " has no lines, so it stays at 0 ms and shows nothing",
                 "keys never written");
        // Channels a slot's key leaves at their defaults: scale and alpha
        // always (a shown part needs both), the others when the same slot
        // sets them in every other key (a file that gives an offset in one
        // key only means the default in the rest).
        const size_t slotCount = std::min(
            Q.keys.size(),
            static_cast<size_t>(std::max(static_cast<long long>(Q.end_part) - Q.first_part, 0LL)));
        // Keys that list each slot, and of them those that set each channel.
        std::vector<int> listing(slotCount, 0);
        std::vector<std::array<int, CHANNEL_COUNT>> setting(slotCount);
        for (const KeyLines& K : A.keys)
            for (size_t s = 0; s < K.slots.size() && s < slotCount; s++) {
                listing[s]++;
                for (int c = 0; c < CHANNEL_COUNT; c++)
                    setting[s][c] += K.slots[s].channel[c] != 0;
            }
        for (size_t k = 0; k < A.keys.size(); k++) {
            const KeyLines& K = A.keys[k];
            for (size_t s = 0; s < K.slots.size() && s < slotCount; s++) {
                const SlotLines& S = K.slots[s];
                const bool shown = S.channel[NOT_ACTIVE] == 0;
                for (int c = 0; c < CHANNEL_COUNT; c++) {
                    if (c == NOT_ACTIVE || S.channel[c] != 0)
                        continue;
                    // Every other key of the slot sets it: this one lost it.
                    const bool others = listing[s] > 1 && setting[s][c] == listing[s] - 1;
                    const bool needed = (shown && (c == SCALE || c == ALPHA)) || others;
                    if (!needed)
                        continue;
                    const QuibKeywordRow& row = channelRow(c);
                    warn(slotPlace(S, c), row.name,
                         "slot " + std::to_string(s) + " of key " + std::to_string(k) + " of " +
                             label + " has no " + std::string(row.name) + " line: it keeps " +
                             std::string(row.unset),
                         "channel missing");
                }
            }
        }
        // A cycle without LOOPING: its last key leads back to its first
        // no further than its keys lead on (the loop check's measure), and
        // it does not end on a hold (two equal last keys).
        if (!Q.looping && Q.key_count > 2 && A.number != 0) {
            const int n = Q.key_count;
            bool cycle = true, hold = true;
            for (size_t s = 0; s < Q.keys.size(); s++) {
                const std::vector<float> first = channelValues(Q.keys[s][0]);
                const std::vector<float> last = channelValues(Q.keys[s][n - 1]);
                hold = hold && last == channelValues(Q.keys[s][n - 2]);
                for (size_t c = 0; c < first.size() && cycle; c++) {
                    float step = 0.0f;
                    for (int k = 0; k + 1 < n; k++)
                        step = std::max(step, std::fabs(channelValues(Q.keys[s][k + 1])[c] -
                                                        channelValues(Q.keys[s][k])[c]));
                    cycle = std::fabs(last[c] - first[c]) <= step * 1.0001f;
                }
            }
            if (cycle && !hold)
                warn(A.number, name(Kw::AnimationNumber),
                     "animation " + label + " has no " + name(Kw::Looping) +
                         " line, yet its last key leads back to its first as a "
                         "cycle's does: it plays once and holds its last key (end it on two "
                         "equal keys if that is meant)",
                     "cycle not looping");
        }
    }
    checkSwaps();
}

// Parts that take turns (an open and a closed eye: some key shows one
// without the other, some the other without the one) shown together in a
// single key: the one shown less often has probably lost its NOT_ACTIVE.
// Two parts of one parent drawn on the same spot in a single key: one of
// them has.
void Checker::checkSwaps()
{
    // Per key (one row of `parts` entries): the slot that shows each part,
    // -1 for none.
    struct Shown {
        size_t animation;
        int key;
        const int* slotOfPart;
    };
    for (size_t a = 0; a < animations.size() && a < set.animations.size(); a++) {
        const QuibAnimation& Q = set.animations[a];
        if (Q.first_part != set.animations[0].first_part)
            return; // one figure files only; enough for the game's own
    }
    const int parts = set.part_count;
    long long keys = 0;
    for (size_t a = 0; a < animations.size() && a < set.animations.size(); a++)
        keys += set.animations[a].key_count;
    // Bounded work, and at most an int of table for two bytes of the file.
    if (parts < 2 || keys * parts * parts > 20000000LL ||
        keys * parts > static_cast<long long>(text.size() / 2))
        return;
    std::vector<int> table(static_cast<size_t>(keys * parts), -1);
    std::vector<Shown> shown;
    shown.reserve(static_cast<size_t>(keys));
    std::vector<int> timesShown(static_cast<size_t>(parts), 0);
    size_t row = 0;
    for (size_t a = 0; a < animations.size() && a < set.animations.size(); a++) {
        const QuibAnimation& Q = set.animations[a];
        for (int k = 0; k < Q.key_count; k++, row++) {
            int* slotOfPart = table.data() + row * static_cast<size_t>(parts);
            for (size_t s = 0; s < Q.keys.size(); s++) {
                const Key& K = Q.keys[s][k];
                if (K.active && K.part >= 0 && K.part < parts && slotOfPart[K.part] < 0) {
                    slotOfPart[K.part] = static_cast<int>(s);
                    timesShown[K.part]++;
                }
            }
            shown.push_back(Shown{a, k, slotOfPart});
        }
    }
    for (int p = 0; p < parts; p++) {
        for (int q = p + 1; q < parts; q++) {
            int both = 0, onlyP = 0, onlyQ = 0;
            const Shown* where = nullptr;
            for (const Shown& S : shown) {
                const bool hasP = S.slotOfPart[p] >= 0, hasQ = S.slotOfPart[q] >= 0;
                if (hasP && hasQ) {
                    both++;
                    where = &S;
                }
                onlyP += hasP && !hasQ;
                onlyQ += hasQ && !hasP;
            }
            if (both != 1)
                continue;
            // Drawn on the same spot of the same parent part: one of them
            // is meant to be hidden, and either may have lost its line.
            const QuibAnimation& Q = set.animations[where->animation];
            const Key& KP = Q.keys[where->slotOfPart[p]][where->key];
            const Key& KQ = Q.keys[where->slotOfPart[q]][where->key];
            const bool samePlace = KP.pos == KQ.pos && set.parts[p].parent == set.parts[q].parent;
            if (!samePlace && (onlyP == 0 || onlyQ == 0))
                continue;
            const AnimationLines& A = animations[where->animation];
            auto report = [&](int part, int other, const char* why) {
                const int slot = where->slotOfPart[part];
                if (where->key >= static_cast<int>(A.keys.size()) ||
                    slot >= static_cast<int>(A.keys[where->key].slots.size()))
                    return;
                const SlotLines& lines = A.keys[where->key].slots[slot];
                warn(slotPlace(lines, NOT_ACTIVE), name(Kw::NotActive),
                     "key " + std::to_string(where->key) + " of \"" + echo(A.name) +
                         "\" shows part " + std::to_string(part) + " together with part " +
                         std::to_string(other) + why + ": is the " + name(Kw::NotActive) +
                         " of slot " + std::to_string(slot) + " missing?",
                     "swap shown together");
            };
            if (samePlace) {
                report(p, q, " on the same spot, which no other key does");
                report(q, p, " on the same spot, which no other key does");
            } else {
                const int rare = timesShown[q] <= timesShown[p] ? q : p;
                report(rare, rare == q ? p : q, ", which every other key shows in turn with it");
            }
        }
    }
}

// A file cut short ends inside its parts, an animation or a key.
void Checker::checkEnd()
{
    if (lastLine == 0)
        return;
    std::string where;
    const int started = static_cast<int>(animations.size());
    if (!animations.empty()) {
        const AnimationLines& A = animations.back();
        int lastWritten = -1;
        for (size_t k = 0; k < A.keys.size(); k++)
            if (A.keys[k].written())
                lastWritten = static_cast<int>(k);
        size_t slots = 0;
        for (const KeyLines& K : A.keys)
            slots = std::max(slots, K.slots.size());
        if (A.count_line == 0) {
            where = "animation \"" + echo(A.name) + "\" before its " + name(Kw::AnimationKeyCount);
        } else if (lastWritten >= 0 && lastWritten + 1 < static_cast<int>(A.keys.size())) {
            where = "animation \"" + echo(A.name) + "\" after key " + std::to_string(lastWritten) +
                    " of its " + std::to_string(A.keys.size()) + " keys";
        } else if (lastWritten >= 0) {
            const KeyLines& K = A.keys[lastWritten];
            bool shortSlot = K.slots.size() < slots;
            if (!shortSlot && !K.slots.empty() && A.keys.size() > 1) {
                // The last slot lacks a line the slot before it has.
                const SlotLines& last = K.slots.back();
                const KeyLines& other = A.keys[lastWritten == 0 ? 1 : 0];
                if (other.slots.size() >= K.slots.size()) {
                    const SlotLines& model = other.slots[K.slots.size() - 1];
                    for (int c = 0; c < CHANNEL_COUNT; c++)
                        shortSlot |= model.channel[c] != 0 && last.channel[c] == 0;
                }
            }
            if (shortSlot)
                where = "key " + std::to_string(lastWritten) + " of \"" + echo(A.name) + "\"";
        }
    }
    std::string message;
    if (!where.empty())
        message = "the file ends inside " + where;
    else if (declaredAnimations > started)
        message =
            started == 0
                ? (declaredAnimations == 1
                       ? std::string("the file ends before the animation its header declares")
                       : "the file ends before any of the " + std::to_string(declaredAnimations) +
                             " animations its header declares")
                : "the file ends after " + std::to_string(started) + " of the " +
                      std::to_string(declaredAnimations) + " animations its header declares";
    if (message.empty())
        return;
    warn(lastLine, "END", message + ": is it cut short?", "cut short");
}

} // namespace

std::vector<int> TextCheck::Own_Lines(std::string_view text)
{
    std::vector<int> lines;
    LineReader reader{text};
    std::string_view line;
    std::vector<std::string_view> fields;
    while (reader.next(line)) {
        fields.clear();
        quibfields::splitFields(line, ',', 2, fields);
        if (fields.empty() || bodyKeyword(fields[0]) == nullptr)
            lines.push_back(reader.number);
    }
    return lines;
}

void TextCheck::Run(std::string_view text, const QuibMotion& set, bool loaded,
                    QuibDiagnostics& diagnostics)
{
    Checker checker(text, set, diagnostics);
    checker.run(loaded);
}

std::string TextCheck::Nearest_Keyword(std::string_view word)
{
    if (word.size() < 3 || word.size() > WORD)
        return std::string(); // two edits make any short word a keyword
    char upper[WORD];
    for (size_t i = 0; i < word.size(); i++)
        upper[i] =
            word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    const std::string_view upperWord(upper, word.size());
    std::string best;
    int bestDistance = 3;
    auto consider = [&](std::string_view name) {
        if (word == name)
            return;
        const int distance = editDistance(upperWord, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(name);
        }
    };
    for (const QuibKeywordRow& row : QUIB_KEYWORDS)
        consider(row.name);
    return best;
}
