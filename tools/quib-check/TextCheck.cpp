// One pass over the lines, read as the loader reads them (LineReader, the
// one field splitter), looks at each line alone; the checks of the file's
// structure read where the loader found each part's, animation's, key's and
// slot's lines (QuibDiagnostics), and the keyword table says what each
// keyword reads and where it stands.
#include "TextCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// Slot lines by channel (quibIndexWithin), part lines by quibPartLineOf.
constexpr int CHANNEL_COUNT = QUIB_SLOT_CHANNELS;
constexpr int NOT_ACTIVE = quibIndexWithin(Kw::NotActive), SCALE = quibIndexWithin(Kw::KScale),
              ALPHA = quibIndexWithin(Kw::KAlpha), ORDER = quibIndexWithin(Kw::Order);
constexpr int RECTANGLE = quibPartLineOf(Kw::PartRectangle),
              POINTS = quibPartLineOf(Kw::LocalPoints);

const QuibKeywordRow& channelRow(int c)
{
    return quibNthWithin(QuibPlace::Slot, c);
}

using PartLines = QuibDiagnostics::PartLines;
using SlotLines = QuibDiagnostics::SlotLines;
using AnimationLines = QuibDiagnostics::AnimationLines;

// The slots key k lists (its PART lines), no more than the figure's.
size_t listed(const AnimationLines& A, size_t k, size_t slotCount)
{
    return std::min(static_cast<size_t>(std::max(A.slots_listed[k], 0)), slotCount);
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

// A rotation further than this (two turns, 4 pi) is taken for degrees.
constexpr float TWO_TURNS = 12.566371f;

std::string echo(std::string_view text)
{
    return QuibDiagnostics::Shown(text);
}

std::string quoted(std::string_view text)
{
    return "'" + echo(text) + "'";
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A value as the file writes it, without the spaces around it.
std::string_view written(std::string_view v)
{
    while (!v.empty() && isSpace(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && isSpace(v.back()))
        v.remove_suffix(1);
    return v;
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

class Checker {
public:
    Checker(std::string_view text, const QuibMotion& set, QuibDiagnostics& d)
        : text(text), set(set), d(d), parts(d.parts), animations(d.animations)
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
        if (keyword.size() <= QuibDiagnostics::SHOWN)
            d.Add_Warning(line, keyword, message, kind);
        else
            d.Add_Warning(line, echo(keyword), message, kind);
    }
    void eachLine();
    void checkValues(const Line& line, const QuibKeywordRow& row);
    void checkValues(const Line& line, QuibKeyword id, std::string_view values);
    void checkCurve(const Line& line, QuibKeyword id);
    void checkRotation(const Line& line);
    void checkInteger(const Line& line, size_t i);
    void checkDecimal(const Line& line, size_t i);
    void checkParts();
    void checkAnimations();
    void checkEnd();
    void checkSwaps();
    void checkOrders(const AnimationLines& A, const QuibAnimation& Q, size_t slotCount);
    int slotPlace(const SlotLines& slot, int missing) const;

    std::string_view text;
    const QuibMotion& set;
    QuibDiagnostics& d;
    locale_t cLocale = static_cast<locale_t>(0);
    bool combined = false;
    int firstBody = 5;
    int lastLine = 0; // the last line that is not blank
    int declaredAnimations = 0;
    std::string countKeyword[2] = {name(Kw::NumParts), name(Kw::NumAnimations)}; // as written

    // Where the loader found each record's lines.
    const std::vector<PartLines>& parts;
    const std::vector<AnimationLines>& animations;
    int started = 0; // animations read, the first ones of `animations`
    bool loaded = false;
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
        if (known->id == Kw::Curve || known->id == Kw::TCurve)
            checkCurve(line, known->id);
        else
            checkValues(line, *known);
        if (known->id == Kw::KRot)
            checkRotation(line);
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
// T_CURVE, which eases one timeline's span, reads the same values.
void Checker::checkCurve(const Line& line, QuibKeyword id)
{
    const std::vector<std::string_view>& f = line.fields;
    if (f.size() < 2)
        return; // the loader's error
    if (f[1] != "BEZIER") {
        if (f[1] == "LINEAR" || f[1] == "STEPPED")
            checkValues(line, id, "s");
        return;
    }
    checkValues(line, id, "sdddd");
    if (f.size() < 6 || cLocale == static_cast<locale_t>(0))
        return;
    // x is time, kept within the span; y is how far the eased value has
    // gone, which a little past 0 or 1 overshoots and much further flings
    // the part away.
    for (size_t i = 2; i <= 5; i++) {
        float v = 0.0f;
        if (quibfields::readDecimal(f[i], cLocale, v) != quibfields::NumberRead::Ok)
            continue;
        const bool x = i % 2 == 0;
        const std::string point =
            std::string(x ? "x" : "y") + (i < 4 ? "1 " : "2 ") + std::string(echo(written(f[i])));
        if (x && (v < 0.0f || v > 1.0f))
            warn(line.number, name(id),
                 "control point " + point + " is outside 0 to 1 in time: the loader moves it to " +
                     (v < 0.0f ? "0" : "1") + " so that the curve stays a function of time",
                 "curve point outside");
        if (!x && (v < -1.0f || v > 2.0f))
            warn(line.number, name(id),
                 "control point " + point +
                     " is outside -1 to 2: the eased value swings that far past the keys it "
                     "moves between",
                 "curve overshoot");
    }
}

// Rotations are radians; one of more than two turns is most likely degrees
// (a rig tool's -150), which turns the part round and round.
void Checker::checkRotation(const Line& line)
{
    const std::vector<std::string_view>& f = line.fields;
    float v = 0.0f;
    if (f.size() < 2 || cLocale == static_cast<locale_t>(0) ||
        quibfields::readDecimal(f[1], cLocale, v) != quibfields::NumberRead::Ok ||
        std::fabs(v) <= TWO_TURNS)
        return;
    char radians[32];
    snprintf(radians, sizeof radians, "%.4g", static_cast<double>(v) * 3.14159265358979 / 180.0);
    warn(line.number, f[0],
         "rotation " + std::string(echo(written(f[1]))) +
             " is more than two turns: rotations are in radians, so if it is meant in degrees "
             "write " +
             radians,
         "rotation in degrees");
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
    // What was read, as the file writes it where it can.
    const std::string what = TextCheck::Number_Text(value);
    if (hex)
        message = "value " + quoted(v) + " is hexadecimal and is read as " + what;
    else if (digits == 0)
        message = "value " + quoted(v) + " is read as " + what;
    else
        message = "value " + quoted(v) + " is read as " + echo(written(v.substr(0, used))) +
                  ": the number ends before " + quoted(v.substr(used));
    warn(line.number, line.fields[0], message, "number read in part");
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
    started = std::min(d.animations_started, static_cast<int>(animations.size()));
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
    // ... and the parts a skeletal figure's slots show at setup or swap in.
    TextCheck::Mark_Skeletal_Parts(set, shown);
    int undefined = 0, first = -1;
    for (size_t p = 0; p < parts.size(); p++) {
        const PartLines& P = parts[p];
        if (P.index() == 0) {
            if (undefined++ == 0)
                first = static_cast<int>(p);
            continue;
        }
        if (!shown[p])
            continue;
        for (int missing : {RECTANGLE, POINTS}) {
            if (P.lines[missing] != 0)
                continue;
            int place = 0;
            for (int k = missing + 1; k < QUIB_PART_LINES; k++)
                if (P.lines[k] != 0 && (place == 0 || P.lines[k] < place))
                    place = P.lines[k];
            if (place == 0)
                place = P.last;
            const QuibKeywordRow& row = quibPartLineRow(missing);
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
    if (declaredAnimations > started)
        warn(combined ? 1 : 4, combined ? name(Kw::ComboFilename) : countKeyword[1],
             std::to_string(declaredAnimations) + " animations are declared but " +
                 std::to_string(started) + " start (" + name(Kw::AnimationNumber) + " lines)",
             "animations never started");
}

void Checker::checkAnimations()
{
    bool emptyFigureWarned = false;
    for (size_t a = 0; a < static_cast<size_t>(started) && a < set.animations.size(); a++) {
        const AnimationLines& A = animations[a];
        const QuibAnimation& Q = set.animations[a];
        const std::string label = "\"" + echo(Q.name) + "\"";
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
        for (size_t k = 0; k < A.key.size(); k++) {
            if (A.written(k))
                written++;
            else if (firstMissing < 0)
                firstMissing = static_cast<int>(k);
        }
        if (A.count != 0 && firstMissing >= 0)
            warn(A.count, name(Kw::AnimationKeyCount),
                 "animation " + label + " has " + std::to_string(A.key.size()) + " keys but " +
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
        checkOrders(A, Q, slotCount);
        // Keys that list each slot, and of them those that set each channel.
        std::vector<int> listing(slotCount, 0);
        std::vector<std::array<int, CHANNEL_COUNT>> setting(slotCount);
        for (size_t k = 0; k < A.key.size(); k++)
            for (size_t s = 0; s < listed(A, k, slotCount); s++) {
                listing[s]++;
                for (int c = 0; c < CHANNEL_COUNT; c++)
                    setting[s][c] += A.slots[s][k].channel[c] != 0;
            }
        for (size_t k = 0; k < A.key.size(); k++) {
            for (size_t s = 0; s < listed(A, k, slotCount); s++) {
                const SlotLines& S = A.slots[s][k];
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

// Each slot's ORDER names the slot drawn at its place in the drawing order,
// so one named twice in a key is drawn twice and another is not drawn at
// all: an error, though the game starts, as the picture loses a part.
void Checker::checkOrders(const AnimationLines& A, const QuibAnimation& Q, size_t slotCount)
{
    std::vector<int> namedBy(slotCount);
    for (size_t k = 0; k < A.key.size() && k < static_cast<size_t>(Q.key_count); k++) {
        const size_t listed = ::listed(A, k, slotCount);
        std::fill(namedBy.begin(), namedBy.end(), -1);
        for (size_t s = 0; s < listed; s++) {
            const int order = Q.keys[s][k].order;
            if (order >= 0 && order < static_cast<int>(slotCount) && namedBy[order] < 0)
                namedBy[order] = static_cast<int>(s);
        }
        for (size_t s = 0; s < listed; s++) {
            const int line = A.slots[s][k].channel[ORDER];
            const int order = Q.keys[s][k].order;
            if (line == 0 || order < 0 || order >= static_cast<int>(slotCount))
                continue;
            const int first = namedBy[order];
            if (first == static_cast<int>(s) || A.slots[first][k].channel[ORDER] == 0)
                continue;
            std::string lost;
            for (size_t r = 0; r < listed && lost.empty(); r++)
                if (namedBy[r] < 0)
                    lost = " and slot " + std::to_string(r) + " never";
            d.Add_Error(line, name(Kw::Order),
                        name(Kw::Order) + " " + std::to_string(order) + " of slot " +
                            std::to_string(s) + " of key " + std::to_string(k) + " of \"" +
                            echo(Q.name) + "\" is slot " + std::to_string(first) + "'s too (line " +
                            std::to_string(A.slots[first][k].channel[ORDER]) + "): slot " +
                            std::to_string(order) + " is drawn twice" + lost,
                        std::string());
        }
    }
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
    for (size_t a = 0; a < static_cast<size_t>(started) && a < set.animations.size(); a++) {
        const QuibAnimation& Q = set.animations[a];
        if (Q.first_part != set.animations[0].first_part)
            return; // one figure files only; enough for the game's own
    }
    const int parts = set.part_count;
    long long keys = 0;
    for (size_t a = 0; a < static_cast<size_t>(started) && a < set.animations.size(); a++)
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
    for (size_t a = 0; a < static_cast<size_t>(started) && a < set.animations.size(); a++) {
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
                if (where->key >= static_cast<int>(A.key.size()) ||
                    slot >= A.slots_listed[where->key])
                    return;
                const SlotLines& lines = A.slots[slot][where->key];
                warn(slotPlace(lines, NOT_ACTIVE), name(Kw::NotActive),
                     "key " + std::to_string(where->key) + " of \"" + echo(Q.name) +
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
    if (started > 0) {
        const AnimationLines& A = animations[started - 1];
        const std::string label = "\"" + echo(set.animations[started - 1].name) + "\"";
        const int keys = static_cast<int>(A.key.size());
        int lastWritten = -1;
        for (int k = 0; k < keys; k++)
            if (A.written(k))
                lastWritten = k;
        int slots = 0;
        for (int k = 0; k < keys; k++)
            slots = std::max(slots, A.slots_listed[k]);
        // A skeletal figure's animation holds timelines, not keys: it needs
        // no key count.
        if (A.count == 0 && set.animations[started - 1].skeletal < 0) {
            where = "animation " + label + " before its " + name(Kw::AnimationKeyCount);
        } else if (lastWritten >= 0 && lastWritten + 1 < keys) {
            where = "animation " + label + " after key " + std::to_string(lastWritten) +
                    " of its " + std::to_string(keys) + " keys";
        } else if (lastWritten >= 0) {
            const int listed = A.slots_listed[lastWritten];
            bool shortSlot = listed < slots;
            if (!shortSlot && listed > 0 && keys > 1) {
                // The last slot lacks a line the slot before it has.
                const SlotLines& last = A.slots[listed - 1][lastWritten];
                const int other = lastWritten == 0 ? 1 : 0;
                if (A.slots_listed[other] >= listed) {
                    const SlotLines& model = A.slots[listed - 1][other];
                    for (int c = 0; c < CHANNEL_COUNT; c++)
                        shortSlot |= model.channel[c] != 0 && last.channel[c] == 0;
                }
            }
            if (shortSlot)
                where = "key " + std::to_string(lastWritten) + " of " + label;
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

std::string TextCheck::Number_Text(float v)
{
    char text[32];
    if (v == std::floor(v) && std::fabs(v) < 1e9f) {
        snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
        return text;
    }
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (strtof(text, nullptr) == v)
            break;
    }
    return text;
}

std::string TextCheck::Binary_Kind(std::string_view text)
{
    struct Magic {
        std::string_view start;
        const char* kind;
    };
    static const Magic MAGICS[] = {
        {"\x89PNG\r\n\x1a\n", "a PNG picture"},
        {"\xff\xd8\xff", "a JPEG picture"},
        {"GIF8", "a GIF picture"},
        {"qoif", "a QOI picture"},
        {"PK\x03\x04", "a zip archive"},
        {"\x1f\x8b", "a gzip archive"},
        {"\177ELF", "a program"},
        {"\xff\xfe", "UTF-16 text, which the game does not read: save it as UTF-8"},
        {"\xfe\xff", "UTF-16 text, which the game does not read: save it as UTF-8"},
    };
    // Bytes that no text line holds: control bytes other than the spaces,
    // and bytes that are not part of a UTF-8 character, in the first 4 KB.
    const size_t sampled = std::min<size_t>(text.size(), 4096);
    size_t odd = 0;
    for (size_t i = 0; i < sampled; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            odd += (c < 0x20 && !isSpace(static_cast<char>(c))) || c == 0x7F;
            continue;
        }
        size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        for (size_t k = 1; k < length; k++)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        if (length == 0)
            odd++;
        else
            i += length - 1;
    }
    for (const Magic& m : MAGICS)
        if (text.substr(0, m.start.size()) == m.start && odd > 0)
            return std::string("it starts like ") + m.kind;
    if (odd * 32 > sampled)
        return "it holds binary data";
    return std::string();
}

std::string TextCheck::Nearest_Keyword(std::string_view word)
{
    if (word.size() > WORD)
        return std::string();
    char upper[WORD];
    for (size_t i = 0; i < word.size(); i++)
        upper[i] =
            word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    const std::string_view upperWord(upper, word.size());
    if (word.size() < 3) {
        // Two edits make any short word a keyword: only the case may differ
        // ("ik" for IK).
        for (const QuibKeywordRow& row : QUIB_KEYWORDS)
            if (upperWord == row.name && word != row.name)
                return std::string(row.name);
        return std::string();
    }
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

void TextCheck::Mark_Skeletal_Parts(const QuibMotion& set, std::vector<bool>& shown)
{
    auto show = [&shown](int part) {
        if (part >= 0 && part < static_cast<int>(shown.size()))
            shown[part] = true;
    };
    for (const QuibSkeleton& K : set.skeletons)
        for (const QuibSlot& S : K.slots)
            show(S.part);
    for (const QuibSkeletalAnimation& S : set.skeletal_animations)
        for (const QuibTimeline& T : S.timelines)
            if (T.kind == QuibTimeline::PART)
                for (const int part : T.steps)
                    show(part);
}
