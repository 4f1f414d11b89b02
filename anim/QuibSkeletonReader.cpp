// The skeletal lines: each is read and checked where it stands, so a
// mistake is named at its own line; what can only be judged once the
// figure's bones are all known (an IK target inside the chain it bends) is
// checked when the figure ends, against the line of the constraint.
#include "anim/QuibSkeletonReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "anim/QuibFields.h"
#include "anim/QuibKeywords.h"
#include "anim/QuibMotion.h"

namespace {

std::string nameOf(QuibKeyword id)
{
    return std::string(quibKeywordName(id));
}

// What the skeletal lines make the loader hold, costed as for the other
// lines (see QuibReader.cpp): fixed amounts, each covering the record, its
// share of the list holding it (lists double as they grow) and the loader's
// name lookup; names and texts are counted twice (the record, the lookup).
constexpr long long SKELETON_BYTES = 512;
constexpr long long BONE_BYTES = 320;
constexpr long long SLOT_BYTES = 192;
constexpr long long CONSTRAINT_BYTES = 224;
constexpr long long EVENT_TYPE_BYTES = 224;
constexpr long long PART_PLACE_BYTES = 32; // per part of the file, at the first PART_PLACE
constexpr long long SKELETAL_ANIMATION_BYTES = 256;
constexpr long long TIMELINE_BYTES = 320;
// A key: its time and curve, plus 4 bytes per value, twice over.
constexpr long long TIMELINE_KEY_BYTES = 64;
constexpr long long EVENT_KEY_BYTES = 128;
static_assert(2 * sizeof(QuibBone) + 5 * sizeof(int) + sizeof(QuibTransform) + 64 <= BONE_BYTES,
              "");
static_assert(2 * sizeof(QuibSlot) + 64 <= SLOT_BYTES, "");
static_assert(2 * sizeof(QuibIkConstraint) + 64 <= CONSTRAINT_BYTES, "");
static_assert(2 * sizeof(QuibEventType) + 64 <= EVENT_TYPE_BYTES, "");
static_assert(sizeof(QuibTransform) <= PART_PLACE_BYTES, "");
static_assert(2 * sizeof(QuibSkeletalAnimation) <= SKELETAL_ANIMATION_BYTES, "");
static_assert(2 * sizeof(QuibTimeline) + 64 <= TIMELINE_BYTES, "");
static_assert(2 * (sizeof(float) + sizeof(KeyCurve)) <= TIMELINE_KEY_BYTES, "");
static_assert(2 * sizeof(QuibEventKey) <= EVENT_KEY_BYTES, "");

const char* const ROOT = "-";

// The bits of a float: keys match only when their times are the same
// number (0 and -0 differ).
uint32_t bitsOf(float v)
{
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// A hash of a timeline's key times and curves, which decide its spans.
uint64_t keysHash(const QuibTimeline& T)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(T.Stepped() ? 1u : 0u);
    for (size_t k = 0; k < T.times.size(); k++) {
        mix(bitsOf(T.times[k]));
        const KeyCurve& C = T.curves[k];
        mix(static_cast<uint32_t>(C.kind));
        if (C.kind == KeyCurve::BEZIER) {
            mix(bitsOf(C.x1));
            mix(bitsOf(C.y1));
            mix(bitsOf(C.x2));
            mix(bitsOf(C.y2));
        }
    }
    return h;
}

bool sameKeys(const QuibTimeline& A, const QuibTimeline& B)
{
    if (A.Stepped() != B.Stepped() || A.times.size() != B.times.size() ||
        A.curves.size() != B.curves.size())
        return false;
    for (size_t k = 0; k < A.times.size(); k++) {
        const KeyCurve& a = A.curves[k];
        const KeyCurve& b = B.curves[k];
        if (bitsOf(A.times[k]) != bitsOf(B.times[k]) || a.kind != b.kind)
            return false;
        if (a.kind == KeyCurve::BEZIER &&
            (bitsOf(a.x1) != bitsOf(b.x1) || bitsOf(a.y1) != bitsOf(b.y1) ||
             bitsOf(a.x2) != bitsOf(b.x2) || bitsOf(a.y2) != bitsOf(b.y2)))
            return false;
    }
    return true;
}

// Links each timeline to the first one before it with the same key times
// and curves (many timelines of a walk key every bone on the same beats),
// found through a sorted list of hashes in time linear in the keys.
void linkSameKeys(std::vector<QuibTimeline>& timelines)
{
    std::vector<std::pair<uint64_t, int>> byHash;
    byHash.reserve(timelines.size());
    for (size_t i = 0; i < timelines.size(); i++) {
        timelines[i].same_keys = -1;
        if (timelines[i].times.size() == timelines[i].curves.size())
            byHash.emplace_back(keysHash(timelines[i]), static_cast<int>(i));
    }
    std::sort(byHash.begin(), byHash.end());
    // Within a run of one hash, in timeline order: each joins the first
    // earlier one it matches.
    for (size_t r = 0; r < byHash.size();) {
        size_t end = r + 1;
        while (end < byHash.size() && byHash[end].first == byHash[r].first)
            end++;
        for (size_t i = r + 1; i < end; i++) {
            QuibTimeline& T = timelines[byHash[i].second];
            for (size_t j = r; j < i && T.same_keys < 0; j++) {
                const QuibTimeline& E = timelines[byHash[j].second];
                if (E.same_keys < 0 && sameKeys(E, T))
                    T.same_keys = byHash[j].second;
            }
        }
        r = end;
    }
}

} // namespace

