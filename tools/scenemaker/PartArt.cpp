// Drawings of Cider's parts: a kid in a red apple beanie, a yellow jumper,
// blue dungarees and red shoes, outlined in dark plum.
#include "PartArt.h"

#include <cmath>

#include "Paint.h"

namespace {

// Draws the body parts with Cairo, in coordinates centred on the part's own joint. PartArt::Paint
// picks a routine by name and brackets it with cairo_save and cairo_restore; arms, legs and feet
// also get a brightness factor, so near and far versions share one drawing. Within a routine
// shapes go down from back to front, later ones hiding the joins of earlier ones. The usual cycle
// is path, source, Fill_Keep, Outline: Fill_Keep leaves the path for the stroke, and Outline
// clears it for the next shape. Where no stroke follows, cairo_fill or cairo_new_path has to empty
// the path instead.
const Rgb INK = Hex(0x3a2330);
const double LINE = 2.2;
const Rgb SKIN = Hex(0xf7cda6);
const Rgb SKIN_SHADOW = Hex(0xe6a883);
const Rgb BLUSH = Hex(0xf08a84);
const Rgb HAIR = Hex(0x7b4628);
const Rgb BEANIE = Hex(0xd9433a);
const Rgb JUMPER = Hex(0xf4b63f);
const Rgb DENIM = Hex(0x3f67a8);
const Rgb SHOE = Hex(0xc9392f);
const Rgb SOLE = Hex(0xf3e6d0);
const Rgb BRASS = Hex(0xf2d06b);
const Rgb STEM = Hex(0x6e4424);
const Rgb LEAF = Hex(0x5fb04a);
const Rgb WHITE = Hex(0xffffff);
const Rgb PUPIL = Hex(0x2a1b25);
const double FAR = 0.84; // far-side limbs sit in the torso's shadow

// Soft volume: lighter towards the front (-x), darker at the back.
void Fill_Rounded(cairo_t* cr, double x0, double x1, Rgb base)
{
    // x0 has to be the front edge, or the light falls on the back. The path is still there on
    // return, so the caller outlines it or drops it with cairo_new_path.
    Set_Horizontal(cr, x0, Shade(base, 1.12), x1, Shade(base, 0.88));
    Fill_Keep(cr);
}

// The stroke is centred on the capsule's edge, so half of LINE lies outside it: a limb 15 wide
// measures 17.2 with its ink.
void Limb(cairo_t* cr, double length, double width, Rgb colour)
{
    Capsule(cr, length, width);
    Fill_Rounded(cr, -width / 2, width / 2, colour);
    Outline(cr, INK, LINE);
}

// The crease is darkened from the already shaded jumper colour, so it stays darker than the sleeve
// on the far arm too.
void Upper_Arm(cairo_t* cr, double shade)
{
    const Rgb jumper = Shade(JUMPER, shade);
    Limb(cr, 24.0, 15.0, jumper);
    // A crease towards the elbow.
    cairo_move_to(cr, -3.0, 19.0);
    cairo_curve_to(cr, -1.0, 21.0, 2.0, 21.0, 4.0, 19.5);
    Outline(cr, Shade(jumper, 0.75), 1.2);
}

// Paints hand, thumb, sleeve and cuff in that order. The hand spans y 14.3 to 28.7 and the cuff
// 10.5 to 16.5, so the cuff hides the top of the hand; moving one means checking that they still
// overlap.
void Forearm(cairo_t* cr, double shade)
{
    const Rgb jumper = Shade(JUMPER, shade);
    const Rgb skin = Shade(SKIN, shade);
    // Mitten hand first, so the cuff overlaps it.
    Ellipse(cr, 0.0, 21.5, 6.8, 7.2);
    Fill_Rounded(cr, -7.0, 7.0, skin);
    Outline(cr, INK, LINE);
    // Thumb, on the front side.
    Ellipse(cr, -5.6, 18.5, 2.8, 3.6);
    Set_Colour(cr, skin);
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);
    Limb(cr, 12.0, 13.5, jumper);
    // Ribbed cuff.
    Rounded_Rect(cr, -7.6, 10.5, 15.2, 6.0, 2.5);
    Set_Colour(cr, Shade(jumper, 0.86));
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);
}

