// Colour arithmetic and path helpers on top of Cairo.
#include "Paint.h"

#include <cmath>

// Each byte is scaled to 0..1, as Cairo expects: 0x3a2330 gives 58/255, 35/255 and 48/255, about
// 0.23, 0.14 and 0.19.
Rgb Hex(unsigned rgb)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

Rgb Shade(Rgb c, double factor)
{
    if (factor <= 1.0)
        return {c.r * factor, c.g * factor, c.b * factor};
    // The excess over 1 is the share of the way to white: factor 1.12 lifts a channel of 0.5 to
    // 0.56, and factor 2 is pure white.
    const double t = factor - 1.0;
    return {c.r + (1.0 - c.r) * t, c.g + (1.0 - c.g) * t, c.b + (1.0 - c.b) * t};
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Set_Colour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Beyond y0 and y1 the end colours continue, so a shape may stick out of the range.
void Set_Vertical(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y0, 0.0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0.0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1.0, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so this only drops ours.
    cairo_pattern_destroy(p);
}

void Set_Horizontal(cairo_t* cr, double x0, Rgb left, double x1, Rgb right)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0.0, x1, 0.0);
    cairo_pattern_add_color_stop_rgb(p, 0.0, left.r, left.g, left.b);
    cairo_pattern_add_color_stop_rgb(p, 1.0, right.r, right.g, right.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void Rounded_Rect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    const double pi = M_PI;
    // Without a new sub-path, cairo_arc would draw a line from the current point to the first
    // corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// The round ends extend past both end points by half the width: length 24 and width 15 cover y
// -7.5 to 31.5.
void Capsule(cairo_t* cr, double length, double width)
{
    const double r = width / 2.0;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.0, 0.0, r, M_PI, 2 * M_PI);
    cairo_arc(cr, 0.0, length, r, 0.0, M_PI);
    cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2 * M_PI);
    cairo_close_path(cr);
    // The path survives the restore, but the scaling doesn't, so a later outline has an even width
    // all round.
    cairo_restore(cr);
}

void Fill_Keep(cairo_t* cr)
{
    cairo_fill_preserve(cr);
}

void Outline(cairo_t* cr, Rgb colour, double width)
{
    Set_Colour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}
