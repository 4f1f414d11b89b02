// Text output of the skeletal figure.
//
// Bones keep the description's joints and parents, with two changes the IK
// needs: a foot is a bone of its own in figure space (its leg reaches for
// it, as a planted foot stays where it is put), and a thigh and a shin lie
// along their x axes (the line the IK bends), each part's placement turning
// its picture back upright. Every other bone keeps its rest axes, and none
// takes its parent's scale: the description scales a part and its children's
// joints, never the children themselves. Only a bone whose parent scales in
// some key says so (under a parent that never scales it makes no difference,
// and taking the parent's axes as they are is the cheaper way to play).
//
// The timelines are worked back from the builder's placements, key by key:
// a bone's local position and angle are its placement seen from its parent's
// placement, so each key of the file reproduces the placement exactly.
#include "SkeletonWriter.h"

#include <cmath>

#include "MotionWriter.h"
#include "anim/KeyCurve.h"
#include "anim/QuibKeywords.h"
#include "tools/animtools/AtomicFile.h"

namespace {

enum class Role { Plain, Thigh, Shin, Foot };

// A bone as the file declares it.
struct BoneSetup {
    int parent = -1; // in the description's numbering; -1 for figure space
    Vec2 pos;
    double rot = 0.0;
    double length = 0.0;
    double place_rot = 0.0; // the placement of the bone's part
    Role role = Role::Plain;
};

// One timeline: its value at every key of an animation, as written.
struct Timeline {
    QuibKeyword keyword = QuibKeyword::TTranslate;
    std::string target;
    std::vector<std::string> values;
    bool stepped = false;
};

std::string Num(double v)
{
    return MotionWriter::Number(v);
}

double Angle_Of(Vec2 v)
{
    return std::atan2(v.y, v.x);
}

std::string Curve_Line(const CurveDef& curve)
{
    if (curve.kind == CurveDef::Stepped)
        return quibLineStart(QuibKeyword::TCurve) + KeyCurve::KIND_NAMES[KeyCurve::STEPPED] + "\n";
    if (curve.kind == CurveDef::Bezier)
        return quibLineStart(QuibKeyword::TCurve) + KeyCurve::KIND_NAMES[KeyCurve::BEZIER] + "," +
               Num(curve.x1) + "," + Num(curve.y1) + "," + Num(curve.x2) + "," + Num(curve.y2) +
               "\n";
    return "";
}

// The keys a channel needs. Blended: a key whose neighbours both hold its
// value adds nothing (a run of equal values keeps its ends; the first key
// stands before it and the last after it anyway). Stepped: only the keys
// where the value changes, and the first. A value held all through is one
// key; `rest` held all through needs no timeline.
void Write_Timeline(std::string& out, const Timeline& channel, const BuiltAnimation& anim,
                    const std::string& rest)
{
    const size_t n = channel.values.size();
    bool moves = false, changes = false;
    for (const std::string& v : channel.values) {
        moves = moves || v != rest;
        changes = changes || v != channel.values[0];
    }
    if (!moves)
        return;
    for (size_t k = 0; k < n; k++) {
        const std::string& v = channel.values[k];
        const bool same_before = k == 0 || channel.values[k - 1] == v;
        const bool same_after = k + 1 == n || channel.values[k + 1] == v;
        // A value held all through is one key.
        const bool needed =
            changes ? (channel.stepped ? k == 0 || !same_before : !same_before || !same_after)
                    : k == 0;
        if (!needed)
            continue;
        out += quibLineStart(channel.keyword) + channel.target + "," + Num(anim.keys[k].time) +
               "," + v + "\n";
        if (!channel.stepped && !same_after)
            out += Curve_Line(anim.keys[k].curve);
    }
}

} // namespace

