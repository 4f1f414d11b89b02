// Drawing of the background, back to front. Scattered details (trees, grass,
// pebbles, glints) come from a fixed pseudo-random sequence, so every run draws
// the same picture.
#include "SceneArt.h"

#include <cmath>

#include <cairo.h>

#include "Paint.h"

namespace {

// Paints a layered landscape into a cairo image and hands it over as RGBA bytes. SceneArt::Paint
// calls the layer functions from the sky forward to the water, and that order matters: later
// layers cover the lower parts of earlier ones, many of which run on past what stays visible. Each
// layer that scatters details seeds its own generator, so a change in one layer leaves the random
// numbers of the others as they were. The path and water levels below tie Path, Bank and Water
// together.
const double W = SceneArt::WIDTH;
const double PATH_TOP = 512.0;
const double PATH_BOTTOM = 546.0;
const double WATER_TOP = 553.0;

// A small linear congruential generator: the same numbers on every machine.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : state(seed) {}
    double Next() // 0 <= value < 1
    {
        // Relies on unsigned overflow wrapping modulo 2^32. The lowest 8 bits, the least random in
        // a generator of this kind, are dropped and the other 24 are divided by 2^24: a state of
        // 0x80000000 gives 0.5, and the largest result stays just under 1.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t state;
};

// The gradient ends at y 470; below that cairo carries on the last stop's colour, so the whole
// picture becomes opaque. Paint depends on this when it sets alpha to 255 without reading it.
void Sky(cairo_t* cr)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, 0.0, 0.0, 470.0);
    const struct {
        double at;
        unsigned rgb;
    } stops[] = {
        {0.00, 0x1b2f57}, {0.30, 0x2f548c}, {0.58, 0x6f8fc0},
        {0.80, 0xc7b7c6}, {0.92, 0xf2c99e}, {1.00, 0xf7d7a6},
    };
    for (const auto& s : stops) {
        const Rgb c = Hex(s.rgb);
        cairo_pattern_add_color_stop_rgb(p, s.at, c.r, c.g, c.b);
    }
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_paint(cr);

    // A few early stars high up on the right, kept out of the help text's
    // strip along the top left.
    Scatter rnd(7);
    for (int i = 0; i < 26; i++) {
        const double x = rnd.Range(560.0, 1010.0), y = rnd.Range(12.0, 130.0);
        const double r = rnd.Range(0.6, 1.3);
        // Tested before the ellipse is added, so a skipped star leaves no path behind: one at
        // (700, 30) is dropped, one at (700, 60) stays.
        if (x < 820.0 && y < 48.0)
            continue;
        Ellipse(cr, x, y, r, r);
        Set_Colour(cr, Hex(0xfff4dc), rnd.Range(0.35, 0.8));
        cairo_fill(cr);
    }
}

// Has to come before Mountains: the disc spans y 342 to 402, and the far range stands at about y
// 355 at x 792, so only the top 13 px or so remain in view.
void Sun(cairo_t* cr)
{
    const double x = 792.0, y = 372.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 20.0, x, y, 260.0);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1.0, 0.93, 0.72, 0.75);
    // Offsets run from radius 20 to 260, so 0.35 lies 20 + 0.35 * 240 = 104 px out. The last stop
    // has alpha 0, which leaves the sky beyond the glow unchanged.
    cairo_pattern_add_color_stop_rgba(glow, 0.35, 1.0, 0.82, 0.6, 0.25);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 1.0, 0.8, 0.6, 0.0);
    cairo_set_source(cr, glow);
    cairo_pattern_destroy(glow);
    cairo_paint(cr);
    Ellipse(cr, x, y, 30.0, 30.0);
    Set_Colour(cr, Hex(0xfff3d2));
    cairo_fill(cr);
}