bool QuibSkeletonReader::Begin_Figure(const std::string& figure)
{
    const bool ok = endFigure() || host.Checking();
    figureName = figure;
    skeleton = -1;
    animation = -1;
    lastBoneRead = false;
    lastTimeline = -1;
    bones.clear();
    slots.clear();
    constraints.clear();
    events.clear();
    timelines.clear();
    slotLines.clear();
    return ok;
}

bool QuibSkeletonReader::Begin_Animation(int index)
{
    animation = -1;
    lastTimeline = -1;
    timelines.clear();
    QuibAnimation& A = set.animations[index];
    A.skeletal = -1;
    A.duration = 0.0f;
    if (skeleton < 0)
        return true;
    // The figure's bones are all known now. What is wrong with them has been
    // reported at their lines: when checking, the animation is read on.
    if (!endFigure() && !host.Checking())
        return false;
    if (!host.Hold(SKELETAL_ANIMATION_BYTES))
        return false;
    animation = static_cast<int>(set.skeletal_animations.size());
    set.skeletal_animations.emplace_back();
    set.skeletal_animations.back().skeleton = skeleton;
    A.skeletal = animation;
    return true;
}

bool QuibSkeletonReader::Finish()
{
    const bool ok = endFigure();
    // Without "ANIMATION_DURATION" an animation lasts to its last key.
    for (QuibSkeletalAnimation& S : set.skeletal_animations) {
        if (S.has_duration)
            continue;
        float last = 0.0f;
        for (const QuibTimeline& T : S.timelines)
            if (!T.times.empty())
                last = std::max(last, T.times.back());
        if (!S.events.empty())
            last = std::max(last, S.events.back().time);
        S.duration = last;
    }
    for (QuibSkeletalAnimation& S : set.skeletal_animations)
        linkSameKeys(S.timelines);
    for (QuibAnimation& A : set.animations) {
        if (A.skeletal < 0 || A.skeletal >= static_cast<int>(set.skeletal_animations.size()))
            continue;
        const QuibSkeletalAnimation& S = set.skeletal_animations[A.skeletal];
        A.duration = S.duration;
        set.max_event_keys = std::max(set.max_event_keys, static_cast<int>(S.events.size()));
    }
    return ok;
}

