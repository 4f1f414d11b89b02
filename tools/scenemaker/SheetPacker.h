// Lays the character's parts out on one sprite sheet, draws them, and turns
// the result into straight-alpha RGBA whose transparent pixels carry the
// colour of the nearest drawn edge, so linear filtering shows no dark fringe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

#include "Vec2.h"

struct PackedPart {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0; // rectangle on the sheet, px
    Vec2 corners[4]; // rectangle corners M1..M4 relative to the part's joint, design px
};

class SheetPacker {
public:
    // Packs and draws every named part (PartArt) at scale sheet px per design
    // px. False with a message when a part has no drawing or does not fit.
    bool Make(const std::vector<std::string>& names, double scale, std::string& error);

    int width = 512;
    int height = 0;
    std::vector<PackedPart> parts; // in the order of names
    std::vector<uint8_t> rgba;     // width * height pixels, rows top first

    // Every pixel gets straight alpha; fully transparent pixels take the
    // average colour of their already coloured neighbours, spreading outward.
    static void Unpremultiply_And_Bleed(cairo_surface_t* surface, std::vector<uint8_t>& rgba);

private:
    static const int MARGIN = 2; // transparent pixels inside each rectangle
    static const int GAP = 3;    // pixels between rectangles
};