void Cloud(cairo_t* cr, double x, double y, double s, double alpha)
{
    const struct {
        double dx, dy, r;
    } puffs[] = {
        {-38, 4, 16}, {-18, -6, 22}, {6, -12, 26}, {30, -4, 20}, {50, 5, 14}, {0, 6, 18},
    };
    // The puffs are filled opaque into a group that is blended once, so alpha fades the cloud as a
    // whole. s scales offsets, radii and gradient together.
    cairo_push_group(cr);
    for (const auto& p : puffs)
        Ellipse(cr, x + p.dx * s, y + p.dy * s, p.r * s * 1.25, p.r * s);
    Set_Vertical(cr, y - 34 * s, Hex(0xfbe7dc), y + 22 * s, Hex(0xb8a6c4));
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// A ridge line through the given peaks, filled down to the bottom of the picture.
void Ridge(cairo_t* cr, const double* xs, const double* ys, int count, Rgb top, Rgb bottom,
           double y_top, double y_bottom)
{
    // The outline starts at x -10, so xs[0] has to be -10 too; the points must run left to right,
    // and count must match both arrays.
    cairo_move_to(cr, -10.0, SceneArt::HEIGHT);
    cairo_line_to(cr, -10.0, ys[0]);
    for (int i = 0; i + 1 < count; i++) {
        // Both handles sit halfway across, each at the height of its own end point, so the line is
        // level at the points and the curves join without a kink. From (120, 396) to (260, 414)
        // the handles are (190, 396) and (190, 414).
        const double mx = (xs[i] + xs[i + 1]) / 2.0;
        cairo_curve_to(cr, mx, ys[i], mx, ys[i + 1], xs[i + 1], ys[i + 1]);
    }
    cairo_line_to(cr, W + 10.0, SceneArt::HEIGHT);
    cairo_close_path(cr);
    Set_Vertical(cr, y_top, top, y_bottom, bottom);
    cairo_fill(cr);
}

void Mountains(cairo_t* cr)
{
    // Far range with snow caps, pale in the haze.
    cairo_move_to(cr, -10.0, 470.0);
    const double peaks[][2] = {{-10, 392}, {70, 352},  {150, 385}, {250, 318}, {340, 372},
                               {420, 346}, {520, 392}, {610, 336}, {700, 380}, {780, 350},
                               {880, 396}, {960, 340}, {1034, 372}};
    for (const auto& p : peaks)
        cairo_line_to(cr, p[0], p[1]);
    cairo_line_to(cr, 1034.0, 470.0);
    cairo_close_path(cr);
    Set_Vertical(cr, 318.0, Hex(0x8d8fbf), 460.0, Hex(0xc2b4c8));
    cairo_fill(cr);
    for (const auto& p : peaks) {
        if (p[1] > 360.0)
            continue;
        cairo_move_to(cr, p[0], p[1]);
        cairo_line_to(cr, p[0] - 20.0, p[1] + 18.0);
        cairo_line_to(cr, p[0] - 8.0, p[1] + 14.0);
        cairo_line_to(cr, p[0], p[1] + 20.0);
        cairo_line_to(cr, p[0] + 9.0, p[1] + 13.0);
        cairo_line_to(cr, p[0] + 21.0, p[1] + 19.0);
        cairo_close_path(cr);
        Set_Colour(cr, Hex(0xeee6f0), 0.85);
        cairo_fill(cr);
    }
    const double xs[] = {-10, 120, 260, 420, 560, 700, 860, 1034};
    const double ys[] = {420, 396, 414, 392, 410, 398, 418, 404};
    Ridge(cr, xs, ys, 8, Hex(0x7b86b0), Hex(0x9ea4bd), 390.0, 470.0);
}

// base is the y of the foot. w places the curve handles, not the edge: halfway along, the outline
// is 0.375 * (w + 1.05 * w), about 0.77 * w, from the axis, so a height of 118 gives a tree some
// 31 px wide.
void Poplar(cairo_t* cr, double x, double base, double height, Rgb colour)
{
    const double w = height * 0.17;
    cairo_move_to(cr, x, base - height);
    cairo_curve_to(cr, x + w, base - height * 0.7, x + w * 1.05, base - height * 0.2, x, base);
    cairo_curve_to(cr, x - w * 1.05, base - height * 0.2, x - w, base - height * 0.7, x,
                   base - height);
    cairo_close_path(cr);
    Set_Horizontal(cr, x - w, Shade(colour, 1.18), x + w, Shade(colour, 0.82));
    cairo_fill(cr);
}

// Measures are fractions of size, so a tree keeps its proportions. The seven apples take 14
// numbers from the caller's generator; changing their count moves the trees that Hills plants
// afterwards.
void Apple_Tree(cairo_t* cr, double x, double base, double size, Rgb leaves, Scatter& rnd)
{
    cairo_rectangle(cr, x - size * 0.07, base - size * 0.55, size * 0.14, size * 0.55);
    Set_Colour(cr, Hex(0x5b3b2a));
    cairo_fill(cr);
    const double cy = base - size * 0.85;
    Ellipse(cr, x - size * 0.22, cy + size * 0.08, size * 0.34, size * 0.28);
    Ellipse(cr, x + size * 0.24, cy + size * 0.06, size * 0.32, size * 0.27);
    Ellipse(cr, x, cy - size * 0.12, size * 0.38, size * 0.32);
    Set_Vertical(cr, cy - size * 0.45, Shade(leaves, 1.2), cy + size * 0.35, Shade(leaves, 0.8));
    cairo_fill(cr);
    for (int i = 0; i < 7; i++) {
        const double ax = x + rnd.Range(-0.45, 0.45) * size;
        const double ay = cy + rnd.Range(-0.3, 0.25) * size;
        const double r = size * 0.045;
        Ellipse(cr, ax, ay, r, r);
        Set_Colour(cr, Hex(0xe0443a));
        cairo_fill(cr);
    }
}

// x is the left wall and base the ground line. With w 22 and h 14 on base 414, the wall top is at
// 400 and the roof tip at 400 - 0.45 * 22 = 390.1.
void House(cairo_t* cr, double x, double base, double w, double h, Rgb wall, Rgb roof)
{
    cairo_rectangle(cr, x, base - h, w, h);
    Set_Colour(cr, wall);
    cairo_fill(cr);
    cairo_move_to(cr, x - 3.0, base - h);
    cairo_line_to(cr, x + w / 2.0, base - h - w * 0.45);
    cairo_line_to(cr, x + w + 3.0, base - h);
    cairo_close_path(cr);
    Set_Colour(cr, roof);
    cairo_fill(cr);
    cairo_rectangle(cr, x + w * 0.3, base - h * 0.62, w * 0.18, h * 0.26);
    Set_Colour(cr, Hex(0xffd98a));
    cairo_fill(cr);
}

void Village(cairo_t* cr)
{
    // Church with a spire and a few houses on the far hill, right of centre.
    const double base = 414.0;
    const Rgb wall = Hex(0xd9c6b8), roof = Hex(0xa0525a);
    House(cr, 610.0, base, 22.0, 14.0, wall, roof);
    House(cr, 636.0, base + 2.0, 18.0, 12.0, Shade(wall, 0.93), Shade(roof, 0.9));
    cairo_rectangle(cr, 662.0, base - 46.0, 12.0, 48.0);
    Set_Colour(cr, Shade(wall, 1.05));
    cairo_fill(cr);
    cairo_move_to(cr, 660.0, base - 46.0);
    cairo_line_to(cr, 668.0, base - 76.0);
    cairo_line_to(cr, 676.0, base - 46.0);
    cairo_close_path(cr);
    Set_Colour(cr, Shade(roof, 0.85));
    cairo_fill(cr);
    cairo_rectangle(cr, 665.5, base - 38.0, 5.0, 7.0);
    Set_Colour(cr, Hex(0x6a4a52));
    cairo_fill(cr);
    House(cr, 680.0, base + 1.0, 26.0, 15.0, wall, roof);
    House(cr, 712.0, base + 3.0, 17.0, 11.0, Shade(wall, 0.9), roof);
}

void Hills(cairo_t* cr)
{
    const double xs1[] = {-10, 150, 330, 520, 700, 880, 1034};
    const double ys1[] = {440, 418, 436, 420, 412, 432, 420};
    Ridge(cr, xs1, ys1, 7, Hex(0x5f8a78), Hex(0x4d7a66), 410.0, 500.0);
    Village(cr);

    // Poplars along the far hill: tall, narrow shapes that mirror well.
    Scatter rnd(11);
    const double groups[][2] = {{70, 3}, {250, 4}, {450, 2}, {560, 3}, {760, 2}, {930, 4}};
    for (const auto& g : groups) {
        for (int i = 0; i < static_cast<int>(g[1]); i++) {
            const double x = g[0] + i * 17.0 + rnd.Range(-4.0, 4.0);
            const double h = rnd.Range(46.0, 74.0);
            Poplar(cr, x, 436.0 + rnd.Range(-6.0, 6.0), h, Hex(0x3f6a4e));
        }
    }

    // Nearer orchard meadow.
    const double xs2[] = {-10, 180, 400, 620, 820, 1034};
    const double ys2[] = {470, 456, 472, 460, 470, 458};
    Ridge(cr, xs2, ys2, 6, Hex(0x7fae5a), Hex(0x5f9446), 450.0, 520.0);
    Scatter trees(23);
    for (int i = 0; i < 11; i++) {
        const double x = 30.0 + i * 92.0 + trees.Range(-18.0, 18.0);
        // Slot 5, at 490 plus or minus 18, is always dropped; slot 6, at 582, is dropped only when
        // its offset takes it below 580. A dropped slot uses up just its x number.
        if (x > 420.0 && x < 580.0)
            continue; // keep the space behind the character calm
        Apple_Tree(cr, x, 480.0 + trees.Range(-6.0, 8.0), trees.Range(34.0, 44.0), Hex(0x4f8a3c),
                   trees);
    }
    // Two dark cypresses framing the scene.
    Poplar(cr, 140.0, 506.0, 118.0, Hex(0x2f5a3c));
    // The feet of these four lie at 506 and 508, but Path starts the verge at 490 and covers their
    // lowest part.
    Poplar(cr, 162.0, 508.0, 92.0, Hex(0x33603f));
    Poplar(cr, 880.0, 506.0, 126.0, Hex(0x2f5a3c));
    Poplar(cr, 903.0, 508.0, 96.0, Hex(0x33603f));
}

// The verge runs to y 516, 4 px past PATH_TOP, so that no gap shows under the wavy edge, whose
// lowest handle is also at 516.
void Path(cairo_t* cr)
{
    // Grass verge down to the path.
    cairo_rectangle(cr, 0.0, 490.0, W, PATH_TOP - 486.0);
    Set_Vertical(cr, 490.0, Hex(0x6ea24d), PATH_TOP, Hex(0x5a9140));
    cairo_fill(cr);
    // The sandy path, a little wavy at its top edge.
    cairo_move_to(cr, 0.0, PATH_BOTTOM + 2.0);
    cairo_line_to(cr, 0.0, PATH_TOP + 2.0);
    for (double x = 0.0; x < W; x += 64.0)
        cairo_curve_to(cr, x + 21.0, PATH_TOP - 2.0, x + 43.0, PATH_TOP + 4.0, x + 64.0,
                       PATH_TOP + 1.0);
    cairo_line_to(cr, W, PATH_BOTTOM + 2.0);
    cairo_close_path(cr);
    Set_Vertical(cr, PATH_TOP, Hex(0xe2c58f), PATH_BOTTOM, Hex(0xc9a56e));
    cairo_fill(cr);

    // Pebbles, tufts and flowers share this generator in that order, so changing the number of
    // pebbles also moves the tufts and flowers.
    Scatter rnd(31);
    // Pebbles and wheel ruts.
    for (int i = 0; i < 70; i++) {
        const double x = rnd.Range(0.0, W), y = rnd.Range(PATH_TOP + 6.0, PATH_BOTTOM - 3.0);
        Ellipse(cr, x, y, rnd.Range(1.2, 2.8), rnd.Range(0.8, 1.6));
        Set_Colour(cr, Hex(0xa98a5c), rnd.Range(0.4, 0.8));
        cairo_fill(cr);
    }
    for (double y : {PATH_TOP + 12.0, PATH_BOTTOM - 9.0}) {
        cairo_move_to(cr, 0.0, y);
        for (double x = 0.0; x < W; x += 128.0)
            cairo_curve_to(cr, x + 40.0, y - 1.5, x + 88.0, y + 1.5, x + 128.0, y);
        Set_Colour(cr, Hex(0xb89462), 0.35);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }
    // Grass tufts and flowers along the verge.
    for (int i = 0; i < 150; i++) {
        const double x = rnd.Range(0.0, W), y = rnd.Range(PATH_TOP - 6.0, PATH_TOP + 3.0);
        const double h = rnd.Range(4.0, 9.0);
        cairo_move_to(cr, x - 2.0, y);
        cairo_line_to(cr, x - 3.0, y - h);
        cairo_line_to(cr, x, y - 1.0);
        cairo_line_to(cr, x + 2.5, y - h * 0.8);
        cairo_line_to(cr, x + 2.0, y);
        cairo_close_path(cr);
        Set_Colour(cr, Hex(rnd.Next() < 0.5 ? 0x4f8a38 : 0x6aa84a));
        cairo_fill(cr);
    }
    const unsigned petals[] = {0xfff3f0, 0xffd34d, 0xf07fa0};
    for (int i = 0; i < 40; i++) {
        const double x = rnd.Range(0.0, W), y = rnd.Range(494.0, PATH_TOP - 4.0);
        Ellipse(cr, x, y, 1.8, 1.8);
        Set_Colour(cr, Hex(petals[i % 3]));
        cairo_fill(cr);
    }
}

void Bank(cairo_t* cr)
{
    // Earth bank with stones, from the path down into the lake.
    cairo_rectangle(cr, 0.0, PATH_BOTTOM, W, WATER_TOP + 3.0 - PATH_BOTTOM);
    Set_Vertical(cr, PATH_BOTTOM, Hex(0x8a6544), WATER_TOP + 3.0, Hex(0x5a3f2e));
    cairo_fill(cr);
    Scatter rnd(43);
    // Each step moves x by a stone and its gap, 13 to 30 px in all, so the loop ends. It starts
    // left of the picture and goes on past the right edge, so the row spans the full width.
    for (double x = -6.0; x < W + 10.0;) {
        const double w = rnd.Range(12.0, 26.0);
        const double y = rnd.Range(PATH_BOTTOM + 1.0, PATH_BOTTOM + 4.0);
        Rounded_Rect(cr, x, y, w, WATER_TOP + 2.0 - y, 3.5);
        Set_Vertical(cr, y, Hex(0xa59a8c), WATER_TOP + 2.0, Hex(0x6f665f));
        Fill_Keep(cr);
        Outline(cr, Hex(0x4c3b33), 1.0);
        x += w + rnd.Range(1.0, 4.0);
    }
}

void Water(cairo_t* cr)
{
    cairo_rectangle(cr, 0.0, WATER_TOP, W, SceneArt::HEIGHT - WATER_TOP);
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, WATER_TOP, 0.0, SceneArt::HEIGHT);
    const struct {
        double at;
        unsigned rgb;
    } stops[] = {
        {0.0, 0x6d8fb4},
        {0.25, 0x456f9c},
        {0.7, 0x2a4f7c},
        {1.0, 0x1c3658},
    };
    for (const auto& s : stops) {
        const Rgb c = Hex(s.rgb);
        cairo_pattern_add_color_stop_rgb(p, s.at, c.r, c.g, c.b);
    }
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    // A thin bright edge where the bank meets the water.
    cairo_rectangle(cr, 0.0, WATER_TOP, W, 1.5);
    Set_Colour(cr, Hex(0xcfe0ee), 0.55);
    cairo_fill(cr);

    // Ripple strokes, denser and longer nearer the viewer, and the sun's glitter.
    Scatter rnd(59);
    for (int i = 0; i < 220; i++) {
        const double t = rnd.Next();
        // Squaring t crowds the strokes toward the bank: t = 0.5 gives 561 + 0.25 * 207 = 612.75.
        // The same t sets the size, up to 28 px long and 1.75 px wide there, and nearly 48 by 2.5
        // at the bottom.
        const double y = WATER_TOP + 8.0 + t * t * (SceneArt::HEIGHT - WATER_TOP - 8.0);
        const double len = 8.0 + 40.0 * t * rnd.Next();
        const double x = rnd.Range(-20.0, W);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + len, y);
        Set_Colour(cr, Hex(0xbcd4ea), 0.12 + 0.2 * rnd.Next());
        cairo_set_line_width(cr, 1.0 + 1.5 * t);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 70; i++) {
        const double y = rnd.Range(WATER_TOP + 10.0, SceneArt::HEIGHT - 4.0);
        // The glitter widens from 23.5 px either side at y 563 to about 94 at y 764. Its centre,
        // 792, repeats the x in Sun, so the two have to move together.
        const double spread = 20.0 + (y - WATER_TOP) * 0.35;
        const double x = 792.0 + rnd.Range(-spread, spread);
        cairo_move_to(cr, x - 6.0, y);
        cairo_line_to(cr, x + 6.0 + rnd.Range(0.0, 10.0), y);
        Set_Colour(cr, Hex(0xffe7b8), rnd.Range(0.25, 0.6));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
}

} // namespace

