// Text output of the figure. Numbers are written in the C locale with at most
// four decimals, so the file is the same on every run.
#include "MotionWriter.h"

#include <cmath>
#include <cstdio>

#include "tools/animtools/AtomicFile.h"

std::string MotionWriter::Number(double v)
{
    if (std::fabs(v) < 0.00005)
        v = 0.0;
    char text[64];
    snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

namespace {

std::string Pair(double a, double b)
{
    return MotionWriter::Number(a) + "," + MotionWriter::Number(b);
}

} // namespace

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

    out.Print("SPRITESHEET_FILENAME,%s\n", rig.sheet.c_str());
    out.Print("NUM_PARTS,%zu\n", n);
    out.Print("ROOT_INDEX,0\n");
    out.Print("NUM_ANIMATIONS,%zu\n", animations.size());
    out.Print("SPRITESHEET_FILENAME,%s\n", rig.sheet.c_str());
    out.Print("TOTAL_NUM_PARTS,%zu\n", n);
    out.Print("ROOT_INDEX,0\n");

    for (size_t i = 0; i < n; i++) {
        const PackedPart& p = parts[i];
        out.Print("PART_INDEX,%zu\n", i);
        out.Print("PART_NAME,%s\n", p.name.c_str());
        out.Print("PART_RECTANGLE,%d,%d,%d,%d\n", p.x, p.y, p.width, p.height);
        out.Print("LOCAL_POINTS_M1M2M3M4");
        for (const Vec2& c : p.corners)
            out.Print(",%s", Pair(c.x, c.y).c_str());
        out.Print("\n");
        const int parent = rig.bones[i].parent < 0 ? 0 : rig.bones[i].parent;
        out.Print("PART_PARENT,%d\n", parent);
    }

    // Slot s shows part s; the slot's ORDER names the slot drawn at drawing position s.
    for (size_t a = 0; a < animations.size(); a++) {
        const BuiltAnimation& anim = animations[a];
        out.Print("ANIMATION_NAME,%s\n", anim.name.c_str());
        out.Print("ANIMATION_NUMBER,%zu\n", a);
        if (anim.looping)
            out.Print("LOOPING,1\n");
        out.Print("ANIMATION_KEY_COUNT,%zu\n", anim.keys.size());
        for (size_t k = 0; k < anim.keys.size(); k++) {
            const BuiltKey& key = anim.keys[k];
            out.Print("KEY,%zu\n", k);
            out.Print("TIME,%d\n", key.time);
            if (key.curve.set) {
                if (key.curve.kind == CurveDef::Linear)
                    out.Print("CURVE,LINEAR\n");
                else if (key.curve.kind == CurveDef::Stepped)
                    out.Print("CURVE,STEPPED\n");
                else
                    out.Print("CURVE,BEZIER,%s,%s\n", Pair(key.curve.x1, key.curve.y1).c_str(),
                              Pair(key.curve.x2, key.curve.y2).c_str());
            }
            for (size_t s = 0; s < n; s++) {
                const Placement& p = key.parts[s];
                out.Print("PART,%zu\n", s);
                out.Print("ORDER,%d\n", rig.draw_order[s]);
                if (!p.visible)
                    out.Print("NOT_ACTIVE,1\n");
                out.Print("K_SCALE,%s\n", Pair(p.scale.x, p.scale.y).c_str());
                out.Print("K_ROT,%s\n", Number(p.rot).c_str());
                out.Print("K_POS,%s\n", Pair(p.pos.x, p.pos.y).c_str());
                out.Print("K_ALPHA,1\n");
                for (int v = 1; v <= 4; v++)
                    out.Print("K_VERT_OFF%d,0,0\n", v);
            }
        }
    }
    // The figure's mix table, after its animations: the figure is the one
    // the body's sheet name made current.
    if (rig.has_mix_default)
        out.Print("MIX_DEFAULT,%d\n", rig.mix_default);
    for (const MixDef& mix : rig.mixes)
        out.Print("MIX,%s,%s,%d\n", mix.from.c_str(), mix.to.c_str(), mix.ms);
    if (!out.Commit()) {
        error = out.error;
        return false;
    }
    return true;
}
