// Shelf packing of the part drawings, rendering and edge-colour bleeding.
#include "SheetPacker.h"

#include <algorithm>
#include <cmath>

#include "PartArt.h"

namespace {

// Packs the drawings of the named parts into one image. Make records each drawing to measure its
// box, places the boxes on shelves, then draws the parts a second time at their places and has
// Unpremultiply_And_Bleed turn the result into plain RGBA. The measured cells and the packed parts
// are both indexed in the order of names, whatever order the shelves are filled in, so the drawing
// pass can pair them up. PartArt::Paint has to draw the same thing in both passes, or the boxes no
// longer fit.
struct Cell {
    int left = 0, top = 0; // rectangle's top-left corner relative to the joint, sheet px
    int width = 0, height = 0;
};

// Records the drawing on an unbounded surface and takes its ink box. An unknown name and a drawing
// without ink both return false, with cell left as it was.
bool Measure(const std::string& name, double scale, Cell& cell)
{
    cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(rec);
    cairo_scale(cr, scale, scale);
    const bool known = PartArt::Paint(name, cr);
    cairo_destroy(cr);
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    cairo_recording_surface_ink_extents(rec, &x, &y, &w, &h);
    cairo_surface_destroy(rec);
    if (!known || w <= 0.0 || h <= 0.0)
        return false;
    const int margin = 2;
    // Rounding outward before adding the margin keeps at least 2 px free around the ink: x = -10.3
    // and w = 24.6 give left -13, right edge 17 and width 30.
    cell.left = static_cast<int>(std::floor(x)) - margin;
    cell.top = static_cast<int>(std::floor(y)) - margin;
    cell.width = static_cast<int>(std::ceil(x + w)) + margin - cell.left;
    cell.height = static_cast<int>(std::ceil(y + h)) + margin - cell.top;
    return true;
}

} // namespace

// On a false return parts may already be partly filled, as the sheet width is checked during
// placement.
bool SheetPacker::Make(const std::vector<std::string>& names, double scale, std::string& error)
{
    std::vector<Cell> cells(names.size());
    for (size_t i = 0; i < names.size(); i++)
        if (!Measure(names[i], scale, cells[i])) {
            error = "no drawing for part '" + names[i] + "'";
            return false;
        }

    // Tallest first, each shelf filled left to right.
    std::vector<size_t> by_height(names.size());
    for (size_t i = 0; i < by_height.size(); i++)
        by_height[i] = i;
    std::stable_sort(by_height.begin(), by_height.end(),
                     [&](size_t a, size_t b) { return cells[a].height > cells[b].height; });

    parts.assign(names.size(), PackedPart());
    int x = GAP, y = GAP, shelf = 0;
    for (size_t i : by_height) {
        const Cell& c = cells[i];
        if (c.width + 2 * GAP > width) {
            error = "part '" + names[i] + "' is wider than the sheet";
            return false;
        }
        // The check above guarantees that a part moved to a fresh shelf fits there.
        if (x + c.width + GAP > width) {
            x = GAP;
            y += shelf + GAP;
            shelf = 0;
        }
        PackedPart& p = parts[i];
        p.name = names[i];
        p.x = x;
        p.y = y;
        p.width = c.width;
        p.height = c.height;
        // Back to unscaled units relative to the joint, margin included: left -13 and width 30 at
        // scale 2 give -6.5 and 8.5.
        const double l = c.left / scale, t = c.top / scale;
        const double r = (c.left + c.width) / scale, b = (c.top + c.height) / scale;
        p.corners[0] = {l, t};
        p.corners[1] = {r, t};
        p.corners[2] = {r, b};
        p.corners[3] = {l, b};
        x += c.width + GAP;
        shelf = std::max(shelf, c.height);
    }
    const int used = y + shelf + GAP;
    // Picks the smallest doubling of 64 that holds the shelves: 300 used rows give 512.
    height = 64;
    while (height < used)
        height *= 2;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 0; i < parts.size(); i++) {
        const PackedPart& p = parts[i];
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, p.width, p.height);
        cairo_clip(cr);
        // Set before the scale, so the shift is in sheet px. It puts the joint where the box's
        // corner lands on the part's place: with p.x 40 and left -13, the joint is at x 53.
        cairo_translate(cr, p.x - cells[i].left, p.y - cells[i].top);
        cairo_scale(cr, scale, scale);
        PartArt::Paint(p.name, cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    Unpremultiply_And_Bleed(surface, rgba);
    cairo_surface_destroy(surface);
    return true;
}

void SheetPacker::Unpremultiply_And_Bleed(cairo_surface_t* surface, std::vector<uint8_t>& rgba)
{
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    std::vector<char> known(static_cast<size_t>(w) * h, 0);

    for (int y = 0; y < h; y++) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; x++) {
            const uint32_t argb = row[x];
            const unsigned a = argb >> 24;
            uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            if (a == 0)
                continue;
            const unsigned c[3] = {(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff};
            // Undoes the premultiplication with rounding: 64 at alpha 128 gives (16320 + 64) / 128
            // = 128.
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<uint8_t>(std::min(255u, (c[k] * 255 + a / 2) / a));
            out[3] = static_cast<uint8_t>(a);
            known[static_cast<size_t>(y) * w + x] = 1;
        }
    }

    // Grow the coloured region one ring of pixels at a time: each ring is the
    // uncoloured neighbours of the previous one, coloured from its neighbours.
    auto index = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
    std::vector<size_t> edge, ring;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (known[index(x, y)])
                edge.push_back(index(x, y));
    // Runs until the whole sheet has colour; without any ink there is no first edge and the sheet
    // stays zero.
    while (!edge.empty()) {
        ring.clear();
        for (size_t i : edge) {
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || known[index(nx, ny)])
                        continue;
                    known[index(nx, ny)] = 2; // queued for this ring
                    ring.push_back(index(nx, ny));
                }
        }
        std::sort(ring.begin(), ring.end());
        // Only neighbours marked 1 are averaged, so pixels of one ring do not affect each other.
        // The ring grew from such pixels, so count is at least 1. Alpha stays 0: only colour
        // spreads, which keeps filtered edges from darkening.
        for (size_t i : ring) {
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            unsigned sum[3] = {0, 0, 0}, count = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || known[index(nx, ny)] != 1)
                        continue;
                    const uint8_t* c = &rgba[index(nx, ny) * 4];
                    for (int k = 0; k < 3; k++)
                        sum[k] += c[k];
                    count++;
                }
            uint8_t* out = &rgba[i * 4];
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<uint8_t>((sum[k] + count / 2) / count);
        }
        for (size_t i : ring)
            known[i] = 1;
        edge.swap(ring);
    }
}