bool SkeletonWriter::Text(const RigDescription& rig, const std::vector<PackedPart>& parts,
                          const std::vector<BuiltAnimation>& animations, std::string& text,
                          std::string& error)
{
    const size_t n = rig.bones.size();
    if (parts.size() != n) {
        error = "the sheet has " + std::to_string(parts.size()) + " parts for " +
                std::to_string(n) + " bones";
        return false;
    }

    // Roles, and the rest pose in figure space (every angle 0).
    std::vector<BoneSetup> setup(n);
    std::vector<Vec2> rest(n);
    for (size_t b = 0; b < n; b++) {
        const BoneDef& bone = rig.bones[b];
        setup[b].parent = bone.parent;
        setup[b].pos = bone.joint;
        rest[b] = bone.parent < 0 ? bone.joint : rest[bone.parent] + bone.joint;
    }
    for (const LegDef& leg : rig.legs) {
        const Vec2 knee = rig.bones[leg.shin].joint;
        const Vec2 ankle = rig.bones[leg.foot].joint;
        BoneSetup& thigh = setup[leg.thigh];
        thigh.role = Role::Thigh;
        thigh.rot = Angle_Of(knee);
        thigh.length = length(knee);
        thigh.place_rot = -Angle_Of(knee);
        BoneSetup& shin = setup[leg.shin];
        shin.role = Role::Shin;
        shin.pos = {length(knee), 0.0};
        shin.rot = Angle_Of(ankle) - Angle_Of(knee);
        shin.length = length(ankle);
        shin.place_rot = -Angle_Of(ankle);
        BoneSetup& foot = setup[leg.foot];
        foot.role = Role::Foot;
        foot.parent = -1;
        foot.pos = rest[leg.foot];
    }
    for (size_t b = 0; b < n; b++) {
        const int p = setup[b].parent;
        const bool on_leg = p >= 0 && (setup[p].role == Role::Thigh || setup[p].role == Role::Shin);
        const bool leg_part = setup[b].role == Role::Thigh || setup[b].role == Role::Shin;
        if (on_leg && !leg_part) {
            error = "'" + rig.bones[b].name + "' hangs on a leg bone the IK turns";
            return false;
        }
        if (setup[b].role == Role::Thigh && p >= 0 && setup[p].role != Role::Plain) {
            error = "the thigh '" + rig.bones[b].name + "' hangs on another leg";
            return false;
        }
    }

    // Bones in figure space first, so each foot is placed before the leg
    // that reaches for it; then the rest in the description's order, which
    // has parents before children.
    std::vector<size_t> order;
    for (size_t b = 0; b < n; b++)
        if (setup[b].parent < 0)
            order.push_back(b);
    for (size_t b = 0; b < n; b++)
        if (setup[b].parent >= 0)
            order.push_back(b);

    std::string out;
    out += quibLineStart(QuibKeyword::SpritesheetFilename) + rig.sheet + "\n";
    out += quibLineStart(QuibKeyword::NumParts) + std::to_string(n) + "\n";
    out += quibLineStart(QuibKeyword::RootIndex) + "0\n";
    out += quibLineStart(QuibKeyword::NumAnimations) + std::to_string(animations.size()) + "\n";
    out += quibLineStart(QuibKeyword::SpritesheetFilename) + rig.sheet + "\n";
    out += quibLineStart(QuibKeyword::TotalNumParts) + std::to_string(n) + "\n";
    out += quibLineStart(QuibKeyword::RootIndex) + "0\n";
    for (size_t i = 0; i < n; i++) {
        const PackedPart& p = parts[i];
        out += quibLineStart(QuibKeyword::PartIndex) + std::to_string(i) + "\n";
        out += quibLineStart(QuibKeyword::PartName) + p.name + "\n";
        out += quibLineStart(QuibKeyword::PartRectangle) + std::to_string(p.x) + "," +
               std::to_string(p.y) + "," + std::to_string(p.width) + "," +
               std::to_string(p.height) + "\n";
        out += std::string(quibKeywordName(QuibKeyword::LocalPoints));
        for (const Vec2& c : p.corners)
            out += "," + Num(c.x) + "," + Num(c.y);
        out += "\n";
        if (setup[i].place_rot != 0.0)
            out += quibLineStart(QuibKeyword::PartPlace) + "0,0," + Num(setup[i].place_rot) +
                   ",0,1,1\n";
    }
    std::vector<bool> scales(n, false);
    for (const BuiltAnimation& anim : animations)
        for (const BuiltKey& key : anim.keys)
            for (size_t b = 0; b < n; b++)
                scales[b] = scales[b] || key.parts[b].scale.x != 1.0 || key.parts[b].scale.y != 1.0;
    for (size_t b : order) {
        const BoneSetup& s = setup[b];
        out += quibLineStart(QuibKeyword::Bone) + rig.bones[b].name + "," +
               (s.parent < 0 ? std::string("-") : rig.bones[s.parent].name) + "," + Num(s.length) +
               "," + Num(s.pos.x) + "," + Num(s.pos.y) + "," + Num(s.rot) + ",0,1,1\n";
        if (s.parent >= 0 && scales[s.parent])
            out += quibLineStart(QuibKeyword::BoneInherit) + "1,0\n";
    }
    for (int b : rig.draw_order)
        out += quibLineStart(QuibKeyword::Slot) + rig.bones[b].name + "," + rig.bones[b].name +
               "," + (rig.bones[b].hidden ? std::string("-1") : std::to_string(b)) + ",1\n";
    for (const LegDef& leg : rig.legs)
        out += quibLineStart(QuibKeyword::Ik) + rig.bones[leg.foot].name + "_ik," +
               rig.bones[leg.thigh].name + "," + rig.bones[leg.shin].name + "," +
               rig.bones[leg.foot].name + ",1,1\n";
    std::vector<std::string> events;
    for (const BuiltAnimation& anim : animations)
        for (const BuiltKey& key : anim.keys)
            for (const std::string& e : key.events) {
                bool known = false;
                for (const std::string& d : events)
                    known = known || d == e;
                if (!known)
                    events.push_back(e);
            }
    for (const std::string& e : events)
        out += quibLineStart(QuibKeyword::Event) + e + ",0,0,\n";

    for (size_t a = 0; a < animations.size(); a++) {
        const BuiltAnimation& anim = animations[a];
        out += quibLineStart(QuibKeyword::AnimationName) + anim.name + "\n";
        out += quibLineStart(QuibKeyword::AnimationNumber) + std::to_string(a) + "\n";
        if (anim.looping)
            out += quibLineStart(QuibKeyword::Looping) + "1\n";
        out += quibLineStart(QuibKeyword::AnimationKeyCount) + "0\n";
        out += quibLineStart(QuibKeyword::AnimationDuration) +
               Num(anim.keys.empty() ? 0.0 : static_cast<double>(anim.keys.back().time)) + "\n";

        for (size_t b : order) {
            const BoneSetup& s = setup[b];
            const std::string& name = rig.bones[b].name;
            Timeline move{QuibKeyword::TTranslate, name, {}, false};
            Timeline turn{QuibKeyword::TRotate, name, {}, false};
            Timeline scale{QuibKeyword::TScale, name, {}, false};
            for (const BuiltKey& key : anim.keys) {
                const Placement& at = key.parts[b];
                if (s.role == Role::Thigh || s.role == Role::Shin) {
                    if (at.scale.x != 1.0 || at.scale.y != 1.0) {
                        error = anim.name + ": the IK bends '" + name + "', which cannot scale";
                        return false;
                    }
                    continue;
                }
                Vec2 local = at.pos - s.pos;
                double rot = at.rot;
                if (s.parent >= 0) {
                    // The offset from the parent's joint, in the parent's
                    // turned and scaled axes, less the rest joint.
                    const Placement& parent = key.parts[s.parent];
                    if (parent.scale.x == 0.0 || parent.scale.y == 0.0) {
                        error = anim.name + ": '" + name + "' hangs on a parent scaled to nothing";
                        return false;
                    }
                    const Vec2 d = rotated(at.pos - parent.pos, -parent.rot);
                    local = Vec2{d.x / parent.scale.x, d.y / parent.scale.y} - s.pos;
                    rot = at.rot - parent.rot;
                }
                move.values.push_back(Num(local.x) + "," + Num(local.y));
                turn.values.push_back(Num(rot));
                scale.values.push_back(Num(at.scale.x) + "," + Num(at.scale.y));
            }
            Write_Timeline(out, move, anim, "0,0");
            Write_Timeline(out, turn, anim, "0");
            Write_Timeline(out, scale, anim, "1,1");
        }
        for (int b : rig.draw_order) {
            Timeline part{QuibKeyword::TPart, rig.bones[b].name, {}, true};
            for (const BuiltKey& key : anim.keys)
                part.values.push_back(key.parts[b].visible ? std::to_string(b) : "-1");
            Write_Timeline(out, part, anim, rig.bones[b].hidden ? "-1" : std::to_string(b));
        }
        for (const BuiltKey& key : anim.keys)
            for (const std::string& e : key.events)
                out += quibLineStart(QuibKeyword::TEvent) + Num(key.time) + "," + e + "\n";
    }

    // The figure's mix table, after its animations, as in the flat file.
    if (rig.has_mix_default)
        out += quibLineStart(QuibKeyword::MixDefault) + std::to_string(rig.mix_default) + "\n";
    for (const MixDef& mix : rig.mixes)
        out += quibLineStart(QuibKeyword::Mix) + mix.from + "," + mix.to + "," +
               std::to_string(mix.ms) + "\n";
    text = out;
    return true;
}

bool SkeletonWriter::Write(const std::string& path, const RigDescription& rig,
                           const std::vector<PackedPart>& parts,
                           const std::vector<BuiltAnimation>& animations, std::string& error)
{
    std::string text;
    if (!Text(rig, parts, animations, text, error))
        return false;
    AtomicFile out;
    if (!out.Open(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
        error = out.error;
        return false;
    }
    return true;
}
