// Small Cairo drawing helpers shared by the part and scene painters: colours,
// gradients and the outlined shapes the cut-out style is built from.
#pragma once

#include <cairo.h>

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// 0xRRGGBB to a colour.
Rgb Hex(unsigned rgb);
// The colour scaled towards black (factor below 1) or white (above 1).
Rgb Shade(Rgb c, double factor);
Rgb Mix(Rgb a, Rgb b, double t);

void Set_Colour(cairo_t* cr, Rgb c, double alpha = 1.0);
// A vertical gradient between two colours over y0..y1, set as the source.
void Set_Vertical(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom);
// A horizontal gradient over x0..x1, set as the source.
void Set_Horizontal(cairo_t* cr, double x0, Rgb left, double x1, Rgb right);

// Adds a rounded rectangle to the path.
void Rounded_Rect(cairo_t* cr, double x, double y, double w, double h, double r);
// Adds a limb from (0, 0) down to (0, length) with round ends to the path.
void Capsule(cairo_t* cr, double length, double width);
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// Fills the current path with the current source, keeping the path.
void Fill_Keep(cairo_t* cr);
// Strokes the current path with the outline colour and width, then clears it.
void Outline(cairo_t* cr, Rgb colour, double width);
