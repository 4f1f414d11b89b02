// An RGBA picture (rows top first) as the tests see the game's window, with
// the few measurements they make on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/PixelMask.h"

class Picture {
public:
    bool load(const std::string& path);
    bool save(const std::string& path) const;
    bool empty() const { return width == 0 || height == 0; }
    const uint8_t* pixel(int x, int y) const
    {
        return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    }

    // `count` rows from `top`, as a picture of their own.
    Picture rows(int top, int count) const;

    // Pixels of rows [top, bottom) that differ from `scene` (same size) by
    // more than `threshold` in some channel, kept only where every pixel within
    // `radius` differs as well. That drops the one- or two-pixel seams that
    // filtering leaves along the scene's edges and keeps the solid shapes that
    // were drawn over it.
    PixelMask solidDifference(const Picture& scene, int top, int bottom, int threshold,
                              int radius) const;
    // Pixels inside `box` whose three colour channels all reach `minimum`.
    int countNearWhite(const Box& box, int minimum) const;
    // Fraction of the pixels of rows [top, bottom) that lie within `tolerance`
    // of `scene` in every channel.
    double fractionMatching(const Picture& scene, int top, int bottom, int tolerance) const;

    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
