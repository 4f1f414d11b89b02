/*
 * Loads and saves RGBA pictures, cuts rows out of them and measures them against a scene or a
 * brightness limit. The measurements clip their ranges to the picture and look at red, green and
 * blue, not alpha. The two comparisons need pictures of equal size and otherwise report no
 * difference mask or no match.
 */
#include "tests/e2e/Picture.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/TestPictures.h"

bool Picture::load(const std::string& path)
{
    return readRgbaPng(path, width, height, rgba);
}

bool Picture::save(const std::string& path) const
{
    return writeRgbaPng(path, width, height, rgba);
}

Picture Picture::rows(int top, int count) const
{
    Picture part;
    // Clamping top first keeps height - top from going negative. With height 768, top 700 and
    // count 100 the result has 68 rows.
    top = std::clamp(top, 0, height);
    count = std::clamp(count, 0, height - top);
    part.width = width;
    part.height = count;
    const size_t row = static_cast<size_t>(width) * 4;
    part.rgba.assign(rgba.begin() + static_cast<long>(row * top),
                     rgba.begin() + static_cast<long>(row * (top + count)));
    return part;
}

PixelMask Picture::solidDifference(const Picture& scene, int top, int bottom, int threshold,
                                   int radius) const
{
    PixelMask solid(width, height);
    if (scene.width != width || scene.height != height)
        return solid;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    // Summed-area table of the pixels that differ, one row and column of
    // padding: a square is all different when its sum is its area.
    const int w1 = width + 1;
    std::vector<int> sums(static_cast<size_t>(w1) * (height + 1), 0);
    for (int y = top; y < bottom; y++) {
        int row = 0;
        for (int x = 0; x < width; x++) {
            const uint8_t* a = pixel(x, y);
            const uint8_t* b = scene.pixel(x, y);
            int diff = 0;
            for (int c = 0; c < 3; c++)
                diff = std::max(diff, std::abs(a[c] - b[c]));
            // row counts the differing pixels of this line so far; adding the sum from the line
            // above gives the total for the whole rectangle up to here.
            row += diff > threshold;
            sums[static_cast<size_t>(y + 1) * w1 + x + 1] =
                sums[static_cast<size_t>(y) * w1 + x + 1] + row;
        }
    }
    for (int y = bottom; y < height; y++)
        for (int x = 0; x <= width; x++)
            sums[static_cast<size_t>(y + 1) * w1 + x] = sums[static_cast<size_t>(y) * w1 + x];
    const int side = 2 * radius + 1;
    const int area = side * side;
    // Pixels nearer than radius to the band's edge stay unset, as their square would reach outside
    // it: rows 48 to 540 with radius 2 test y from 50 to 537.
    for (int y = top + radius; y < bottom - radius; y++) {
        const size_t y0 = static_cast<size_t>(y - radius) * w1;
        const size_t y1 = static_cast<size_t>(y + radius + 1) * w1;
        for (int x = radius; x < width - radius; x++) {
            const int x0 = x - radius;
            const int x1 = x + radius + 1;
            // Four lookups replace a scan of the square. For x = 10 and radius 2, x0 = 8 and x1 =
            // 13 enclose columns 8 to 12, and the sum must be 25, so a strip four pixels wide
            // vanishes.
            const int inside = sums[y1 + x1] - sums[y0 + x1] - sums[y1 + x0] + sums[y0 + x0];
            solid.set(x, y, inside == area);
        }
    }
    return solid;
}

int Picture::countNearWhite(const Box& box, int minimum) const
{
    int count = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, height); y++) {
        for (int x = std::max(box.left, 0); x < std::min(box.right, width); x++) {
            const uint8_t* p = pixel(x, y);
            if (p[0] >= minimum && p[1] >= minimum && p[2] >= minimum)
                count++;
        }
    }
    return count;
}

double Picture::fractionMatching(const Picture& scene, int top, int bottom, int tolerance) const
{
    if (scene.width != width || scene.height != height)
        return 0.0;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    long matching = 0;
    long total = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* a = pixel(x, y);
            const uint8_t* b = scene.pixel(x, y);
            bool close = true;
            for (int c = 0; c < 3; c++)
                close = close && std::abs(a[c] - b[c]) <= tolerance;
            matching += close;
            total++;
        }
    }
    // An empty row range gives 0.0 instead of dividing by zero.
    return total > 0 ? static_cast<double>(matching) / static_cast<double>(total) : 0.0;
}
