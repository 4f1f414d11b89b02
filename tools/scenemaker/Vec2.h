// A plain 2-vector of doubles for the tool's geometry (design pixels, y down).
#pragma once

#include <cmath>

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s)
{
    return {a.x * s, a.y * s};
}
inline double length(Vec2 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Turns v by angle radians the way the game turns a part: positive turns +x
// towards +y, which is clockwise on the y-down screen.
inline Vec2 rotated(Vec2 v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
