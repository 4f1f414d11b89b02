/*
 * Works out what a DragonBones skeleton shows at a given moment: each slot's corners, atlas
 * pixels, alpha and draw position, plus durations, key times and events. load parses the skeleton
 * and atlas JSON into the two documents that the const queries read, so it has to succeed first. A
 * query finds its armature and animation by name and turns milliseconds into source frames. pose
 * then adds the timelines' sampled values to the setup pose, composes world transforms down the
 * bone tree, applies IK in file order, and places each slot's image with its bone's final
 * transform. Timeline lookups go through placeIn, which picks the frame and the eased fraction
 * towards the next one.
 */
#include "DragonBonesEvaluator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

using nlohmann::json;

namespace {

const double PI = std::acos(-1.0);

// A non-object, a missing key and a value of another type all give the fallback, so callers can
// pass whatever member returned without testing it first.
double numberOr(const json& object, const char* key, double fallback)
{
    if (!object.is_object())
        return fallback;
    auto at = object.find(key);
    return at != object.end() && at->is_number() ? at->get<double>() : fallback;
}

std::string textOr(const json& object, const char* key, const std::string& fallback)
{
    if (!object.is_object())
        return fallback;
    auto at = object.find(key);
    return at != object.end() && at->is_string() ? at->get<std::string>() : fallback;
}

// Returns a reference into object, or a shared null when the key is absent. Null has size 0 and
// iterates no times, so lookups can be nested and looped over directly, as in member(member(*anim,
// "zOrder"), "frame"). The reference is good only while object lives.
const json& member(const json& object, const char* key)
{
    // Static, so the returned reference outlives the call.
    static const json none;
    if (!object.is_object())
        return none;
    auto at = object.find(key);
    return at != object.end() ? *at : none;
}

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // Despite the name, inner acts on a point first and this map second: world.then(display) takes
    // display coordinates to bone space and then to world space.
    Affine then(const Affine& inner) const // this * inner
    {
        Affine r;
        r.a = a * inner.a + c * inner.b;
        r.b = b * inner.a + d * inner.b;
        r.c = a * inner.c + c * inner.d;
        r.d = b * inner.c + d * inner.d;
        r.tx = a * inner.tx + c * inner.ty + tx;
        r.ty = b * inner.tx + d * inner.ty + ty;
        return r;
    }
    void apply(double x, double y, double& ox, double& oy) const
    {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
};

// The editor's transform: skew X turns the y axis, skew Y the x axis
// (degrees), then the scales stretch them.
struct Pose {
    double x = 0, y = 0, skX = 0, skY = 0, scX = 1, scY = 1;
    // Equal skews make a plain rotation: skX = skY = 90 with unit scales gives a = 0, b = 1, c =
    // -1, d = 0, so (1, 0) goes to (0, 1). Unequal skews shear, which is why the two axes are
    // built from separate angles.
    Affine matrix() const
    {
        const double ky = skY * PI / 180.0, kx = skX * PI / 180.0;
        Affine m;
        m.a = scX * std::cos(ky);
        m.b = scX * std::sin(ky);
        m.c = -scY * std::sin(kx);
        m.d = scY * std::cos(kx);
        m.tx = x;
        m.ty = y;
        return m;
    }
};

// Serves bones and skin displays alike. An owner without a transform gets the identity, because
// scales fall back to 1 and the rest to 0.
Pose readPose(const json& owner)
{
    const json& t = member(owner, "transform");
    Pose p;
    p.x = numberOr(t, "x", 0);
    p.y = numberOr(t, "y", 0);
    p.skX = numberOr(t, "skX", 0);
    p.skY = numberOr(t, "skY", 0);
    p.scX = numberOr(t, "scX", 1);
    p.scY = numberOr(t, "scY", 1);
    return p;
}

// The eased fraction of a frame's tween: tweenEasing null holds, 0 or none is
// straight, e in [-1, 1] is t + e t (1 - t), e in (1, 2] mixes in
// smoothstep; a curve is a chain of cubic Bezier segments from (0, 0) to
// (1, 1) (c1 c2 (anchor c1 c2)*) or, at another length, sample points joined
// by straight lines.
double bezierAt(double p0, double p1, double p2, double p3, double u)
{
    const double v = 1 - u;
    return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
}

// t is the linear fraction of the frame's duration that has passed. A curve of two or more numbers
// takes precedence over tweenEasing. The result may leave [0, 1] when a curve overshoots, and
// callers blend with it unclamped.
double eased(const json& frame, double t)
{
    const json& curve = member(frame, "curve");
    if (curve.is_array() && curve.size() >= 2) {
        std::vector<double> p;
        for (const json& v : curve)
            p.push_back(v.get<double>());
        // The stored list omits the fixed end anchors (0, 0) and (1, 1). One segment is therefore
        // 4 numbers and two are 10, and adding 2 makes both divisible by 6.
        if ((p.size() + 2) % 6 == 0) {
            std::vector<double> pts{0, 0};
            pts.insert(pts.end(), p.begin(), p.end());
            pts.push_back(1);
            pts.push_back(1);
            // Segment k: anchor at 6k, controls at 6k + 2 and 6k + 4, its end
            // anchor at 6k + 6 (x, y pairs).
            for (size_t s = 0; s + 7 < pts.size(); s += 6) {
                const double ax = pts[s], bx = pts[s + 6];
                // Moves on while t is past this segment's end. The last segment is never skipped,
                // so it also takes any t that lies just beyond it.
                if (t > bx && s + 8 < pts.size())
                    continue;
                // A segment with no width has no x range to search, so its end value is taken.
                if (bx <= ax)
                    return pts[s + 7];
                // Holding the control x values between the anchors keeps x(u) from running
                // backwards, which the bisection below relies on. The y controls stay free, so
                // overshoot survives.
                const double c1 = std::max(ax, std::min(bx, pts[s + 2]));
                const double c2 = std::max(ax, std::min(bx, pts[s + 4]));
                double lo = 0, hi = 1;
                // Solves x(u) = t by halving. Sixty steps narrow u to about 2^-60, finer than a
                // double resolves near 1; the same u then gives y.
                for (int i = 0; i < 60; i++) {
                    const double mid = (lo + hi) / 2;
                    if (bezierAt(ax, c1, c2, bx, mid) < t)
                        lo = mid;
                    else
                        hi = mid;
                }
                return bezierAt(pts[s + 1], pts[s + 3], pts[s + 5], pts[s + 7], (lo + hi) / 2);
            }
            return 1;
        }
        // Sample points get the same two end points. With [0.5, 0.2] and t = 0.25, the first
        // stretch runs from (0, 0) to (0.5, 0.2), f is 0.5 and the result is 0.1.
        std::vector<double> pts{0, 0};
        pts.insert(pts.end(), p.begin(), p.end());
        pts.push_back(1);
        pts.push_back(1);
        for (size_t s = 0; s + 3 < pts.size(); s += 2) {
            if (t <= pts[s + 2] || s + 4 >= pts.size()) {
                const double span = pts[s + 2] - pts[s];
                // Two points at the same x would divide by zero; f = 1 takes the later one.
                const double f = span > 0 ? (t - pts[s]) / span : 1;
                return pts[s + 1] + f * (pts[s + 3] - pts[s + 1]);
            }
        }
        return 1;
    }
    auto tween = frame.find("tweenEasing");
    if (tween == frame.end())
        return t;
    // A fraction of 0 keeps the frame's own value until the next frame starts.
    if (tween->is_null())
        return 0;
    const double e = std::max(-1.0, std::min(2.0, tween->get<double>()));
    // At t = 0.5, e = 1 gives 0.75 (ease out) and e = -1 gives 0.25 (ease in). The added term
    // vanishes at both ends, so the keys are still met exactly.
    if (e <= 1)
        return t + e * t * (1 - t);
    const double smooth = t * t * (3 - 2 * t);
    return t + (e - 1) * (smooth - t);
}

// Where frame position p falls in a list of frames: the frame at or before
// it and the eased fraction to the next one (0 past the last).
struct Place {
    // Stays -1 when the timeline is absent or empty; callers test for that before they index.
    int frame = -1;
    double fraction = 0;
};

Place placeIn(const json& frames, double p)
{
    Place place;
    if (!frames.is_array() || frames.empty())
        return place;
    double start = 0;
    for (size_t i = 0; i < frames.size(); i++) {
        const double duration = numberOr(frames[i], "duration", 1);
        // The first frame is accepted even for p below 0, so a non-empty list always yields a
        // frame.
        if (p >= start || i == 0) {
            place.frame = static_cast<int>(i);
            place.fraction = 0;
            // A fraction is computed only when a following frame exists. Callers depend on this: a
            // nonzero fraction means that index frame + 1 is valid.
            if (i + 1 < frames.size() && duration > 0 && p < start + duration && p >= start)
                place.fraction = eased(frames[i], (p - start) / duration);
        }
        start += duration;
    }
    return place;
}

// The blended value of `key` of a timeline at p.
double sampled(const json& frames, double p, const char* key, double fallback)
{
    // The fallback stands in for a missing timeline and for a key missing from a frame, so it must
    // be the neutral value: 0 for offsets, 1 for factors.
    const Place at = placeIn(frames, p);
    if (at.frame < 0)
        return fallback;
    const double a = numberOr(frames[static_cast<size_t>(at.frame)], key, fallback);
    // Returns before frame + 1 is read, since the last frame has no successor.
    if (at.fraction == 0)
        return a;
    const double b = numberOr(frames[static_cast<size_t>(at.frame) + 1], key, fallback);
    return a + at.fraction * (b - a);
}

// A rotation timeline's angle at p, turning between keys as each frame's
// `clockwise` says.
double sampledRotation(const json& frames, double p)
{
    const Place at = placeIn(frames, p);
    if (at.frame < 0)
        return 0;
    // Unwrapped angle of every key up to the next one.
    double angle = numberOr(frames[0], "rotate", 0);
    double current = angle, next = angle;
    // Walks from the first key instead of reading the current one alone, because each key's angle
    // is the previous one plus its turn. At the end, current is the angle at the chosen frame and
    // next the angle at the one after it.
    for (int i = 0; i <= at.frame && static_cast<size_t>(i) < frames.size(); i++) {
        current = angle;
        if (static_cast<size_t>(i) + 1 >= frames.size()) {
            next = current;
            break;
        }
        const double to = numberOr(frames[static_cast<size_t>(i) + 1], "rotate", 0);
        const double from = numberOr(frames[static_cast<size_t>(i)], "rotate", 0);
        double turn = to - from;
        // Brings the difference to the shortest turn: from 170 to -170 is -340, the floor gives
        // -1, and the turn becomes 20. A half turn comes out as -180.
        turn -= 360.0 * std::floor((turn + 180.0) / 360.0); // [-180, 180)
        const int rule = static_cast<int>(numberOr(frames[static_cast<size_t>(i)], "clockwise", 0));
        // A positive rule forces an increasing angle and adds rule - 1 full turns; a negative one
        // mirrors this. A shortest turn of -20 becomes 340 under rule 1 and 700 under rule 2.
        // Equal keys under rule 1 make one full turn.
        if (rule > 0) {
            if (turn <= 0)
                turn += 360;
            turn += 360.0 * (rule - 1);
        } else if (rule < 0) {
            if (turn >= 0)
                turn -= 360;
            turn -= 360.0 * (-rule - 1);
        }
        next = current + turn;
        angle = next;
    }
    return current + at.fraction * (next - current);
}

double angleOf(double x, double y)
{
    return std::atan2(y, x);
}

// Brings an angle in radians into (-PI, PI], so that a weighted part of the turn goes the short
// way round.
double wrapped(double a)
{
    while (a > PI)
        a -= 2 * PI;
    while (a <= -PI)
        a += 2 * PI;
    return a;
}

// Rotates both axes by an angle in radians and leaves tx and ty alone, so a bone turns about its
// own origin.
Affine turned(const Affine& m, double by)
{
    const double c = std::cos(by), s = std::sin(by);
    Affine r = m;
    r.a = c * m.a - s * m.b;
    r.b = s * m.a + c * m.b;
    r.c = c * m.c - s * m.d;
    r.d = s * m.c + c * m.d;
    return r;
}

// A time in frames of the source: a 60 Hz frame that lands on one of the
// source's frames (to within the float clock's rounding, 0.005 ms) is at
// that frame.
double snappedFrames(double ms, double rate)
{
    // Without the snap, 41.666 ms at 24 frames a second would be frame 0.999984, and placeIn would
    // still choose the frame before. The gap to frame 1 is about 0.0007 ms, so the result is
    // exactly 1.
    const double frames = ms * rate / 1000.0;
    const double nearest = std::round(frames);
    return std::fabs(frames - nearest) * 1000.0 / rate < 0.005 ? nearest : frames;
}

// playTimes N > 1: N plays one after the other, then the last pose holds.
double playsOf(const json* animation)
{
    // A missing animation and playTimes 0 both count as one play, so the result is at least 1.
    return animation == nullptr ? 1 : std::max(1.0, numberOr(*animation, "playTimes", 1));
}

} // namespace