void Thigh(cairo_t* cr, double shade)
{
    const Rgb denim = Shade(DENIM, shade);
    Limb(cr, 39.0, 21.0, denim);
    // Seam stitching down the side.
    const double dash[] = {2.2, 2.0};
    // One stitch and its gap take 4.2 units, so the seam of 36 units shows nine dashes.
    cairo_set_dash(cr, dash, 2, 0.0);
    cairo_move_to(cr, 5.5, 2.0);
    cairo_line_to(cr, 5.5, 38.0);
    Outline(cr, Shade(denim, 1.35), 1.0);
    // Dashes belong to the Cairo state, not to the path. A count of 0 brings back solid lines,
    // which later strokes would otherwise lack until the caller's cairo_restore.
    cairo_set_dash(cr, nullptr, 0, 0.0);
}

// The cuff is 21 wide against the limb's 19, so it stands out by 1 on both sides, and its gradient
// covers exactly its own height, 28 to 36.5.
void Shin(cairo_t* cr, double shade)
{
    const Rgb denim = Shade(DENIM, shade);
    Limb(cr, 36.0, 19.0, denim);
    // Rolled-up cuff.
    Rounded_Rect(cr, -10.5, 28.0, 21.0, 8.5, 3.5);
    Set_Vertical(cr, 28.0, Shade(denim, 1.3), 36.5, Shade(denim, 1.05));
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);
}

// Paints the upper first, so the sole can cover its flat lower edge. The sole's rectangle ends at
// 5.6 + 4.3 = 9.9, and half of LINE adds 1.1, which gives the y 11 named below; changing LINE or
// the rectangle moves that ground contact.
void Foot(cairo_t* cr, double shade)
{
    const Rgb shoe = Shade(SHOE, shade);
    const Rgb sole = Shade(SOLE, shade);
    // Upper: round toe forward (-x), heel at the back. The sole's ink ends at y 11.
    cairo_move_to(cr, 8.5, 7.0);
    cairo_curve_to(cr, 10.0, 1.0, 9.0, -6.0, 3.0, -7.0);
    cairo_curve_to(cr, -2.0, -7.5, -5.0, -4.0, -9.0, -3.0);
    cairo_curve_to(cr, -17.0, -2.0, -22.5, 1.0, -22.5, 6.0);
    cairo_line_to(cr, -22.5, 7.0);
    // Closing runs straight back to the heel at y 7, below the sole's top at 5.6, so the seam
    // between the two stays hidden.
    cairo_close_path(cr);
    Set_Vertical(cr, -7.0, Shade(shoe, 1.15), 7.0, Shade(shoe, 0.85));
    Fill_Keep(cr);
    Outline(cr, INK, LINE);
    // Sole.
    Rounded_Rect(cr, -23.5, 5.6, 33.2, 4.3, 2.0);
    Set_Colour(cr, sole);
    Fill_Keep(cr);
    Outline(cr, INK, LINE);
    // Toe cap line and a lace.
    cairo_move_to(cr, -13.0, -1.5);
    cairo_curve_to(cr, -11.0, 1.0, -11.0, 3.5, -12.5, 5.5);
    Outline(cr, Shade(shoe, 0.7), 1.3);
    Ellipse(cr, -3.0, -3.5, 2.2, 1.5);
    Set_Colour(cr, WHITE, 0.9);
    // cairo_fill empties the path, so the lace gets no ink and doesn't run into the shine.
    cairo_fill(cr);
    // Shine on the toe.
    Ellipse(cr, -17.5, 0.5, 2.6, 1.4);
    Set_Colour(cr, WHITE, 0.45);
    cairo_fill(cr);
}