// Orders the bones of the figure just read and checks its constraints'
// targets; once per figure.
bool QuibSkeletonReader::endFigure()
{
    if (skeleton < 0)
        return true;
    QuibSkeleton& K = set.skeletons[skeleton];
    if (K.update_order.size() == K.bones.size())
        return true;
    K.Order_Bones();
    set.max_bones = std::max(set.max_bones, static_cast<int>(K.bones.size()));
    set.max_slots = std::max(set.max_slots, static_cast<int>(K.slots.size()));
    set.max_constraints = std::max(set.max_constraints, static_cast<int>(K.constraints.size()));
    bool ok = true;
    for (size_t s = 0; s < K.slots.size(); s++) {
        QuibSlot& S = K.slots[s];
        if (S.part < 0)
            continue;
        const long long global = static_cast<long long>(S.part) + blockBase;
        if (global >= set.part_count) {
            ok = host.Fail_At(slotLines[s], nameOf(QuibKeyword::Slot),
                              std::to_string(S.part) + " names no part (part " +
                                  std::to_string(global) + " of " + std::to_string(set.part_count) +
                                  ")") &&
                 ok;
            S.part = -1;
        } else {
            S.part = static_cast<int>(global);
        }
    }
    for (size_t c = 0; c < K.constraints.size(); c++) {
        QuibIkConstraint& C = K.constraints[c];
        const int end = C.child >= 0 ? C.child : C.bone;
        // The chain's bones and their descendants move with the solution:
        // a target among them would chase itself.
        if (K.Contains(C.bone, C.target) || K.Contains(end, C.target)) {
            ok = host.Fail_At(C.line, nameOf(QuibKeyword::Ik),
                              "target \"" + K.bones[C.target].name +
                                  "\" moves with the bones it bends: it is \"" +
                                  K.bones[C.bone].name + "\" or one of its descendants") &&
                 ok;
            // A defined pose all the same: the constraint does nothing.
            C.mix = 0.0f;
        }
    }
    return ok;
}

bool QuibSkeletonReader::Read(SkeletonLine line)
{
    switch (line) {
    case SkeletonLine::Bone:
        return bone();
    case SkeletonLine::BoneInherit:
        return boneInherit();
    case SkeletonLine::Slot:
        return slot();
    case SkeletonLine::PartPlace:
        return partPlace();
    case SkeletonLine::Ik:
        return ik();
    case SkeletonLine::Event:
        return event();
    case SkeletonLine::AnimationDuration:
        return duration();
    case SkeletonLine::TOrder:
        return order();
    case SkeletonLine::TEvent:
        return eventKey();
    case SkeletonLine::TCurve:
        return curve();
    default:
        return timelineKey(line);
    }
}

bool QuibSkeletonReader::needSkeleton()
{
    if (skeleton < 0)
        return host.Fail("comes before the figure's first " + nameOf(QuibKeyword::Bone));
    if (animation >= 0 || !set.skeletons[skeleton].update_order.empty())
        return host.Fail("comes after the figure's first animation");
    return true;
}

bool QuibSkeletonReader::needAnimation()
{
    if (animation < 0)
        return host.Fail("comes outside an animation of a figure with bones");
    return true;
}

bool QuibSkeletonReader::readFinite(size_t i, float& value)
{
    if (!host.Read_Float(i, value))
        return false;
    if (!std::isfinite(value))
        return host.Fail("value '" + std::string(host.Fields()[i]) + "' is out of range");
    return true;
}

// A length in design pixels, scaled to the screen.
bool QuibSkeletonReader::readLength(size_t i, float scale, float& value)
{
    if (!readFinite(i, value))
        return false;
    value *= scale;
    if (!std::isfinite(value))
        return host.Fail("value '" + std::string(host.Fields()[i]) +
                         "' is out of range once scaled");
    return true;
}

// X, Y, ROT, SHEAR, SX, SY from field `at` on.
bool QuibSkeletonReader::readTransform(size_t at, float* v)
{
    return readLength(at, rescale.x, v[0]) && readLength(at + 1, rescale.y, v[1]) &&
           readFinite(at + 2, v[2]) && readFinite(at + 3, v[3]) && readFinite(at + 4, v[4]) &&
           readFinite(at + 5, v[5]);
}

