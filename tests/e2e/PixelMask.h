// A yes/no flag per pixel (for example "the figure covers this pixel"), its
// bounding box, and how well two shapes overlap.
#pragma once

#include <cstdint>
#include <vector>

// Pixel rectangle; right and bottom are exclusive.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    float centreX() const { return 0.5f * static_cast<float>(left + right); }
    Box grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
};

class PixelMask {
public:
    PixelMask() = default;
    PixelMask(int width, int height);

    bool at(int x, int y) const;
    void set(int x, int y, bool on);
    int count() const;
    Box bounds() const;
    // The part inside `box`, as a mask of the box's size.
    PixelMask crop(const Box& box) const;
    // Left and right swapped.
    PixelMask mirrored() const;
    // Intersection over union of two masks laid over each other at their top
    // left corners; 0 when both are empty.
    static double overlap(const PixelMask& a, const PixelMask& b);

    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
};