// The silhouette is built three times, because filling, clipping and outlining each need it and
// other paths come between. Clothes are painted inside the clip and may overshoot the body;
// buttons, collar and the final ink come after it.
void Torso(cairo_t* cr)
{
    // The whole silhouette: shoulders at the top, round seat at the bottom.
    auto silhouette = [cr]() {
        cairo_new_path(cr);
        cairo_move_to(cr, -6.0, -55.0);
        cairo_curve_to(cr, -17.0, -55.0, -22.0, -49.0, -22.5, -40.0);
        cairo_curve_to(cr, -23.5, -24.0, -25.5, -6.0, -24.5, 3.0);
        cairo_curve_to(cr, -23.5, 11.0, -12.0, 13.5, 0.0, 13.5);
        cairo_curve_to(cr, 12.0, 13.5, 23.5, 11.0, 24.5, 3.0);
        cairo_curve_to(cr, 25.5, -6.0, 23.5, -24.0, 22.5, -40.0);
        cairo_curve_to(cr, 22.0, -49.0, 17.0, -55.0, 6.0, -55.0);
        cairo_close_path(cr);
    };
    silhouette();
    Fill_Rounded(cr, -25.0, 25.0, JUMPER);
    cairo_new_path(cr);

    cairo_save(cr);
    silhouette();
    cairo_clip(cr);
    // Dungarees: trousers round the hips and a bib on the front of the chest.
    cairo_rectangle(cr, -30.0, -17.0, 60.0, 40.0);
    Fill_Rounded(cr, -25.0, 25.0, DENIM);
    // Fill_Keep has left the hip rectangle in the path. Without this it would be filled and
    // outlined together with the bib.
    cairo_new_path(cr);
    Rounded_Rect(cr, -21.0, -40.0, 25.0, 26.0, 4.0);
    Fill_Rounded(cr, -21.0, 4.0, DENIM);
    Outline(cr, INK, 1.8);
    // The waist line is drawn in two pieces, ending at x -21 and starting again at 4, the bib's
    // two sides, so it doesn't cross the bib.
    cairo_move_to(cr, -30.0, -17.0);
    cairo_line_to(cr, -21.0, -17.0);
    cairo_move_to(cr, 4.0, -17.0);
    cairo_line_to(cr, 30.0, -17.0);
    Outline(cr, INK, 1.8);
    // Straps over the shoulders to the back.
    cairo_move_to(cr, -17.0, -39.0);
    cairo_curve_to(cr, -14.0, -50.0, -6.0, -56.0, 2.0, -57.0);
    cairo_move_to(cr, 1.0, -39.0);
    cairo_curve_to(cr, 5.0, -48.0, 12.0, -55.0, 19.0, -52.0);
    cairo_set_line_width(cr, 5.0);
    Set_Colour(cr, Shade(DENIM, 0.8));
    // The straps are stroked twice along one path, which is why it is preserved here: 5.0 wide in
    // dark denim, then 2.6 in plain denim, leaving a dark edge of 1.2 on both sides.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2.6);
    Set_Colour(cr, DENIM);
    cairo_stroke(cr);
    // Bib pocket with stitching.
    const double dash[] = {1.8, 1.6};
    cairo_set_dash(cr, dash, 2, 0.0);
    Rounded_Rect(cr, -15.0, -31.0, 13.0, 10.0, 2.0);
    Outline(cr, Shade(DENIM, 1.4), 1.0);
    cairo_move_to(cr, -22.0, -13.0);
    cairo_line_to(cr, 22.0, -13.0);
    Outline(cr, Shade(DENIM, 1.4), 1.0);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    // Shading under the arms and along the back.
    Ellipse(cr, 26.0, -18.0, 10.0, 40.0);
    Set_Colour(cr, INK, 0.12);
    cairo_fill(cr);
    // A clip can only be narrowed, so the saved state is what lifts it. The collar needs that: it
    // reaches up to y -58, above the shoulders at -55.
    cairo_restore(cr);

    // Brass buttons on the bib corners.
    for (double x : {-17.0, 0.5}) {
        Ellipse(cr, x, -37.0, 2.6, 2.6);
        Set_Colour(cr, BRASS);
        Fill_Keep(cr);
        Outline(cr, INK, 1.2);
    }
    // Jumper collar.
    Ellipse(cr, 0.0, -54.0, 11.0, 4.0);
    Set_Colour(cr, Shade(JUMPER, 0.85));
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);

    // Inking the silhouette last keeps the clothes from covering it, and doing so outside the clip
    // keeps the outer half of the line.
    silhouette();
    Outline(cr, INK, LINE);
}