bool QuibSkeletonReader::readTime(size_t i, float& time)
{
    if (!readFinite(i, time))
        return false;
    if (time < 0.0f)
        return host.Fail("time " + std::string(host.Fields()[i]) + " ms is before the start (0)");
    return true;
}

// A part counted from the block base, or -1 for none.
bool QuibSkeletonReader::readPart(size_t i, int& part)
{
    int value = 0;
    if (!host.Read_Int(i, value))
        return false;
    if (value == -1) {
        part = -1;
        return true;
    }
    const long long global = static_cast<long long>(value) + blockBase;
    if (value < 0 || global >= set.part_count)
        return host.Fail(std::to_string(value) + " names no part (part " + std::to_string(global) +
                         " of " + std::to_string(set.part_count) + ")");
    part = static_cast<int>(global);
    return true;
}

bool QuibSkeletonReader::name(size_t i, std::string& out)
{
    const std::string_view field = host.Fields()[i];
    if (field.empty() || field == ROOT)
        return host.Fail("needs a name ('-' stands for none)");
    out.assign(field.data(), field.size());
    return true;
}

// The index of field i's name among `names`, or -1 after failing.
int QuibSkeletonReader::find(const std::unordered_map<std::string, int>& names, size_t i,
                             const char* what)
{
    const std::string key(host.Fields()[i]);
    const auto found = names.find(key);
    if (found != names.end())
        return found->second;
    host.Fail("'" + key + "' is no " + what + " of figure \"" + figureName + "\"");
    return -1;
}

// "BONE,NAME,PARENT,LENGTH,X,Y,ROT,SHEAR,SX,SY"
bool QuibSkeletonReader::bone()
{
    lastBoneRead = false;
    const std::vector<std::string_view>& f = host.Fields();
    if (!host.Need_Values(9))
        return false;
    if (skeleton >= 0 && (animation >= 0 || !set.skeletons[skeleton].update_order.empty()))
        return host.Fail("comes after the figure's first animation");
    QuibBone B;
    if (!name(1, B.name))
        return false;
    if (bones.count(B.name) != 0)
        return host.Fail("bone \"" + B.name + "\" is declared twice");
    if (f[2] != ROOT) {
        const std::string parent(f[2]);
        const auto found = bones.find(parent);
        if (found == bones.end())
            return host.Fail("parent '" + parent + "' is no bone declared before this line" +
                             (parent == B.name ? " (a bone cannot be its own parent)" : ""));
        B.parent = found->second;
    }
    float v[6];
    // The length runs along the bone's x axis: it is scaled as x is.
    if (!readLength(3, rescale.x, B.length) || !readTransform(4, v))
        return false;
    B.setup = QuibTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (skeleton < 0) {
        if (!host.Hold(SKELETON_BYTES + 2 * static_cast<long long>(figureName.size())))
            return false;
        skeleton = static_cast<int>(set.skeletons.size());
        set.skeletons.emplace_back();
        set.skeletons.back().figure = figureName;
    }
    if (!host.Hold(BONE_BYTES + 2 * static_cast<long long>(B.name.size())))
        return false;
    QuibSkeleton& K = set.skeletons[skeleton];
    bones.emplace(B.name, static_cast<int>(K.bones.size()));
    K.bones.push_back(std::move(B));
    lastBoneRead = true;
    return true;
}

// "BONE_INHERIT,ROTATION,SCALE" for the last bone.
bool QuibSkeletonReader::boneInherit()
{
    int rotation = 0, scale = 0;
    if (!host.Need_Values(2))
        return false;
    if (skeleton < 0)
        return host.Fail("comes before the figure's first " + nameOf(QuibKeyword::Bone));
    if (!lastBoneRead)
        return true; // its BONE failed and has been reported
    if (!host.Read_Int(1, rotation) || !host.Read_Int(2, scale))
        return false;
    if ((rotation != 0 && rotation != 1) || (scale != 0 && scale != 1))
        return host.Fail("values must be 0 or 1");
    QuibBone& B = set.skeletons[skeleton].bones.back();
    B.inherit_rotation = rotation == 1;
    B.inherit_scale = scale == 1;
    return true;
}

