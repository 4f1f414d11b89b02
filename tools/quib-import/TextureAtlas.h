// The other editor's texture atlas (NAME_tex.json): the regions of the atlas
// picture by name. A region may be stored trimmed (frameX/frameY/frameWidth/
// frameHeight: the image's own box around the stored pixels) or turned a
// quarter turn clockwise (rotated: width and height stay the image's own, the
// stored pixels cover height x width of the picture).
#pragma once

#include <string>
#include <vector>

#include "JsonInput.h"

struct AtlasRegion {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool rotated = false;
    // The image's own box around the stored pixels: they start -frameX to
    // the right of and -frameY below its top-left corner (the atlas writes
    // frameX, frameY <= 0); without a box, the stored pixels are the image.
    double frameX = 0.0, frameY = 0.0, frameWidth = 0.0, frameHeight = 0.0;
};

class TextureAtlas {
public:
    // False with "PATH: message" in `error`.
    bool read(const JsonInput::Json& document, std::string& error);
    const AtlasRegion* find(const std::string& name) const;

    std::string imagePath;
    int width = 0, height = 0; // 0 when the atlas does not say
    double scale = 1.0;        // atlas pixels per design pixel
    std::vector<AtlasRegion> regions;
};