// The skull is a circle from y -66 to -2. The beanie, stem and leaf are placed from cx, cy and r,
// while nose, hair, ear and cheek have fixed coordinates, so a change to the circle moves the hat
// but not the face.
void Head(cairo_t* cr)
{
    const double cx = -2.0, cy = -34.0, r = 32.0;
    auto skull = [&]() {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r, 0.0, 2 * M_PI);
        cairo_close_path(cr);
    };
    // Nose pokes out of the face's silhouette, so it goes first.
    Ellipse(cr, -31.0, -21.0, 5.0, 4.3);
    Set_Colour(cr, SKIN);
    Fill_Keep(cr);
    Outline(cr, INK, LINE);

    skull();
    {
        // The outer circle is 2 larger than the skull, so the full shadow colour would fall just
        // outside the rim. The context holds its own reference to the pattern, which is why it can
        // be destroyed right after being set.
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - 10, cy - 6, 4.0, cx, cy, r + 2);
        cairo_pattern_add_color_stop_rgb(p, 0.0, Shade(SKIN, 1.1).r, Shade(SKIN, 1.1).g,
                                         Shade(SKIN, 1.1).b);
        cairo_pattern_add_color_stop_rgb(p, 0.75, SKIN.r, SKIN.g, SKIN.b);
        cairo_pattern_add_color_stop_rgb(p, 1.0, SKIN_SHADOW.r, SKIN_SHADOW.g, SKIN_SHADOW.b);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    }
    Fill_Keep(cr);
    cairo_new_path(cr);

    cairo_save(cr);
    skull();
    cairo_clip(cr);
    // Hair at the back of the head (the figure faces left).
    cairo_move_to(cr, 4.0, -66.0);
    cairo_curve_to(cr, 6.0, -50.0, 10.0, -40.0, 12.0, -30.0);
    cairo_curve_to(cr, 14.0, -20.0, 17.0, -12.0, 22.0, -8.0);
    // The hair runs out to x 40, past the skull's edge at 30, and the clip gives it the round
    // back.
    cairo_line_to(cr, 40.0, -8.0);
    cairo_line_to(cr, 40.0, -66.0);
    cairo_close_path(cr);
    Set_Horizontal(cr, 6.0, Shade(HAIR, 1.15), 32.0, Shade(HAIR, 0.85));
    cairo_fill(cr);
    // A few strands.
    cairo_move_to(cr, 16.0, -40.0);
    cairo_curve_to(cr, 18.0, -30.0, 21.0, -22.0, 26.0, -16.0);
    cairo_move_to(cr, 23.0, -44.0);
    cairo_curve_to(cr, 25.0, -34.0, 28.0, -27.0, 31.0, -22.0);
    Outline(cr, Shade(HAIR, 0.7), 1.2);
    cairo_restore(cr);

    // Ear.
    Ellipse(cr, 9.0, -27.0, 5.5, 7.0);
    Set_Colour(cr, SKIN);
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);
    cairo_move_to(cr, 9.0, -31.0);
    cairo_curve_to(cr, 6.5, -29.0, 6.5, -25.0, 9.5, -23.5);
    Outline(cr, SKIN_SHADOW, 1.5);

    // Rosy cheek.
    Ellipse(cr, -21.0, -15.0, 6.5, 4.2);
    Set_Colour(cr, BLUSH, 0.45);
    cairo_fill(cr);

    skull();
    Outline(cr, INK, LINE);

    // Apple-red beanie: a dome over the top with a ribbed brim.
    cairo_save(cr);
    cairo_new_path(cr);
    // Cairo's angles grow clockwise on screen as y points down, so this arc passes over the top,
    // reaching y -71.5. Its ends near y -39 and the base line at -42 are hidden by the brim, which
    // covers -46 to -36.
    cairo_arc(cr, cx + 1.0, cy - 3.0, r + 2.5, M_PI * 1.02, M_PI * 1.98);
    cairo_line_to(cr, cx + r + 3.0, cy - 8.0);
    cairo_line_to(cr, cx - r - 2.0, cy - 8.0);
    cairo_close_path(cr);
    Set_Vertical(cr, cy - r - 6.0, Shade(BEANIE, 1.12), cy - 8.0, Shade(BEANIE, 0.9));
    Fill_Keep(cr);
    Outline(cr, INK, LINE);
    // Highlight on the dome.
    cairo_arc(cr, cx - 2.0, cy - 6.0, r - 6.0, M_PI * 1.2, M_PI * 1.45);
    Outline(cr, Shade(BEANIE, 1.45), 2.6);
    // Brim.
    Rounded_Rect(cr, cx - r - 4.0, cy - 12.0, 2 * r + 9.0, 10.0, 5.0);
    Set_Colour(cr, Shade(BEANIE, 0.92));
    Fill_Keep(cr);
    Outline(cr, INK, LINE);
    for (int i = 0; i < 11; i++) {
        // The ribs run from x -32.5 to 30.5, inside the brim's -38 to 35. They gather in one path
        // and are stroked together after the loop.
        const double x = cx - r + 1.5 + i * 6.3;
        cairo_move_to(cr, x, cy - 10.0);
        cairo_line_to(cr, x, cy - 4.0);
    }
    Outline(cr, Shade(BEANIE, 0.72), 1.3);
    cairo_restore(cr);

    // Stem and leaf on top.
    cairo_move_to(cr, cx + 1.0, cy - r - 5.0);
    cairo_curve_to(cr, cx + 1.0, cy - r - 10.0, cx + 3.0, cy - r - 13.0, cx + 6.0, cy - r - 15.0);
    Outline(cr, INK, 6.0);
    // Outline has cleared the curve, so it is built again with the same points. The 2.8 wide
    // stroke over the 6.0 one leaves 1.6 of ink on both sides.
    cairo_move_to(cr, cx + 1.0, cy - r - 5.0);
    cairo_curve_to(cr, cx + 1.0, cy - r - 10.0, cx + 3.0, cy - r - 13.0, cx + 6.0, cy - r - 15.0);
    Outline(cr, STEM, 2.8);
    cairo_move_to(cr, cx + 3.0, cy - r - 9.0);
    cairo_curve_to(cr, cx + 8.0, cy - r - 20.0, cx + 18.0, cy - r - 19.0, cx + 23.0, cy - r - 14.0);
    cairo_curve_to(cr, cx + 17.0, cy - r - 7.0, cx + 8.0, cy - r - 5.0, cx + 3.0, cy - r - 9.0);
    cairo_close_path(cr);
    Set_Vertical(cr, cy - r - 20.0, Shade(LEAF, 1.15), cy - r - 5.0, Shade(LEAF, 0.85));
    Fill_Keep(cr);
    Outline(cr, INK, 1.8);
    cairo_move_to(cr, cx + 5.0, cy - r - 9.5);
    cairo_curve_to(cr, cx + 11.0, cy - r - 13.0, cx + 16.0, cy - r - 14.0, cx + 21.0,
                   cy - r - 14.0);
    Outline(cr, Shade(LEAF, 0.7), 1.0);
}