// "SLOT,NAME,BONE,PART,ALPHA"
bool QuibSkeletonReader::slot()
{
    if (!host.Need_Values(4) || !needSkeleton())
        return false;
    QuibSlot S;
    if (!name(1, S.name))
        return false;
    if (slots.count(S.name) != 0)
        return host.Fail("slot \"" + S.name + "\" is declared twice");
    S.bone = find(bones, 2, "bone");
    int part = 0;
    if (S.bone < 0 || !host.Read_Int(3, part) || !readFinite(4, S.alpha))
        return false;
    // The part counts from the block's first part, which the figure's
    // PART_INDEX lines may give only after this line: it is looked up when
    // the figure ends.
    if (part < -1)
        return host.Fail(std::to_string(part) + " names no part");
    S.part = part;
    slotLines.push_back(host.Line_Number());
    if (!host.Hold(SLOT_BYTES + 2 * static_cast<long long>(S.name.size())))
        return false;
    QuibSkeleton& K = set.skeletons[skeleton];
    slots.emplace(S.name, static_cast<int>(K.slots.size()));
    K.slots.push_back(std::move(S));
    return true;
}

// "PART_PLACE,X,Y,ROT,SHEAR,SX,SY" for the current part.
bool QuibSkeletonReader::partPlace()
{
    float v[6];
    if (!host.Need_Values(6))
        return false;
    if (set.part_count == 0)
        return host.Fail("comes before any part exists");
    if (!readTransform(1, v))
        return false;
    if (set.part_places.empty()) {
        if (!host.Hold(PART_PLACE_BYTES * set.part_count))
            return false;
        set.part_places.resize(set.part_count);
    }
    set.part_places[currentPart] = QuibTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// "IK,NAME,BONE,CHILD,TARGET,BEND,MIX"
bool QuibSkeletonReader::ik()
{
    if (!host.Need_Values(6) || !needSkeleton())
        return false;
    const std::vector<std::string_view>& f = host.Fields();
    QuibIkConstraint C;
    if (!name(1, C.name))
        return false;
    if (constraints.count(C.name) != 0)
        return host.Fail("constraint \"" + C.name + "\" is declared twice");
    C.bone = find(bones, 2, "bone");
    if (C.bone < 0)
        return false;
    const QuibSkeleton& K = set.skeletons[skeleton];
    if (f[3] != ROOT) {
        C.child = find(bones, 3, "bone");
        if (C.child < 0)
            return false;
        if (K.bones[C.child].parent != C.bone)
            return host.Fail("\"" + K.bones[C.child].name + "\" is not a child of \"" +
                             K.bones[C.bone].name + "\": two-bone IK bends a parent and its child");
    }
    C.target = find(bones, 4, "bone");
    if (C.target < 0 || !host.Read_Int(5, C.bend) || !readFinite(6, C.mix))
        return false;
    if (C.bend != 1 && C.bend != -1)
        return host.Fail("bend " + std::to_string(C.bend) + " is not 1 or -1");
    C.line = host.Line_Number();
    if (!host.Hold(CONSTRAINT_BYTES + 2 * static_cast<long long>(C.name.size())))
        return false;
    constraints.emplace(C.name, static_cast<int>(K.constraints.size()));
    set.skeletons[skeleton].constraints.push_back(std::move(C));
    return true;
}

// "EVENT,NAME,INT,FLOAT,TEXT"
bool QuibSkeletonReader::event()
{
    if (!host.Need_Values(3) || !needSkeleton())
        return false;
    const std::vector<std::string_view>& f = host.Fields();
    QuibEventType E;
    if (!name(1, E.name))
        return false;
    if (events.count(E.name) != 0)
        return host.Fail("event \"" + E.name + "\" is declared twice");
    if (!host.Read_Int(2, E.int_value) || !readFinite(3, E.float_value))
        return false;
    if (f.size() > 4)
        E.text.assign(f[4].data(), f[4].size());
    if (!host.Hold(EVENT_TYPE_BYTES + 2 * static_cast<long long>(E.name.size() + E.text.size())))
        return false;
    QuibSkeleton& K = set.skeletons[skeleton];
    events.emplace(E.name, static_cast<int>(K.events.size()));
    K.events.push_back(std::move(E));
    return true;
}

// "ANIMATION_DURATION,MS"
bool QuibSkeletonReader::duration()
{
    float ms = 0.0f;
    if (!host.Need_Values(1) || !needAnimation() || !readTime(1, ms))
        return false;
    QuibSkeletalAnimation& S = set.skeletal_animations[animation];
    S.duration = ms;
    S.has_duration = true;
    return true;
}

// Appends a key at `time` to the timeline, whose keys must not go back in
// time.
bool QuibSkeletonReader::addKeyTime(int timeline, float time)
{
    QuibTimeline& T = set.skeletal_animations[animation].timelines[timeline];
    if (!T.times.empty() && time < T.times.back()) {
        // Written with at most 9 significant digits, as the file would.
        char before[32], now[32];
        snprintf(before, sizeof before, "%.9g", T.times.back());
        snprintf(now, sizeof now, "%.9g", time);
        return host.Fail(std::string("key at ") + now + " ms comes after one at " + before +
                         " ms of the same timeline: keys must not go back in time");
    }
    if (!host.Hold(TIMELINE_KEY_BYTES + 8 * static_cast<long long>(T.width)))
        return false;
    T.times.push_back(time);
    T.curves.emplace_back();
    lastTimeline = timeline;
    lastKey = T.Key_Count() - 1;
    return true;
}

// "T_ROTATE", "T_TRANSLATE", "T_SCALE", "T_PART", "T_ALPHA", "T_CORNERS",
// "T_IK": TARGET, TIME, values.
bool QuibSkeletonReader::timelineKey(SkeletonLine line)
{
    lastTimeline = -1;
    QuibTimeline::Kind kind = QuibTimeline::ROTATE;
    int width = 0;
    size_t required = 0;
    switch (line) {
    case SkeletonLine::TRotate:
        kind = QuibTimeline::ROTATE, width = 2, required = 3;
        break;
    case SkeletonLine::TTranslate:
        kind = QuibTimeline::TRANSLATE, width = 2, required = 4;
        break;
    case SkeletonLine::TScale:
        kind = QuibTimeline::SCALE, width = 2, required = 4;
        break;
    case SkeletonLine::TPart:
        kind = QuibTimeline::PART, width = 1, required = 3;
        break;
    case SkeletonLine::TAlpha:
        kind = QuibTimeline::ALPHA, width = 1, required = 3;
        break;
    case SkeletonLine::TCorners:
        kind = QuibTimeline::CORNERS, width = 8, required = 10;
        break;
    default: // T_IK
        kind = QuibTimeline::IK, width = 2, required = 3;
        break;
    }
    if (!host.Need_Values(required) || !needAnimation())
        return false;
    const QuibSkeleton& K = set.skeletons[set.skeletal_animations[animation].skeleton];
    int target = -1;
    switch (kind) {
    case QuibTimeline::ROTATE:
    case QuibTimeline::TRANSLATE:
    case QuibTimeline::SCALE:
        target = find(bones, 1, "bone");
        break;
    case QuibTimeline::IK:
        target = find(constraints, 1, "IK constraint");
        break;
    default:
        target = find(slots, 1, "slot");
        break;
    }
    float time = 0.0f;
    if (target < 0 || !readTime(2, time))
        return false;

    // The values, read before anything is stored.
    const std::vector<std::string_view>& f = host.Fields();
    float v[8] = {};
    int step = 0;
    switch (kind) {
    case QuibTimeline::ROTATE:
        if (!readFinite(3, v[0]) || (f.size() > 4 && !readFinite(4, v[1])))
            return false;
        break;
    case QuibTimeline::TRANSLATE:
        if (!readLength(3, rescale.x, v[0]) || !readLength(4, rescale.y, v[1]))
            return false;
        break;
    case QuibTimeline::SCALE:
        if (!readFinite(3, v[0]) || !readFinite(4, v[1]))
            return false;
        break;
    case QuibTimeline::PART:
        if (!readPart(3, step))
            return false;
        break;
    case QuibTimeline::ALPHA:
        if (!readFinite(3, v[0]))
            return false;
        break;
    case QuibTimeline::CORNERS:
        for (int i = 0; i < 8; i++)
            if (!readLength(3 + i, i % 2 == 0 ? rescale.x : rescale.y, v[i]))
                return false;
        break;
    default: { // IK: mix and (stepped) bend, the constraint's own unless given
        int bend = K.constraints[target].bend;
        if (!readFinite(3, v[0]) || (f.size() > 4 && !host.Read_Int(4, bend)))
            return false;
        if (bend != 1 && bend != -1)
            return host.Fail("bend " + std::to_string(bend) + " is not 1 or -1");
        v[1] = static_cast<float>(bend);
        break;
    }
    }

    // The timeline of this channel, made on its first key.
    const long long id = static_cast<long long>(target) * 8 + static_cast<int>(kind);
    auto found = timelines.find(id);
    QuibSkeletalAnimation& S = set.skeletal_animations[animation];
    if (found == timelines.end()) {
        if (!host.Hold(TIMELINE_BYTES))
            return false;
        QuibTimeline T;
        T.kind = kind;
        T.target = target;
        T.width = width;
        found = timelines.emplace(id, static_cast<int>(S.timelines.size())).first;
        S.timelines.push_back(std::move(T));
    }
    if (!addKeyTime(found->second, time))
        return false;
    QuibTimeline& T = S.timelines[found->second];
    if (kind == QuibTimeline::PART)
        T.steps.push_back(step);
    else
        T.values.insert(T.values.end(), v, v + width);
    return true;
}

// "T_ORDER,TIME,S0,...,SN-1": all the figure's slots, each once.
bool QuibSkeletonReader::order()
{
    lastTimeline = -1;
    if (!host.Need_Values(1) || !needAnimation())
        return false;
    QuibSkeletalAnimation& S = set.skeletal_animations[animation];
    const int count = static_cast<int>(set.skeletons[S.skeleton].slots.size());
    float time = 0.0f;
    if (!readTime(1, time))
        return false;
    // The line holds more fields than the loader cuts lines into: cut it
    // again, as far as the slots go (and one more, to see a slot too many).
    orderFields.clear();
    quibfields::splitFields(host.Line(), ',', static_cast<size_t>(count) + 3, orderFields);
    const int given = static_cast<int>(orderFields.size()) - 2;
    if (given != count)
        return host.Fail("lists " + std::string(given > count ? "more than " : "") +
                         std::to_string(given > count ? count : given) + " slots; figure \"" +
                         figureName + "\" has " + std::to_string(count));
    const int id = -1; // one order timeline per animation
    auto found = timelines.find(id);
    if (found == timelines.end()) {
        if (!host.Hold(TIMELINE_BYTES))
            return false;
        QuibTimeline T;
        T.kind = QuibTimeline::ORDER;
        T.width = count;
        found = timelines.emplace(id, static_cast<int>(S.timelines.size())).first;
        S.timelines.push_back(std::move(T));
    }
    // Read and checked into the new key's room, which is dropped again on a
    // failure.
    QuibTimeline& T = S.timelines[found->second];
    const size_t at = T.steps.size();
    T.steps.resize(at + count, -1);
    // Each slot listed is marked with this line's stamp.
    if (orderSeen.size() < static_cast<size_t>(count))
        orderSeen.resize(count, 0);
    orderStamp++;
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        int slotIndex = 0;
        const quibfields::NumberRead read = quibfields::readInteger(orderFields[2 + i], slotIndex);
        if (read != quibfields::NumberRead::Ok) {
            ok = host.Fail("value '" + std::string(orderFields[2 + i]) + "' is not a slot number");
        } else if (slotIndex < 0 || slotIndex >= count) {
            ok = host.Fail(std::to_string(slotIndex) + " is outside the figure's " +
                           std::to_string(count) + " slots");
        } else if (orderSeen[slotIndex] == orderStamp) {
            ok = host.Fail("slot " + std::to_string(slotIndex) +
                           " is listed twice: the order lists every slot once");
        } else {
            orderSeen[slotIndex] = orderStamp;
            T.steps[at + i] = slotIndex;
        }
    }
    if (!ok || !addKeyTime(found->second, time)) {
        T.steps.resize(at);
        return false;
    }
    // An order is stepped: no curve eases it.
    lastTimeline = -1;
    return true;
}

