/*
 * Stores one byte per pixel, row by row, and derives boxes, cut-outs and a similarity score from
 * them. The other methods lean on at() and set() accepting coordinates outside the mask, which
 * lets them handle boxes and masks of differing sizes without checks of their own.
 */
#include "tests/e2e/PixelMask.h"

#include <algorithm>

PixelMask::PixelMask(int width, int height)
    : width(width), height(height), bits(static_cast<size_t>(width) * height, 0)
{
}

bool PixelMask::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    return bits[static_cast<size_t>(y) * width + x] != 0;
}

void PixelMask::set(int x, int y, bool on)
{
    if (x >= 0 && y >= 0 && x < width && y < height)
        bits[static_cast<size_t>(y) * width + x] = on ? 1 : 0;
}

int PixelMask::count() const
{
    // Counting the value 1 works because set() stores nothing but 0 or 1.
    return static_cast<int>(std::count(bits.begin(), bits.end(), 1));
}

Box PixelMask::bounds() const
{
    // Starts inside out, so the first set pixel fixes all four sides. If none is set it stays
    // empty and the result is the all-zero box.
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (!at(x, y))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.empty() ? Box{} : box;
}

PixelMask PixelMask::crop(const Box& box) const
{
    // An inverted box gives an empty mask instead of a negative size. Parts of the box beyond this
    // mask read as unset.
    PixelMask part(std::max(box.width(), 0), std::max(box.height(), 0));
    for (int y = 0; y < part.height; y++)
        for (int x = 0; x < part.width; x++)
            part.set(x, y, at(box.left + x, box.top + y));
    return part;
}

PixelMask PixelMask::mirrored() const
{
    PixelMask flipped(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            flipped.set(width - 1 - x, y, at(x, y));
    return flipped;
}

double PixelMask::overlap(const PixelMask& a, const PixelMask& b)
{
    long both = 0;
    long either = 0;
    // Covers the larger extent, so pixels that one mask lacks still count against the match: full
    // single rows of 2 and 3 pixels score 2/3.
    const int w = std::max(a.width, b.width);
    const int h = std::max(a.height, b.height);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const bool p = a.at(x, y);
            const bool q = b.at(x, y);
            both += p && q;
            either += p || q;
        }
    }
    return either > 0 ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}