// Pupil and lights scale with the eye, so one routine serves both sizes. The pupil reaches 0.28 +
// 0.62 = 0.90 of rx forward, leaving a rim of white. The lights use rx for both radii and so stay
// round in a tall eye.
void Eye_Open(cairo_t* cr, double rx, double ry)
{
    Ellipse(cr, 0.0, 0.0, rx, ry);
    Set_Colour(cr, WHITE);
    Fill_Keep(cr);
    Outline(cr, INK, 1.7);
    // Pupil looking forward (-x), with two catch-lights.
    Ellipse(cr, -rx * 0.28, 0.6, rx * 0.62, ry * 0.64);
    Set_Vertical(cr, -ry * 0.6, Shade(PUPIL, 1.5), ry * 0.7, PUPIL);
    cairo_fill(cr);
    Ellipse(cr, -rx * 0.48, -ry * 0.25, rx * 0.26, rx * 0.26);
    Set_Colour(cr, WHITE);
    cairo_fill(cr);
    Ellipse(cr, -rx * 0.05, ry * 0.3, rx * 0.12, rx * 0.12);
    Set_Colour(cr, WHITE, 0.8);
    cairo_fill(cr);
}

void Eye_Closed(cairo_t* cr, double rx)
{
    // A happy closed lid with a lash at the outer corner.
    cairo_move_to(cr, -rx, 0.5);
    // With ends at y 0.5 and controls at 4, the middle of the lid comes to (0.5 + 12 + 12 + 0.5) /
    // 8 = 3.1, a curve that sags like a smile.
    cairo_curve_to(cr, -rx * 0.5, 4.0, rx * 0.5, 4.0, rx, 0.5);
    Outline(cr, INK, 2.0);
    cairo_move_to(cr, rx * 0.85, 1.2);
    cairo_line_to(cr, rx + 2.0, -1.0);
    Outline(cr, INK, 1.6);
}