// Turns a time since the start into the position within one play that the timelines are sampled
// at.
double DragonBonesEvaluator::framePosition(const json& armature, const json* animation,
                                           double ms) const
{
    double p = snappedFrames(ms, frameRate(armature));
    if (animation != nullptr) {
        const double one = numberOr(*animation, "duration", 1);
        const double plays = playsOf(animation);
        // With duration 20 and 3 plays, frame 45 maps to 5, while 60 and beyond map to 20, the end
        // pose, where fmod would have jumped back to 0. For a single play p is not folded; placeIn
        // holds the last frame past the end.
        if (plays > 1 && one > 0)
            p = p >= plays * one ? one : std::fmod(p, one);
    }
    return p;
}

// A file that can't be opened leaves the loaded documents as they were. A file that fails to parse
// does not: both documents have been replaced by then.
bool DragonBonesEvaluator::load(const std::string& skeletonFile, const std::string& atlasFile,
                                std::string& error)
{
    std::ifstream a(skeletonFile), b(atlasFile);
    if (!a || !b) {
        // If neither file opened, the skeleton is the one named.
        error = "cannot open " + (a ? atlasFile : skeletonFile);
        return false;
    }
    // The false argument turns parse exceptions off; bad input gives a discarded value, which is
    // tested below.
    skeleton = json::parse(a, nullptr, false);
    atlas = json::parse(b, nullptr, false);
    if (skeleton.is_discarded() || atlas.is_discarded()) {
        error = "not JSON";
        return false;
    }
    return true;
}