// Draws the layers, then splits cairo's 32-bit pixels into separate bytes. Whatever rgba held
// before is replaced.
void SceneArt::Paint(std::vector<uint8_t>& rgba)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WIDTH, HEIGHT);
    cairo_t* cr = cairo_create(surface);
    Sky(cr);
    Sun(cr);
    Cloud(cr, 300.0, 150.0, 1.2, 0.85);
    Cloud(cr, 640.0, 205.0, 0.9, 0.75);
    Cloud(cr, 930.0, 140.0, 1.0, 0.7);
    Cloud(cr, 90.0, 265.0, 0.8, 0.65);
    Mountains(cr);
    Hills(cr);
    Path(cr);
    Bank(cr);
    Water(cr);
    cairo_destroy(cr);
    // Cairo has to finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);

    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Alpha is filled in here, and the loop writes only R, G and B. On opaque pixels cairo's
    // premultiplied colours equal the plain ones, so no division is needed.
    rgba.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 255);
    for (int y = 0; y < HEIGHT; y++) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < WIDTH; x++) {
            uint8_t* out = &rgba[(static_cast<size_t>(y) * WIDTH + x) * 4];
            out[0] = static_cast<uint8_t>(row[x] >> 16);
            out[1] = static_cast<uint8_t>(row[x] >> 8);
            out[2] = static_cast<uint8_t>(row[x]);
        }
    }
    // The data pointer belongs to the surface, so this must come after the copy.
    cairo_surface_destroy(surface);
}