void Mouth(cairo_t* cr)
{
    // A small open smile.
    cairo_move_to(cr, -5.5, -1.5);
    cairo_curve_to(cr, -3.0, 4.5, 3.5, 4.5, 5.0, -2.0);
    // This curve returns along the upper lip. At the middle it lies near y -0.8 and the lower lip
    // near 2.9, which sets how far the mouth opens.
    cairo_curve_to(cr, 1.5, -0.5, -2.0, -0.5, -5.5, -1.5);
    cairo_close_path(cr);
    Set_Colour(cr, Hex(0x9c3440));
    Fill_Keep(cr);
    Outline(cr, INK, 1.6);
    Ellipse(cr, -0.2, 2.0, 2.4, 1.1);
    Set_Colour(cr, Hex(0xe87a7a));
    cairo_fill(cr);
}

void Shadow(cairo_t* cr)
{
    cairo_save(cr);
    // Set before the gradient and the circle, the scale flattens both alike: radius 36 becomes an
    // ellipse 36 by about 6.1. The alpha falls to 0 at the rim, so the shadow has no hard edge.
    cairo_scale(cr, 1.0, 0.17);
    cairo_pattern_t* p = cairo_pattern_create_radial(0.0, 0.0, 0.0, 0.0, 0.0, 36.0);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0.12, 0.08, 0.1, 0.42);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0.12, 0.08, 0.1, 0.3);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0.12, 0.08, 0.1, 0.0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_arc(cr, 0.0, 0.0, 36.0, 0.0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

// Names must match exactly; an unknown one draws nothing. cairo_save doesn't cover the path, so
// the context should come in with an empty one, since drawings such as Eye_Closed add to what is
// there. The drawings leave it empty again.
bool PartArt::Paint(const std::string& name, cairo_t* cr)
{
    cairo_save(cr);
    bool known = true;
    if (name == "torso")
        Torso(cr);
    else if (name == "head")
        Head(cr);
    else if (name == "eye_near_open")
        Eye_Open(cr, 5.6, 7.6);
    else if (name == "eye_far_open")
        Eye_Open(cr, 4.3, 7.1);
    else if (name == "eye_near_closed")
        Eye_Closed(cr, 5.8);
    else if (name == "eye_far_closed")
        Eye_Closed(cr, 4.5);
    else if (name == "mouth")
        Mouth(cr);
    else if (name == "arm_near_upper")
        Upper_Arm(cr, 1.0);
    else if (name == "arm_far_upper")
        Upper_Arm(cr, FAR);
    else if (name == "arm_near_lower")
        Forearm(cr, 1.0);
    else if (name == "arm_far_lower")
        Forearm(cr, FAR);
    else if (name == "leg_near_upper")
        Thigh(cr, 1.0);
    else if (name == "leg_far_upper")
        Thigh(cr, FAR);
    else if (name == "leg_near_lower")
        Shin(cr, 1.0);
    else if (name == "leg_far_lower")
        Shin(cr, FAR);
    else if (name == "foot_near")
        Foot(cr, 1.0);
    else if (name == "foot_far")
        Foot(cr, FAR);
    else if (name == "shadow")
        Shadow(cr);
    else
        known = false;
    // Reached for unknown names too, so the save above is matched on both outcomes.
    cairo_restore(cr);
    return known;
}
