// Text output of the figure. Numbers are written in the C locale with at most
// four decimals, so the file is the same on every run.
#include "MotionWriter.h"

#include <cmath>
#include <cstdio>

#include "anim/KeyCurve.h"
#include "anim/QuibKeywords.h"
#include "tools/animtools/AtomicFile.h"

// Gives the shortest text of the rounded value: 1.5 is printed as 1.5000 and returned as 1.5.
std::string MotionWriter::Number(double v)
{
    // Anything that would round to zero becomes plain zero first, so tiny negative values do not
    // print with a minus sign.
    if (std::fabs(v) < 0.00005)
        v = 0.0;
    char text[64];
    snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    // Four decimals are always printed, so this stops at the point at the latest and zeros of the
    // whole part survive: 100.0000 becomes 100. with its point, which the next step removes.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

namespace {

// Two fields of one line, separated by a comma without a space like all the others.
std::string Pair(double a, double b)
{
    return MotionWriter::Number(a) + "," + MotionWriter::Number(b);
}

const char* Name(QuibKeyword id)
{
    return quibKeywordText(id);
}

const char* Name(KeyCurve::Kind kind)
{
    return KeyCurve::KIND_NAMES[kind];
}

} // namespace

// Everything is indexed by bone: parts, rig.draw_order and the parts of every key need an entry
// for each of rig.bones, in the same order.
bool MotionWriter::Write(const std::string& path, const RigDescription& rig,
                         const std::vector<PackedPart>& parts,
                         const std::vector<BuiltAnimation>& animations, std::string& error)
{
    // Print keeps the first failure; Commit puts the file in place only
    // when every line reached it.
    AtomicFile out;
    if (!out.Open(path)) {
        error = out.error;
        return false;
    }
    const size_t n = rig.bones.size();

    out.Print("%s,%s\n", Name(QuibKeyword::SpritesheetFilename), rig.sheet.c_str());
    out.Print("%s,%zu\n", Name(QuibKeyword::NumParts), n);
    out.Print("%s,0\n", Name(QuibKeyword::RootIndex));
    out.Print("%s,%zu\n", Name(QuibKeyword::NumAnimations), animations.size());
    // The sheet name comes a second time to open the body. It makes the figure current, and the
    // parts, animations and mixes below belong to that figure.
    out.Print("%s,%s\n", Name(QuibKeyword::SpritesheetFilename), rig.sheet.c_str());
    out.Print("%s,%zu\n", Name(QuibKeyword::TotalNumParts), n);
    out.Print("%s,0\n", Name(QuibKeyword::RootIndex));

    for (size_t i = 0; i < n; i++) {
        const PackedPart& p = parts[i];
        out.Print("%s,%zu\n", Name(QuibKeyword::PartIndex), i);
        out.Print("%s,%s\n", Name(QuibKeyword::PartName), p.name.c_str());
        out.Print("%s,%d,%d,%d,%d\n", Name(QuibKeyword::PartRectangle), p.x, p.y, p.width,
                  p.height);
        out.Print("%s", Name(QuibKeyword::LocalPoints));
        for (const Vec2& c : p.corners)
            out.Print(",%s", Pair(c.x, c.y).c_str());
        out.Print("\n");
        // A bone without a parent has a negative index here but is written as 0, the number also
        // given as the root index.
        const int parent = rig.bones[i].parent < 0 ? 0 : rig.bones[i].parent;
        out.Print("%s,%d\n", Name(QuibKeyword::PartParent), parent);
    }

    // Slot s shows part s; the slot's ORDER names the slot drawn at drawing position s.
    for (size_t a = 0; a < animations.size(); a++) {
        const BuiltAnimation& anim = animations[a];
        out.Print("%s,%s\n", Name(QuibKeyword::AnimationName), anim.name.c_str());
        out.Print("%s,%zu\n", Name(QuibKeyword::AnimationNumber), a);
        // The line is left out for an animation that plays once; no 0 is written.
        if (anim.looping)
            out.Print("%s,1\n", Name(QuibKeyword::Looping));
        out.Print("%s,%zu\n", Name(QuibKeyword::AnimationKeyCount), anim.keys.size());
        for (size_t k = 0; k < anim.keys.size(); k++) {
            const BuiltKey& key = anim.keys[k];
            out.Print("%s,%zu\n", Name(QuibKeyword::Key), k);
            out.Print("%s,%d\n", Name(QuibKeyword::Time), key.time);
            // A curve is written only where it was set. Bezier handles go out as x1,y1,x2,y2 after
            // the kind's name.
            if (key.curve.set) {
                if (key.curve.kind == CurveDef::Linear)
                    out.Print("%s,%s\n", Name(QuibKeyword::Curve), Name(KeyCurve::LINEAR));
                else if (key.curve.kind == CurveDef::Stepped)
                    out.Print("%s,%s\n", Name(QuibKeyword::Curve), Name(KeyCurve::STEPPED));
                else
                    out.Print("%s,%s,%s,%s\n", Name(QuibKeyword::Curve), Name(KeyCurve::BEZIER),
                              Pair(key.curve.x1, key.curve.y1).c_str(),
                              Pair(key.curve.x2, key.curve.y2).c_str());
            }
            // Each key lists every part in full, hidden ones included, so no slot depends on an
            // earlier key.
            for (size_t s = 0; s < n; s++) {
                const Placement& p = key.parts[s];
                out.Print("%s,%zu\n", Name(QuibKeyword::Part), s);
                // The order comes from the rig, so it is the same in all keys and animations. If
                // draw_order[0] is 3, slot 3 is drawn at position 0.
                out.Print("%s,%d\n", Name(QuibKeyword::Order), rig.draw_order[s]);
                if (!p.visible)
                    out.Print("%s,1\n", Name(QuibKeyword::NotActive));
                out.Print("%s,%s\n", Name(QuibKeyword::KScale), Pair(p.scale.x, p.scale.y).c_str());
                // Absolute radians, as Pose left them. Rounding to four decimals is off by at most
                // 0.00005, about 0.01 px at 200 px from the joint.
                out.Print("%s,%s\n", Name(QuibKeyword::KRot), Number(p.rot).c_str());
                out.Print("%s,%s\n", Name(QuibKeyword::KPos), Pair(p.pos.x, p.pos.y).c_str());
                // Alpha is constant; hiding a part is done by the NotActive line alone.
                out.Print("%s,1\n", Name(QuibKeyword::KAlpha));
                // The corner offsets are all zero, so a part is moved, turned and scaled but its
                // corners are never pulled out of shape.
                for (QuibKeyword corner : {QuibKeyword::KVertOff1, QuibKeyword::KVertOff2,
                                           QuibKeyword::KVertOff3, QuibKeyword::KVertOff4})
                    out.Print("%s,0,0\n", Name(corner));
            }
        }
    }
    // The figure's mix table, after its animations: the figure is the one
    // the body's sheet name made current.
    if (rig.has_mix_default)
        out.Print("%s,%d\n", Name(QuibKeyword::MixDefault), rig.mix_default);
    // Mixes refer to animations by name and not by number, so reordering the animations leaves
    // these lines unchanged.
    for (const MixDef& mix : rig.mixes)
        out.Print("%s,%s,%s,%d\n", Name(QuibKeyword::Mix), mix.from.c_str(), mix.to.c_str(),
                  mix.ms);
    // No Print result is checked above, so a failed write is reported only here.
    if (!out.Commit()) {
        error = out.error;
        return false;
    }
    return true;
}