std::vector<std::string> DragonBonesEvaluator::armatures() const
{
    std::vector<std::string> names;
    for (const json& a : member(skeleton, "armature"))
        names.push_back(textOr(a, "name", ""));
    return names;
}

// The first armature with the name wins. The pointer refers into skeleton, so it must not be kept
// across another load.
const json* DragonBonesEvaluator::findArmature(const std::string& name) const
{
    for (const json& a : member(skeleton, "armature"))
        if (textOr(a, "name", "") == name)
            return &a;
    return nullptr;
}

const json* DragonBonesEvaluator::findAnimation(const json& armature, const std::string& name) const
{
    for (const json& a : member(armature, "animation"))
        if (textOr(a, "name", "") == name)
            return &a;
    return nullptr;
}

// The armature's own rate comes first, then the skeleton's, then 24.
double DragonBonesEvaluator::frameRate(const json& armature) const
{
    return numberOr(armature, "frameRate", numberOr(skeleton, "frameRate", 24));
}

std::vector<std::string> DragonBonesEvaluator::animations(const std::string& armature) const
{
    std::vector<std::string> names;
    if (const json* a = findArmature(armature))
        for (const json& anim : member(*a, "animation"))
            names.push_back(textOr(anim, "name", ""));
    return names;
}

// Covers all plays: duration 30 with playTimes 2 at 24 frames a second is 2500 ms. A looping
// animation reports one pass, and unknown names give 0.
double DragonBonesEvaluator::durationMs(const std::string& armature,
                                        const std::string& animation) const
{
    const json* a = findArmature(armature);
    const json* anim = a ? findAnimation(*a, animation) : nullptr;
    return anim ? numberOr(*anim, "duration", 1) * playsOf(anim) * 1000.0 / frameRate(*a) : 0.0;
}

