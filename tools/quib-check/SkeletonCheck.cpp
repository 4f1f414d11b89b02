#include "SkeletonCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/LineReader.h"
#include "anim/QuibKeywords.h"
#include "anim/QuibSkeleton.h"
#include "anim/QuibTimeline.h"
#include "anim/SpritePart.h"

namespace {

using Kw = QuibKeyword;

std::string quoted(const std::string& text)
{
    return "\"" + QuibDiagnostics::Shown(text) + "\"";
}

std::string msText(float ms)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%g", static_cast<double>(ms));
    return buffer;
}

// Where the lines of one timeline stand: each key's line and the line of
// the T_CURVE that eases its span (0: none).
struct TimelineLines {
    std::string_view keyword;
    std::string name;
    std::vector<int> keys;
    std::vector<int> curves;
};

struct AnimationText {
    int last_line = 0; // its last line
    std::map<std::pair<std::string_view, std::string>, TimelineLines> timelines;
    bool has_events = false;
};

// A figure's bones as its text gives them, so that they are checked even
// when the file does not load.
struct BoneText {
    std::string name;
    std::string parent; // "-" for a root
    int line = 0;
    int inherit_line = 0; // its BONE_INHERIT, 0 for none
    bool rotation = true, scale = true;
};

struct FigureText {
    std::vector<BoneText> bones;
    std::vector<std::string> events; // declared
    int last_event_line = 0;
    std::vector<std::pair<std::string, int>> fired; // T_EVENT names and lines
};

bool timelineKind(std::string_view keyword, QuibTimeline::Kind& kind)
{
    static const std::pair<Kw, QuibTimeline::Kind> kinds[] = {
        {Kw::TRotate, QuibTimeline::ROTATE},   {Kw::TTranslate, QuibTimeline::TRANSLATE},
        {Kw::TScale, QuibTimeline::SCALE},     {Kw::TAlpha, QuibTimeline::ALPHA},
        {Kw::TCorners, QuibTimeline::CORNERS}, {Kw::TIk, QuibTimeline::IK},
        {Kw::TPart, QuibTimeline::PART},       {Kw::TOrder, QuibTimeline::ORDER},
    };
    for (const auto& k : kinds)
        if (quibKeywordName(k.first) == keyword) {
            kind = k.second;
            return true;
        }
    return false;
}