// "T_EVENT,TIME,NAME[,INT,FLOAT,TEXT]"
bool QuibSkeletonReader::eventKey()
{
    lastTimeline = -1;
    if (!host.Need_Values(2) || !needAnimation())
        return false;
    QuibSkeletalAnimation& S = set.skeletal_animations[animation];
    const QuibSkeleton& K = set.skeletons[S.skeleton];
    QuibEventKey E;
    if (!readTime(1, E.time))
        return false;
    E.type = find(events, 2, "declared event");
    if (E.type < 0)
        return false;
    const QuibEventType& type = K.events[E.type];
    const std::vector<std::string_view>& f = host.Fields();
    E.int_value = type.int_value;
    E.float_value = type.float_value;
    if (f.size() > 3 && !f[3].empty() && !host.Read_Int(3, E.int_value))
        return false;
    if (f.size() > 4 && !f[4].empty() && !readFinite(4, E.float_value))
        return false;
    if (f.size() > 5)
        E.text.assign(f[5].data(), f[5].size());
    else
        E.text = type.text;
    if (!S.events.empty() && E.time < S.events.back().time)
        return host.Fail("event at " + std::string(f[1]) +
                         " ms comes after a later one: events must not go back in time");
    if (!host.Hold(EVENT_KEY_BYTES + 2 * static_cast<long long>(E.text.size())))
        return false;
    S.events.push_back(std::move(E));
    return true;
}