// An animation without playTimes counts as played once, so it does not loop.
bool DragonBonesEvaluator::loops(const std::string& armature, const std::string& animation) const
{
    const json* a = findArmature(armature);
    const json* anim = a ? findAnimation(*a, animation) : nullptr;
    return anim && numberOr(*anim, "playTimes", 1) == 0;
}

// Gives the starts of the keys within one play, in ascending milliseconds. Further plays add no
// entries, and neither does the end of a timeline's last frame.
std::vector<double> DragonBonesEvaluator::keyTimes(const std::string& armature,
                                                   const std::string& animation) const
{
    std::vector<double> times;
    const json* a = findArmature(armature);
    const json* anim = a ? findAnimation(*a, animation) : nullptr;
    if (anim == nullptr)
        return times;
    const double ms = 1000.0 / frameRate(*a);
    // A missing timeline arrives as null and adds nothing.
    auto add = [&](const json& frames) {
        double start = 0;
        for (const json& f : frames) {
            times.push_back(start * ms);
            start += numberOr(f, "duration", 1);
        }
    };
    for (const json& b : member(*anim, "bone"))
        for (const char* k : {"translateFrame", "rotateFrame", "scaleFrame"})
            add(member(b, k));
    for (const json& s : member(*anim, "slot"))
        for (const char* k : {"displayFrame", "colorFrame"})
            add(member(s, k));
    add(member(member(*anim, "zOrder"), "frame"));
    for (const json& ik : member(*anim, "ik"))
        add(member(ik, "frame"));
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// Gives one entry per slot in file order, including slots that show nothing. An unknown armature
// gives an empty list; an unknown animation gives the setup pose. Corners and atlas points both
// run top left, top right, bottom right, bottom left.
std::vector<EvaluatedSlot> DragonBonesEvaluator::pose(const std::string& armatureName,
                                                      const std::string& animationName,
                                                      double ms) const
{
    std::vector<EvaluatedSlot> out;
    const json* armature = findArmature(armatureName);
    if (armature == nullptr)
        return out;
    const json* animation = findAnimation(*armature, animationName);
    const double p = framePosition(*armature, animation, ms);
    const json& bones = member(*armature, "bone");
    // Bones are referred to by name in the file and by index from here on. If a name occurs twice,
    // the later bone takes it.
    std::map<std::string, int> boneIndex;
    for (size_t i = 0; i < bones.size(); i++)
        boneIndex[textOr(bones[i], "name", "")] = static_cast<int>(i);
    const size_t n = bones.size();

    // Local poses: the setup plus the animation's offsets.
    std::vector<Pose> local(n);
    for (size_t i = 0; i < n; i++)
        local[i] = readPose(bones[i]);
    if (animation != nullptr) {
        for (const json& timeline : member(*animation, "bone")) {
            const auto at = boneIndex.find(textOr(timeline, "name", ""));
            if (at == boneIndex.end())
                continue;
            // A reference, so changes from several timelines for one bone add up on top of the
            // setup pose.
            Pose& b = local[static_cast<size_t>(at->second)];
            const json& moves = member(timeline, "translateFrame");
            b.x += sampled(moves, p, "x", 0);
            b.y += sampled(moves, p, "y", 0);
            const json& turns = member(timeline, "rotateFrame");
            const double rotate = sampledRotation(turns, p);
            const double skew = sampled(turns, p, "skew", 0);
            // Rotation goes into both skews so the two axes turn together; the skew value is added
            // to skX alone and tilts only the y axis.
            b.skY += rotate;
            b.skX += rotate + skew;
            const json& sizes = member(timeline, "scaleFrame");
            b.scX *= sampled(sizes, p, "x", 1);
            b.scY *= sampled(sizes, p, "y", 1);
        }
    }

    // World transforms, parents first whatever order the file lists them in.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; i++) {
        // A bone with no parent, or with one that isn't listed, becomes a root marked by -1.
        const auto at = boneIndex.find(textOr(bones[i], "parent", ""));
        parent[i] = at == boneIndex.end() ? -1 : at->second;
    }
    std::vector<Affine> world(n);
    std::vector<Affine> override(n);
    std::vector<bool> overridden(n, false);
    std::vector<bool> done(n, false);
    // Computes a bone after its parent and stores the result, so each bone is worked out once per
    // pass. The lambda takes itself as an argument because it cannot name itself in its own body.
    // Recursion ends at a root or at a bone already done.
    auto worldOf = [&](size_t i, auto& self) -> Affine {
        if (done[i])
            return world[i];
        Affine m = local[i].matrix();
        if (parent[i] >= 0) {
            Affine up = self(static_cast<size_t>(parent[i]), self);
            const json& bone = bones[i];
            // Both inherit flags count as true unless the file holds an explicit false.
            const bool scale = !member(bone, "inheritScale").is_boolean() ||
                               member(bone, "inheritScale").get<bool>();
            const bool rotation = !member(bone, "inheritRotation").is_boolean() ||
                                  member(bone, "inheritRotation").get<bool>();
            // The parent moves the origin in full; of its axes the child takes
            // their directions without their lengths (scale not inherited),
            // their lengths without their directions (rotation not inherited),
            // or neither.
            Affine axes = up;
            const double lx = std::hypot(up.a, up.b), ly = std::hypot(up.c, up.d);
            if (!scale && rotation) {
                axes.a /= lx;
                axes.b /= lx;
                axes.c /= ly;
                axes.d /= ly;
            } else if (scale && !rotation) {
                axes.a = lx;
                axes.b = 0;
                axes.c = 0;
                axes.d = ly;
            } else if (!scale && !rotation) {
                axes.a = 1;
                axes.b = 0;
                axes.c = 0;
                axes.d = 1;
            }
            double ox = 0, oy = 0;
            // The child's origin passes through the full parent transform, whatever the inherit
            // flags say.
            up.apply(m.tx, m.ty, ox, oy);
            // Translations are cleared from both factors because the origin is already known; the
            // product below then combines axes only.
            Affine linear = m;
            linear.tx = 0;
            linear.ty = 0;
            axes.tx = 0;
            axes.ty = 0;
            m = axes.then(linear);
            m.tx = ox;
            m.ty = oy;
        }
        // Applied after the parent has been composed, so the turn is in world space, and before
        // storing, so that child bones follow it.
        if (overridden[i])
            m = turned(m, override[i].a); // a holds the extra turn
        world[i] = m;
        done[i] = true;
        return m;
    };
    // Clears the done flags first, as worldOf would otherwise return old results. The elements of
    // world are rewritten in place, so references to them stay valid but show new values.
    auto recompute = [&]() {
        std::fill(done.begin(), done.end(), false);
        for (size_t i = 0; i < n; i++)
            worldOf(i, worldOf);
    };
    recompute();

    // IK, in the file's order: each turns its bones' world axes about their
    // origins, and everything below them follows.
    for (const json& ik : member(*armature, "ik")) {
        // A constraint whose bone or target isn't in the armature is skipped.
        const auto b = boneIndex.find(textOr(ik, "bone", ""));
        const auto t = boneIndex.find(textOr(ik, "target", ""));
        if (b == boneIndex.end() || t == boneIndex.end())
            continue;
        double weight = numberOr(ik, "weight", 1);
        bool positive =
            !member(ik, "bendPositive").is_boolean() || member(ik, "bendPositive").get<bool>();
        if (animation != nullptr) {
            for (const json& timeline : member(*animation, "ik")) {
                if (textOr(timeline, "name", "") != textOr(ik, "name", ""))
                    continue;
                const json& frames = member(timeline, "frame");
                // The timeline's weight replaces the constraint's own and is blended between
                // frames.
                weight = sampled(frames, p, "weight", 1);
                // The bend direction is a yes or no, so it is held from the current frame instead
                // of blended.
                const Place at = placeIn(frames, p);
                if (at.frame >= 0) {
                    const json& held =
                        member(frames[static_cast<size_t>(at.frame)], "bendPositive");
                    positive = !held.is_boolean() || held.get<bool>();
                }
            }
        }
        const size_t bone = static_cast<size_t>(b->second);
        const Affine& target = world[static_cast<size_t>(t->second)];
        // Turns add up when several constraints move the same bone. Recomputing at once lets the
        // next constraint start from the result of this one.
        auto addTurn = [&](size_t which, double turn) {
            if (!overridden[which]) {
                overridden[which] = true;
                // An Affine starts with a = 1, which would count as a turn of one radian.
                override[which].a = 0;
            }
            override[which].a += turn;
            recompute();
        };
        // A chain below 1 aims the bone's x axis at the target. An axis at 170 degrees and a
        // target at -170 differ by -340, wrapped to 20, so weight 0.5 turns it by 10.
        if (numberOr(ik, "chain", 0) < 1) {
            const Affine& m = world[bone];
            const double want = angleOf(target.tx - m.tx, target.ty - m.ty);
            addTurn(bone, weight * wrapped(want - angleOf(m.a, m.b)));
            continue;
        }
        const size_t child = bone;
        const size_t top = static_cast<size_t>(parent[child]);
        const Affine& pm = world[top];
        const Affine& cm = world[child];
        // Both lengths are measured in world space. The first is the distance between the two
        // bones' origins, not the parent's stated length; the second is the child's length times
        // its world x scale.
        const double l1 = std::hypot(cm.tx - pm.tx, cm.ty - pm.ty);
        const double l2 = numberOr(bones[child], "length", 0) * std::hypot(cm.a, cm.b);
        const double dx = target.tx - pm.tx, dy = target.ty - pm.ty;
        double d = std::hypot(dx, dy);
        // Limits the distance to what the two bones can span. With lengths 50 and 30, a target 100
        // away counts as 80 (stretched) and one 10 away as 20 (folded).
        d = std::max(std::fabs(l1 - l2), std::min(l1 + l2, d));
        // The law of cosines gives the angle at the parent between its bone and the line to the
        // target. Lengths 3 and 4 with distance 5 give 18 / 30 = 0.6, about 53 degrees. A zero
        // length gives 1, an angle of 0.
        double cosine = l1 > 0 && d > 0 ? (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d) : 1;
        // Rounding can carry the value just past 1, where acos returns NaN.
        cosine = std::max(-1.0, std::min(1.0, cosine));
        // Bending positively turns the child clockwise from its parent: the
        // joint lies on the anticlockwise side of the line to the target.
        const double joint = angleOf(dx, dy) + (positive ? -1 : 1) * std::acos(cosine);
        // The solved pose: the parent turned so the joint lies there, the
        // child from the joint towards the target. The weight blends each
        // bone's turn from none to the solved one.
        const double parentTurn = wrapped(joint - angleOf(cm.tx - pm.tx, cm.ty - pm.ty));
        const double jx = pm.tx + l1 * std::cos(joint), jy = pm.ty + l1 * std::sin(joint);
        // The child's angle will already have moved by parentTurn when it follows its parent, so
        // that part is subtracted. The aim is at the real target, not at the limited distance.
        const double childTurn =
            wrapped(angleOf(target.tx - jx, target.ty - jy) - (angleOf(cm.a, cm.b) + parentTurn));
        // Both turns have to be known before this call: pm, cm and target refer into world, which
        // addTurn recomputes.
        addTurn(top, weight * parentTurn);
        addTurn(child, weight * childTurn);
    }

    // Slots: the display shown, its corners and atlas pixels, alpha, order.
    const json& slots = member(*armature, "slot");
    const json& skins = member(*armature, "skin");
    // The skin named "" or "default", else the first.
    const json* skin = nullptr;
    for (const json& s : skins)
        if (skin == nullptr &&
            (textOr(s, "name", "").empty() || textOr(s, "name", "") == "default"))
            skin = &s;
    if (skin == nullptr && skins.is_array() && !skins.empty())
        skin = &skins[0];
    // Maps a slot's index to its draw position; file order holds unless a zOrder frame changes it.
    std::vector<int> order(slots.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<int>(i);
    if (animation != nullptr) {
        const json& frames = member(member(*animation, "zOrder"), "frame");
        const Place at = placeIn(frames, p);
        if (at.frame >= 0) {
            // A frame without a list moves nothing, so every slot goes back to its file position.
            const json& pairs = member(frames[static_cast<size_t>(at.frame)], "zOrder");
            // Maps the other way, from position to slot, with -1 for a position still free.
            std::vector<int> placed(slots.size(), -1);
            std::vector<bool> moved(slots.size(), false);
            // Pairs are a slot index and an offset from its file position. With four slots and [0,
            // 2], slot 0 takes position 2 and the others fill the gaps in order, so placed is 1,
            // 2, 0, 3.
            for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
                const int s = pairs[i].get<int>();
                placed[static_cast<size_t>(s + pairs[i + 1].get<int>())] = s;
                moved[static_cast<size_t>(s)] = true;
            }
            std::vector<int> rest;
            for (size_t s = 0; s < slots.size(); s++)
                if (!moved[s])
                    rest.push_back(static_cast<int>(s));
            size_t r = 0;
            for (int& v : placed)
                if (v < 0)
                    v = rest[r++];
            // Inverts placed into order; in that example slot 0 gets 2, slot 1 gets 0, slot 2 gets
            // 1 and slot 3 gets 3.
            for (size_t position = 0; position < placed.size(); position++)
                order[static_cast<size_t>(placed[position])] = static_cast<int>(position);
        }
    }
    for (size_t s = 0; s < slots.size(); s++) {
        const json& slot = slots[s];
        EvaluatedSlot e;
        e.drawPosition = order[s];
        const std::string name = textOr(slot, "name", "");
        e.name = name;
        int display = static_cast<int>(numberOr(slot, "displayIndex", 0));
        // aM is a percentage and aO an offset on a 0 to 255 scale: aM 50 with aO 51 gives 0.5 +
        // 0.2 = 0.7.
        double alpha = numberOr(member(slot, "color"), "aM", 100) / 100.0 +
                       numberOr(member(slot, "color"), "aO", 0) / 255.0;
        if (animation != nullptr) {
            for (const json& timeline : member(*animation, "slot")) {
                if (textOr(timeline, "name", "") != name)
                    continue;
                const json& shows = member(timeline, "displayFrame");
                // The display index switches at its frame and is not blended, so the fraction is
                // ignored.
                const Place at = placeIn(shows, p);
                if (at.frame >= 0)
                    display = static_cast<int>(
                        numberOr(shows[static_cast<size_t>(at.frame)], "value", 1));
                const json& colours = member(timeline, "colorFrame");
                const Place c = placeIn(colours, p);
                if (c.frame >= 0) {
                    auto alphaOf = [&](size_t f) {
                        const json& colour = member(colours[f], "color");
                        return numberOr(colour, "aM", 100) / 100.0 +
                               numberOr(colour, "aO", 0) / 255.0;
                    };
                    const double a = alphaOf(static_cast<size_t>(c.frame));
                    // The next frame's colour is read only for a nonzero fraction, when placeIn
                    // guarantees that it exists.
                    alpha = c.fraction == 0
                                ? a
                                : a + c.fraction * (alphaOf(static_cast<size_t>(c.frame) + 1) - a);
                }
            }
        }
        // Clamped after blending, because multiplier and offset together can leave the range 0 to
        // 1.
        e.alpha = std::max(0.0, std::min(1.0, alpha));
        const json* shown = nullptr;
        if (skin != nullptr) {
            for (const json& entry : member(*skin, "slot")) {
                if (textOr(entry, "name", "") != name)
                    continue;
                const json& displays = member(entry, "display");
                // A negative or too large index selects nothing, and the slot is then output
                // without a picture.
                if (display >= 0 && static_cast<size_t>(display) < displays.size())
                    shown = &displays[static_cast<size_t>(display)];
            }
        }
        const auto boneAt = boneIndex.find(textOr(slot, "parent", ""));
        if (shown != nullptr && textOr(*shown, "type", "image") == "image" &&
            boneAt != boneIndex.end()) {
            // The path names the atlas region when given; otherwise the display's own name does.
            const std::string region = textOr(*shown, "path", textOr(*shown, "name", ""));
            const json* sub = nullptr;
            for (const json& r : member(atlas, "SubTexture"))
                if (textOr(r, "name", "") == region)
                    sub = &r;
            if (sub != nullptr) {
                e.shown = true;
                e.picture = region;
                // Atlas pixels are divided by this to reach skeleton units: at scale 0.5, a region
                // 50 wide covers 100 units.
                const double scale = numberOr(atlas, "scale", 1);
                const double w = numberOr(*sub, "width", 0), h = numberOr(*sub, "height", 0);
                // The frame is the image's size before its empty border was trimmed; an untrimmed
                // region uses its own size.
                const double fw = numberOr(*sub, "frameWidth", w);
                const double fh = numberOr(*sub, "frameHeight", h);
                const double fx = numberOr(*sub, "frameX", 0), fy = numberOr(*sub, "frameY", 0);
                const double px = numberOr(member(*shown, "pivot"), "x", 0.5);
                const double py = numberOr(member(*shown, "pivot"), "y", 0.5);
                // The pivot is a fraction of the untrimmed frame, and frameX is minus the trimmed
                // margin. With frame width 100, pivot 0.5, frameX -10 and scale 1, left is -50 +
                // 10 = -40.
                const double left = (-px * fw - fx) / scale, top = (-py * fh - fy) / scale;
                const double iw = w / scale, ih = h / scale;
                const double image[8] = {left,      top,      left + iw, top,
                                         left + iw, top + ih, left,      top + ih};
                // The display's own transform acts first, then the bone's world transform with any
                // IK turn.
                const Affine m =
                    world[static_cast<size_t>(boneAt->second)].then(readPose(*shown).matrix());
                for (int k = 0; k < 4; k++)
                    m.apply(image[2 * k], image[2 * k + 1], e.corners[2 * k], e.corners[2 * k + 1]);
                const double x = numberOr(*sub, "x", 0), y = numberOr(*sub, "y", 0);
                const bool rotated =
                    member(*sub, "rotated").is_boolean() && member(*sub, "rotated").get<bool>();
                // Stored a quarter turn clockwise, the image's top edge runs
                // down the stored pixels' right side.
                const double upright[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
                // Width and height are those of the upright image, so the stored block is h wide
                // and w high. With w = 60, h = 20 at (0, 0), the top left corner is at (20, 0) and
                // the top right at (20, 60).
                const double turnedPixels[8] = {x + h, y, x + h, y + w, x, y + w, x, y};
                std::copy(rotated ? turnedPixels : upright, (rotated ? turnedPixels : upright) + 8,
                          e.atlas);
            }
        }
        // Hidden slots are kept too, so an entry's index equals its slot's index.
        out.push_back(e);
    }
    return out;
}

// Names the events after fromMs up to and including toMs, so calls over adjoining spans neither
// repeat nor lose one. An event at time 0 needs a negative fromMs. Results follow play by play in
// file order.
std::vector<std::string> DragonBonesEvaluator::events(const std::string& armatureName,
                                                      const std::string& animationName,
                                                      double fromMs, double toMs) const
{
    std::vector<std::string> names;
    const json* armature = findArmature(armatureName);
    const json* animation = armature ? findAnimation(*armature, animationName) : nullptr;
    if (animation == nullptr)
        return names;
    const double rate = frameRate(*armature);
    // Both ends are snapped, so an event on a frame boundary falls on the same side whether that
    // time ends one span or starts the next.
    const double from = snappedFrames(fromMs, rate), to = snappedFrames(toMs, rate);
    const double one = numberOr(*animation, "duration", 1);
    // Times are not folded into one play here; each play's events are shifted by whole durations
    // instead. With duration 20, an event at frame 5 occurs again at 25 in the second play.
    for (int play = 0; play < static_cast<int>(playsOf(animation)); play++) {
        double start = play * one;
        for (const json& frame : member(*animation, "frame")) {
            if (start > from && start <= to)
                for (const json& action : member(frame, "actions"))
                    if (numberOr(action, "type", 0) == 10)
                        names.push_back(textOr(action, "name", ""));
            start += numberOr(frame, "duration", 1);
        }
    }
    return names;
}
