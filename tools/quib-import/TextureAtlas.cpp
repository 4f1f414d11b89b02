/*
 * Checks a parsed atlas document and copies it into plain fields and a list of regions, so the
 * document can be dropped afterwards. Reading stops at the first bad value, with its path in the
 * message, and leaves what was read until then in place. Regions are added to those already there,
 * so each atlas object should be read into once.
 */
#include "TextureAtlas.h"

#include <cmath>

using JsonInput::Json;

namespace {

// Also keeps sums such as x + width far inside the range of an int.
constexpr double MAX_PIXELS = 65536.0;

// Judges the value, not its spelling: 12.0 passes as 12, and 12.5 is refused. The cast is exact
// because number has already bounded the value.
bool whole(const Json& object, const std::string& path, const char* key, double fallback, double lo,
           int& out, std::string& error)
{
    double value = 0.0;
    if (!JsonInput::number(object, path, key, fallback, lo, MAX_PIXELS, value, error))
        return false;
    if (value != std::floor(value)) {
        error = JsonInput::child(path, key) + ": is not a whole number of pixels";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

} // namespace

bool TextureAtlas::read(const Json& document, std::string& error)
{
    if (!document.is_object()) {
        error = "the atlas is not a JSON object";
        return false;
    }
    if (!JsonInput::text(document, "", "imagePath", "", imagePath, error) ||
        !whole(document, "", "width", 0, 0, width, error) ||
        !whole(document, "", "height", 0, 0, height, error) ||
        !JsonInput::number(document, "", "scale", 1.0, 1e-3, 1e3, scale, error))
        return false;
    const Json* list = nullptr;
    if (!JsonInput::list(document, "", "SubTexture", list, error))
        return false;
    // Only a missing list fails; an empty one gives an atlas without regions.
    if (list == nullptr) {
        error = "SubTexture: the atlas has no list of regions";
        return false;
    }
    for (size_t i = 0; i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string path = JsonInput::item("SubTexture", i);
        if (!entry.is_object()) {
            error = path + ": is not an object";
            return false;
        }
        AtlasRegion region;
        // The order matters: frameWidth and frameHeight fall back to the region's width and
        // height, which must have been read by then.
        if (!JsonInput::text(entry, path, "name", "", region.name, error) ||
            !whole(entry, path, "x", 0, 0, region.x, error) ||
            !whole(entry, path, "y", 0, 0, region.y, error) ||
            !whole(entry, path, "width", 0, 1, region.width, error) ||
            !whole(entry, path, "height", 0, 1, region.height, error) ||
            !JsonInput::flag(entry, path, "rotated", false, region.rotated, error) ||
            !JsonInput::number(entry, path, "frameX", 0.0, -MAX_PIXELS, MAX_PIXELS, region.frameX,
                               error) ||
            !JsonInput::number(entry, path, "frameY", 0.0, -MAX_PIXELS, MAX_PIXELS, region.frameY,
                               error) ||
            !JsonInput::number(entry, path, "frameWidth", region.width, 1, MAX_PIXELS,
                               region.frameWidth, error) ||
            !JsonInput::number(entry, path, "frameHeight", region.height, 1, MAX_PIXELS,
                               region.frameHeight, error))
            return false;
        if (region.name.empty()) {
            error = JsonInput::child(path, "name") + ": the region has no name";
            return false;
        }
        // Example: an image of 40 x 100 stored rotated covers 100 x 40 of the atlas, so at x 950
        // it runs past a width of 1024, although 950 + 40 would fit. A side the atlas does not
        // give is not checked here.
        const int wide = region.rotated ? region.height : region.width;
        const int tall = region.rotated ? region.width : region.height;
        if ((width > 0 && region.x + wide > width) || (height > 0 && region.y + tall > height)) {
            error = path + ": the region runs past the " + std::to_string(width) + " x " +
                    std::to_string(height) + " atlas";
            return false;
        }
        regions.push_back(region);
    }
    return true;
}

// Of several regions with the same name the first wins. The pointer is good only until `regions`
// changes.
const AtlasRegion* TextureAtlas::find(const std::string& name) const
{
    for (const AtlasRegion& region : regions)
        if (region.name == name)
            return &region;
    return nullptr;
}