// "T_CURVE,LINEAR|STEPPED|BEZIER[,X1,Y1,X2,Y2]" for the key of the line
// before.
bool QuibSkeletonReader::curve()
{
    if (!host.Need_Values(1) || !needAnimation())
        return false;
    if (lastTimeline < 0)
        return host.Fail("follows no timeline key to ease (a T_ line other than " +
                         nameOf(QuibKeyword::TOrder) + " and " + nameOf(QuibKeyword::TEvent) + ")");
    const std::vector<std::string_view>& f = host.Fields();
    KeyCurve C;
    if (!KeyCurve::KindNamed(f[1], C.kind))
        return host.Fail("curve '" + std::string(f[1]) + "' is not " + KeyCurve::KindChoices());
    if (C.kind == KeyCurve::BEZIER) {
        float v[4] = {};
        if (!host.Need_Values(5))
            return false;
        for (int i = 0; i < 4; i++)
            if (!readFinite(2 + i, v[i]))
                return false;
        C.kind = KeyCurve::BEZIER;
        C.x1 = std::clamp(v[0], 0.0f, 1.0f);
        C.y1 = v[1];
        C.x2 = std::clamp(v[2], 0.0f, 1.0f);
        C.y2 = v[3];
    }
    set.skeletal_animations[animation].timelines[lastTimeline].curves[lastKey] = C;
    return true;
}