template <typename T> int indexByName(const std::vector<T>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool sameCurve(const KeyCurve& a, const KeyCurve& b)
{
    return a.kind == b.kind && (a.kind != KeyCurve::BEZIER ||
                                (a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2));
}

const char* curveName(const KeyCurve& c)
{
    return c.kind == KeyCurve::BEZIER    ? "BEZIER"
           : c.kind == KeyCurve::STEPPED ? "STEPPED"
                                         : "LINEAR";
}

// Timelines are compared with those of their own family: a bone's, a
// slot's part, a slot's alpha and corners, a constraint's, the order.
int family(QuibTimeline::Kind kind)
{
    switch (kind) {
    case QuibTimeline::ROTATE:
    case QuibTimeline::TRANSLATE:
    case QuibTimeline::SCALE:
        return 0;
    case QuibTimeline::PART:
        return 1;
    case QuibTimeline::ALPHA:
    case QuibTimeline::CORNERS:
        return 2;
    case QuibTimeline::IK:
        return 3;
    default:
        return 4;
    }
}

// Whether keys a and b of a blended timeline hold different values.
bool differs(const QuibTimeline& T, int a, int b)
{
    for (int i = 0; i < T.width; i++)
        if (std::fabs(T.values[static_cast<size_t>(a) * T.width + i] -
                      T.values[static_cast<size_t>(b) * T.width + i]) > 1e-6f)
            return true;
    return false;
}

// A 60 Hz frame: a timeline that ends within one of its animation's end
// shows no hold.
constexpr float FRAME_MS = 1000.0f / 60.0f;

// Fellow timelines: at least this many others keyed at the same times.
constexpr size_t FELLOWS = 3;

struct Timeline {
    const QuibTimeline* T = nullptr;
    const TimelineLines* lines = nullptr;
};

class Checker {
public:
    Checker(std::string_view text, const QuibMotion& set, bool loaded, QuibDiagnostics& d)
        : text(text), set(set), loaded(loaded), d(d)
    {
    }
    void run();

private:
    void read();
    void decimalCommaTime(int line, const std::vector<std::string_view>& fields);
    void checkFigure(const FigureText& F);
    void checkAnimation(int a, const AnimationText& A);
    void checkPlaces();
    void checkConstraints(const QuibSkeleton& K);
    void checkGrid(const QuibAnimation& Q, const std::vector<Timeline>& all);
    std::string about(const Timeline& t, const QuibAnimation& Q) const
    {
        return std::string(t.lines->keyword) + " timeline of " + quoted(t.lines->name) + " in " +
               quoted(Q.name);
    }

    std::string_view text;
    const QuibMotion& set;
    bool loaded;
    QuibDiagnostics& d;
    std::vector<AnimationText> animations;
    int lastLine = 0; // the file's last line that is not blank
};

void Checker::read()
{
    LineReader reader{text};
    std::string_view line;
    FigureText figure;
    TimelineLines* lastKey = nullptr;
    int animation = -1;
    std::vector<std::string_view> fields;
    while (reader.next(line)) {
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        lastLine = reader.number;
        fields.clear();
        size_t start = 0;
        while (true) {
            const size_t comma = line.find(',', start);
            fields.push_back(
                line.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        const std::string_view keyword = fields[0];
        const QuibKeywordRow* row = findQuibKeyword(keyword);
        if (row == nullptr)
            continue;
        switch (row->id) {
        case Kw::SpritesheetFilename:
            if (reader.number > 1) {
                checkFigure(figure);
                figure = FigureText();
            }
            break;
        case Kw::Bone:
            if (fields.size() >= 3) {
                BoneText B;
                B.name = std::string(fields[1]);
                B.parent = std::string(fields[2]);
                B.line = reader.number;
                figure.bones.push_back(B);
            }
            break;
        case Kw::Event:
            if (fields.size() >= 2) {
                figure.events.emplace_back(fields[1]);
                figure.last_event_line = reader.number;
            }
            break;
        case Kw::TEvent:
            if (fields.size() >= 3)
                figure.fired.emplace_back(std::string(fields[2]), reader.number);
            break;
        case Kw::BoneInherit:
            if (!figure.bones.empty() && fields.size() >= 3) {
                figure.bones.back().inherit_line = reader.number;
                figure.bones.back().rotation = fields[1] != "0";
                figure.bones.back().scale = fields[2] != "0";
            }
            break;
        case Kw::AnimationNumber: {
            animation = static_cast<int>(animations.size());
            animations.emplace_back();
            lastKey = nullptr;
            break;
        }
        default:
            break;
        }
        if (animation < 0 ||
            (row->within != QuibPlace::Animation && row->id != Kw::AnimationNumber))
            continue;
        AnimationText& A = animations[animation];
        A.last_line = reader.number;
        QuibTimeline::Kind kind;
        if (row->id == Kw::TEvent) {
            A.has_events = true;
            lastKey = nullptr;
        } else if (row->id == Kw::TCurve) {
            if (lastKey != nullptr && !lastKey->curves.empty()) {
                if (lastKey->curves.back() != 0)
                    d.Add_Warning(reader.number, keyword,
                                  std::string("a second ") + quibKeywordText(Kw::TCurve) +
                                      " for the same key of the " + std::string(lastKey->keyword) +
                                      " timeline of " + quoted(lastKey->name) +
                                      " (the first is on line " +
                                      std::to_string(lastKey->curves.back()) +
                                      "): the later one counts; is the key line between them "
                                      "missing?",
                                  "second curve for a key");
                lastKey->curves.back() = reader.number;
            }
        } else if (timelineKind(keyword, kind)) {
            const std::string name =
                row->id == Kw::TOrder || fields.size() < 2 ? std::string() : std::string(fields[1]);
            if (row->id == Kw::TRotate && fields.size() == 5)
                decimalCommaTime(reader.number, fields);
            TimelineLines& T = A.timelines[{quibKeywordName(row->id), name}];
            T.keyword = quibKeywordName(row->id);
            T.name = name;
            T.keys.push_back(reader.number);
            T.curves.push_back(0);
            lastKey = &T;
        }
    }
    checkFigure(figure);
}

// "T_ROTATE,arm,540,5,0.1553" reads as rotation 5 with shear 0.1553 at
// 540 ms, a whole number of radians with a shear: most likely the time
// 540.5 with a decimal comma.
void Checker::decimalCommaTime(int line, const std::vector<std::string_view>& fields)
{
    auto digits = [](std::string_view f) {
        return !f.empty() && f.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(fields[2]) || !digits(fields[3]) ||
        fields[3].find_first_not_of('0') == std::string_view::npos)
        return;
    const std::string time(fields[2]), fraction(fields[3]), shear(fields[4]);
    d.Add_Warning(line, fields[0],
                  "reads rotation " + fraction + " with shear " + QuibDiagnostics::Shown(shear) +
                      " at " + time + " ms: if the time is " + time + "." + fraction +
                      ", write it with a point (a comma starts the next value)",
                  "decimal comma in a time");
}

void Checker::run()
{
    read();
    if (!loaded)
        return;
    for (size_t a = 0; a < animations.size() && a < set.animations.size(); a++)
        if (set.animations[a].skeletal >= 0)
            checkAnimation(static_cast<int>(a), animations[a]);
    checkPlaces();
    for (const QuibSkeleton& K : set.skeletons)
        checkConstraints(K);
}

// Two chains of the same shape (the left and the right leg: bones of one
// parent, of the same lengths) are bent alike: one that an IK line bends
// and its twin that none does most likely lost a line.
void Checker::checkConstraints(const QuibSkeleton& K)
{
    auto bent = [&K](int bone) {
        for (const QuibIkConstraint& C : K.constraints)
            if (C.bone == bone || C.child == bone)
                return true;
        return false;
    };
    auto onlyChild = [&K](int bone) {
        int child = -1;
        for (size_t b = 0; b < K.bones.size(); b++)
            if (K.bones[b].parent == bone) {
                if (child >= 0)
                    return -1;
                child = static_cast<int>(b);
            }
        return child;
    };
    for (const QuibIkConstraint& C : K.constraints) {
        if (C.child < 0)
            continue;
        const QuibBone& P = K.bones[C.bone];
        const QuibBone& Q = K.bones[C.child];
        for (size_t b = 0; b < K.bones.size(); b++) {
            const QuibBone& P2 = K.bones[b];
            const int c2 = onlyChild(static_cast<int>(b));
            if (static_cast<int>(b) == C.bone || c2 < 0 || P2.parent != P.parent ||
                P2.length != P.length || K.bones[c2].length != Q.length || P.length == 0.0f ||
                bent(static_cast<int>(b)) || bent(c2))
                continue;
            d.Add_Warning(C.line, quibKeywordName(Kw::Ik),
                          std::string(quibKeywordText(Kw::Ik)) + " " + quoted(C.name) + " bends " +
                              quoted(P.name) + " and " + quoted(Q.name) +
                              ", but no constraint bends their twins " + quoted(P2.name) + " and " +
                              quoted(K.bones[c2].name) +
                              " (of the same parent and lengths): is an IK line missing?",
                          "chain unlike its twin");
            break;
        }
    }
}

// Two parts of the same shape (the left and the right leg) sit alike on
// their bones: one with a PART_PLACE line and its twin without most likely
// lost it.
void Checker::checkPlaces()
{
    if (set.part_places.empty() || d.parts.size() != set.parts.size())
        return;
    const int place = quibPartLineOf(Kw::PartPlace);
    auto twins = [this](size_t a, size_t b) {
        const SpritePart& A = set.parts[a];
        const SpritePart& B = set.parts[b];
        if (A.rectangle.z != B.rectangle.z || A.rectangle.w != B.rectangle.w)
            return false;
        for (int k = 0; k < 4; k++)
            if (A.local_points[k] != B.local_points[k])
                return false;
        return true;
    };
    for (size_t p = 0; p < set.parts.size(); p++) {
        const QuibDiagnostics::PartLines& P = d.parts[p];
        if (P.index() == 0 || P.lines[place] != 0)
            continue;
        for (size_t q = 0; q < set.parts.size(); q++) {
            if (q == p || d.parts[q].lines[place] == 0 || !twins(p, q))
                continue;
            d.Add_Warning(P.last, quibKeywordName(Kw::PartPlace),
                          "part " + std::to_string(p) + " " + quoted(set.parts[p].name) +
                              " has no " + std::string(quibKeywordText(Kw::PartPlace)) +
                              " line, while part " + std::to_string(q) + " " +
                              quoted(set.parts[q].name) + " of the same shape has one (line " +
                              std::to_string(d.parts[q].lines[place]) +
                              "): it sits at its bone's origin, unturned",
                          "placement unlike a twin part's");
            break;
        }
    }
}

// A bone that inherits otherwise than all its siblings (three or more, the
// roots among themselves) most likely lost its BONE_INHERIT line, or took
// another bone's. An event no line declares (the loader fails its T_EVENT)
// most likely lost its EVENT line, which stood with the others.
void Checker::checkFigure(const FigureText& F)
{
    std::vector<std::string> told;
    for (const auto& fired : F.fired) {
        if (F.last_event_line == 0 ||
            std::find(F.events.begin(), F.events.end(), fired.first) != F.events.end() ||
            std::find(told.begin(), told.end(), fired.first) != told.end())
            continue;
        told.push_back(fired.first);
        d.Add_Warning(F.last_event_line, quibKeywordName(Kw::Event),
                      std::string("no ") + quibKeywordText(Kw::Event) + " line declares " +
                          quoted(fired.first) + ", which the " + quibKeywordText(Kw::TEvent) +
                          " on line " + std::to_string(fired.second) +
                          " fires: is its line missing here, with the others?",
                      "event never declared");
    }
    const std::string inherit(quibKeywordName(Kw::BoneInherit));
    std::map<std::string, std::vector<size_t>> children;
    for (size_t b = 0; b < F.bones.size(); b++)
        children[F.bones[b].parent].push_back(b);
    auto flags = [&F](size_t b) { return F.bones[b].rotation * 2 + F.bones[b].scale; };
    for (const auto& c : children) {
        const std::vector<size_t>& kids = c.second;
        if (kids.size() < 3)
            continue;
        for (size_t odd : kids) {
            int others = -1;
            bool agree = true;
            for (size_t b : kids)
                if (b != odd) {
                    if (others < 0)
                        others = flags(b);
                    agree &= flags(b) == others;
                }
            if (!agree || others == flags(odd))
                continue;
            const BoneText& B = F.bones[odd];
            std::string what;
            if (c.first == "-")
                what = std::string("inherits ") + (B.rotation ? "rotation" : "no rotation") +
                       " and " + (B.scale ? "scale" : "no scale");
            else if (B.rotation != ((others & 2) != 0))
                what = B.rotation ? "takes its parent's rotation"
                                  : "does not take its parent's rotation";
            else
                what = B.scale ? "takes its parent's scale" : "does not take its parent's scale";
            const int line = B.inherit_line != 0 ? B.inherit_line : B.line;
            d.Add_Warning(line,
                          B.inherit_line != 0 ? inherit : std::string(quibKeywordName(Kw::Bone)),
                          "bone " + quoted(B.name) + " " + what + ", unlike the " +
                              std::to_string(kids.size() - 1) +
                              (c.first == "-" ? std::string(" other root bones")
                                              : " other children of " + quoted(c.first)) +
                              ": is a " + inherit + " line missing, or one of another bone's?",
                          "inheritance unlike the siblings'");
            break;
        }
    }
}

void Checker::checkAnimation(int a, const AnimationText& A)
{
    const QuibAnimation& Q = set.animations[a];
    const QuibSkeletalAnimation& S = set.skeletal_animations[Q.skeletal];
    const QuibSkeleton& K = set.skeletons[S.skeleton];
    // The file ending in an animation with no timelines, or in one whose
    // keys stop well before its length, was most likely cut short (an
    // animation of the setup pose elsewhere in a file is fine).
    const bool last = A.last_line > 0 && A.last_line == lastLine;
    if (A.timelines.empty() && !A.has_events) {
        if (last)
            d.Add_Warning(lastLine, "END",
                          "the file ends in animation " + quoted(Q.name) +
                              " of a figure with bones, before any timeline line of it: it holds "
                              "the setup pose; is the file cut short?",
                          "file ends before the timelines");
        return;
    }
    std::vector<Timeline> all;
    for (const auto& entry : A.timelines) {
        const TimelineLines& L = entry.second;
        QuibTimeline::Kind kind;
        if (!timelineKind(L.keyword, kind))
            continue;
        int target = 0;
        if (kind == QuibTimeline::ROTATE || kind == QuibTimeline::TRANSLATE ||
            kind == QuibTimeline::SCALE)
            target = indexByName(K.bones, L.name);
        else if (kind == QuibTimeline::IK)
            target = indexByName(K.constraints, L.name);
        else if (kind != QuibTimeline::ORDER)
            target = indexByName(K.slots, L.name);
        for (const QuibTimeline& T : S.timelines)
            if (T.kind == kind && T.target == target &&
                T.Key_Count() == static_cast<int>(L.keys.size()))
                all.push_back(Timeline{&T, &L});
    }
    std::sort(all.begin(), all.end(), [](const Timeline& x, const Timeline& y) {
        return x.lines->keys[0] < y.lines->keys[0];
    });
    // A curve after a timeline's last key has no span to ease.
    for (const Timeline& t : all) {
        const int last = t.T->Key_Count() - 1;
        if (t.lines->curves[last] != 0)
            d.Add_Warning(t.lines->curves[last], quibKeywordName(Kw::TCurve),
                          std::string(quibKeywordText(Kw::TCurve)) +
                              " follows the last key of the " + about(t, Q) + " (at " +
                              msText(t.T->times[last]) + " ms), so it eases nothing",
                          "curve after a timeline's last key");
    }
    // A looping animation whose timeline stops before the end holds its last
    // key there, then jumps back to its first.
    if (Q.looping)
        for (const Timeline& t : all) {
            const QuibTimeline& T = *t.T;
            const int last = T.Key_Count() - 1;
            if (last < 1 || !(S.duration - T.times[last] > FRAME_MS) || T.values.empty() ||
                !differs(T, 0, last))
                continue;
            d.Add_Warning(t.lines->keys[last], t.lines->keyword,
                          "the " + about(t, Q) + " ends at " + msText(T.times[last]) +
                              " ms, before the loop's end at " + msText(S.duration) +
                              " ms: it holds its last key until then and jumps back to its first, "
                              "which differs",
                          "timeline ends before the loop");
        }
    if (last && S.has_duration) {
        float end = 0.0f;
        for (const QuibTimeline& T : S.timelines)
            if (T.Key_Count() > 0)
                end = std::max(end, T.times.back());
        for (const QuibEventKey& E : S.events)
            end = std::max(end, E.time);
        if (S.duration - end > FRAME_MS)
            d.Add_Warning(lastLine, "END",
                          "the file ends in animation " + quoted(Q.name) + ", whose keys stop at " +
                              msText(end) + " ms of its " + msText(S.duration) +
                              " ms: is the file cut short?",
                          "file ends before the keys do");
    }
    checkGrid(Q, all);
}

// Timelines an animator keys together share their key times: one that has
// all of them but one, or eases one of their spans otherwise than all the
// others, most likely lost a line or had one moved.
void Checker::checkGrid(const QuibAnimation& Q, const std::vector<Timeline>& all)
{
    std::map<std::pair<int, std::vector<float>>, std::vector<size_t>> groups;
    for (size_t i = 0; i < all.size(); i++)
        groups[{family(all[i].T->kind), all[i].T->times}].push_back(i);
    for (size_t i = 0; i < all.size(); i++) {
        const Timeline& t = all[i];
        const int kin = family(t.T->kind);
        const std::vector<float>& mine = t.T->times;
        const bool alone = groups[{kin, mine}].size() == 1; // no other timeline has its times
        // The times keyed by at least two other timelines that hold all of
        // this one's and one more.
        for (const auto& group : groups) {
            if (group.first.first != kin)
                continue;
            const std::vector<float>& times = group.first.second;
            const size_t others = group.second.size() - (times == mine ? 1 : 0);
            if (others < FELLOWS)
                continue;
            if (times == mine) {
                // The same times: the spans eased as all the others ease them.
                for (int k = 0; k + 1 < t.T->Key_Count(); k++) {
                    const KeyCurve* common = nullptr;
                    bool agree = true;
                    for (size_t j : group.second)
                        if (j != i) {
                            const KeyCurve& c = all[j].T->curves[k];
                            agree &= common == nullptr || sameCurve(*common, c);
                            common = &c;
                        }
                    if (!agree || sameCurve(*common, t.T->curves[k]))
                        continue;
                    const int line =
                        t.lines->curves[k] != 0 ? t.lines->curves[k] : t.lines->keys[k];
                    d.Add_Warning(
                        line,
                        t.lines->curves[k] != 0 ? quibKeywordName(Kw::TCurve) : t.lines->keyword,
                        "the " + about(t, Q) + " eases its key at " + msText(mine[k]) + " ms " +
                            curveName(t.T->curves[k]) + ", where the " + std::to_string(others) +
                            " other timelines keyed at the same times ease it " +
                            curveName(*common) + ": is a " + quibKeywordText(Kw::TCurve) +
                            " line missing or moved?",
                        "curve unlike the fellow timelines'");
                }
                continue;
            }
            // A timeline that stops short of its fellows' times where the file
            // ends was cut.
            if (times.size() > mine.size() && std::equal(mine.begin(), mine.end(), times.begin()) &&
                t.lines->keys.back() == lastLine) {
                d.Add_Warning(lastLine, t.lines->keyword,
                              "the file ends inside the " + about(t, Q) + " at " +
                                  msText(mine.back()) + " ms, where the " + std::to_string(others) +
                                  " other timelines keyed at its times go on to " +
                                  msText(times.back()) + " ms: is it cut short?",
                              "file ends inside a timeline");
                break;
            }
            if (!alone || times.size() <= mine.size() ||
                !std::includes(times.begin(), times.end(), mine.begin(), mine.end()))
                continue;
            // A blended timeline of three keys or more that moves across the
            // missing time; a stepped one wherever it misses a key.
            const bool stepped =
                t.T->kind == QuibTimeline::PART || t.T->kind == QuibTimeline::ORDER;
            if (times.size() == mine.size() + 1 && (stepped || mine.size() >= 3)) {
                size_t m = 0;
                while (m < mine.size() && mine[m] == times[m])
                    m++;
                // At either end only in a loop, whose keys meet there.
                const bool end = m == 0 || m == mine.size();
                if (end && !Q.looping)
                    continue;
                if (!stepped && !end &&
                    !differs(*t.T, static_cast<int>(m) - 1, static_cast<int>(m)))
                    continue;
                // m: the missing time's place, the key after it.
                // Where the key would stand: after the lines of the key
                // before it, or at the first when it is the first.
                const size_t before = m == 0 ? 0 : m - 1;
                const int line = m == 0 ? t.lines->keys[0]
                                        : std::max(t.lines->keys[before], t.lines->curves[before]);
                d.Add_Warning(line, t.lines->keyword,
                              "the " + about(t, Q) + " has no key at " + msText(times[m]) +
                                  " ms, where the " + std::to_string(others) +
                                  " other timelines keyed at all its other times have one: is a "
                                  "key line missing?",
                              "timeline key missing");
                break;
            }
            // Keyed at some of its fellows' times only, as a part that holds
            // still between them is, yet moving across exactly one of them:
            // most likely it lost the key there.
            if (stepped || mine.size() < 3)
                continue;
            int across = 0;
            size_t at = 0;
            for (size_t k = 0; k + 1 < mine.size(); k++) {
                const auto inside = std::upper_bound(times.begin(), times.end(), mine[k]);
                if (inside == times.end() || !(*inside < mine[k + 1]) ||
                    !differs(*t.T, static_cast<int>(k), static_cast<int>(k) + 1))
                    continue;
                across += static_cast<int>(
                    std::lower_bound(times.begin(), times.end(), mine[k + 1]) - inside);
                at = k;
            }
            if (across != 1)
                continue;
            const float gap = *std::upper_bound(times.begin(), times.end(), mine[at]);
            // The bone's other channels without a key there too: the
            // animator keyed none of it at that time.
            bool together = false;
            for (const Timeline& o : all)
                together |= &o != &t && o.lines->name == t.lines->name &&
                            family(o.T->kind) == kin &&
                            !std::binary_search(o.T->times.begin(), o.T->times.end(), gap);
            if (together)
                continue;
            d.Add_Warning(std::max(t.lines->keys[at], t.lines->curves[at]), t.lines->keyword,
                          "the " + about(t, Q) + " moves from its key at " + msText(mine[at]) +
                              " ms to the next at " + msText(mine[at + 1]) + " ms across " +
                              msText(gap) + " ms, where the " + std::to_string(others) +
                              " other timelines keyed at all its times have a key, and it holds "
                              "still across every other time of theirs it lacks: is a key line "
                              "missing?",
                          "timeline key missing");
            break;
        }
    }
}

} // namespace

void SkeletonCheck::Run(std::string_view text, const QuibMotion& set, bool loaded,
                        QuibDiagnostics& diagnostics)
{
    Checker(text, set, loaded, diagnostics).run();
}
