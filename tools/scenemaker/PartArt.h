// The character's body parts as vector drawings. Each part is drawn in design
// pixels around its own joint (the anchor at 0, 0), hanging limbs pointing
// down (+y), the face looking left (-x). Far-side limbs are a shade darker.
#pragma once

#include <string>

#include <cairo.h>

class PartArt {
public:
    // Draws the named part; false when there is no drawing of that name.
    static bool Paint(const std::string& name, cairo_t* cr);
};
