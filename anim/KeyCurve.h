// How the span from one key to the next is eased: straight (the default),
// held until the next key, or a cubic Bezier from (0,0) to (1,1) through two
// control points.
#pragma once

#include <string>
#include <string_view>

struct KeyCurve {
    enum Kind { LINEAR, STEPPED, BEZIER } kind = LINEAR;
    // The kinds as a file spells them, by Kind.
    static constexpr const char* KIND_NAMES[3] = {"LINEAR", "STEPPED", "BEZIER"};
    // Control points of BEZIER: (x1, y1) and (x2, y2). x1 and x2 lie in 0..1
    // (the loader clamps them, Ease clamps again for sets built in code), so
    // x rises with t and the curve is a function of time; y may overshoot.
    float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;

    // The eased fraction for f, the fraction of time from this key to the
    // next. LINEAR returns f itself; STEPPED 0 until f reaches 1; BEZIER
    // takes f clamped into 0..1, solves x(t) = f for t and returns y(t).
    float Ease(float f) const;

    // The kind a file's text names (case counts); false for none.
    static bool KindNamed(std::string_view name, Kind& kind)
    {
        for (int k = LINEAR; k <= BEZIER; k++)
            if (name == KIND_NAMES[k]) {
                kind = static_cast<Kind>(k);
                return true;
            }
        return false;
    }

    // "LINEAR, STEPPED or BEZIER", for messages.
    static std::string KindChoices()
    {
        return std::string(KIND_NAMES[LINEAR]) + ", " + KIND_NAMES[STEPPED] + " or " +
               KIND_NAMES[BEZIER];
    }
};
