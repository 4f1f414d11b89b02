/*
 * Turns a parsed DragonBones 5.5 JSON document into figures for the game: bones, slots, parts, IK
 * constraints and timed animations. Reading goes top down through one shared Context, and a helper
 * that fails returns false with the JSON path and reason in the error text, which stops the whole
 * read. Things the game cannot show are dropped or approximated and reported as notes instead.
 * Order matters: bones come before slots, slots before skins, and the animations last, since later
 * steps turn names into indices of lists built earlier. Unshown parts are removed once everything
 * has been read.
 */
#include "DragonBonesReader.h"

#include <algorithm>
#include <cmath>
#include <map>

using JsonInput::Json;

namespace {

constexpr double PI = 3.14159265358979323846;
// The file gives angles in degrees while figures keep radians, so setup transforms and rotation
// keys are both multiplied by this.
constexpr double RADIANS_PER_DEGREE = PI / 180.0;
// Bounds of what a figure may hold; anything beyond is taken as a broken file.
constexpr double MAX_LENGTH = 1e6;  // design pixels
constexpr double MAX_DEGREES = 1e5; // angles
constexpr double MAX_SCALE = 1e4;   // scale factors
constexpr double MAX_FRAMES = 1e6;  // durations, in frames
constexpr double MAX_CURVE = 1e3;   // curve control values
// playTimes above 1 are written out as that many plays while the keys stay
// below this many per animation; beyond it the animation plays once.
constexpr size_t MAX_REPEATED_KEYS = 100000;

// Everything one armature's reading needs.
struct Context {
    // The references belong to the caller of read(), so a Context must not outlive that call.
    // Helpers write to notes and error through it.
    const TextureAtlas& atlas;
    const ImportFaults& faults;
    ImportNotes& notes;
    std::string& error;
    // Replaced by readArmature for the armature being read, because armatures may have frame rates
    // of their own. At 25 frames a second it is 40 ms.
    double msPerFrame = 1000.0 / 24.0;
};

// Names end up between commas on a line: commas and line breaks become '_'.
std::string cleanName(const std::string& name, Context& ctx)
{
    // Names where they are declared and names that refer to them both pass through here, so
    // "arm,left" still finds its bone as "arm_left". Two names that differ only in such a
    // character become equal and then count as duplicates where duplicates are checked.
    std::string out = name;
    bool changed = false;
    for (char& c : out) {
        if (c == ',' || c == '\n' || c == '\r') {
            c = '_';
            changed = true;
        }
    }
    // The note is added once per changed name, however many characters were replaced in it.
    if (changed)
        ctx.notes.add("names with commas or line breaks",
                      "those characters became '_' in the imported names");
    return out;
}

bool requiredName(const Json& object, const std::string& path, std::string& out, Context& ctx)
{
    if (!JsonInput::text(object, path, "name", "", out, ctx.error))
        return false;
    // An absent name reads as the empty default, so missing and empty are caught by the same test.
    // Later lookups rely on this: an empty reference can match no bone, slot or constraint.
    if (out.empty()) {
        ctx.error = JsonInput::child(path, "name") + ": is missing or empty";
        return false;
    }
    // The caller receives the cleaned name, so it can be compared with stored names directly.
    out = cleanName(out, ctx);
    return true;
}

void noteUserData(const Json& object, Context& ctx)
{
    if (JsonInput::find(object, "userData") != nullptr)
        ctx.notes.add("user data entries", "dropped: the game keeps no custom data on figures");
}

// A transform object in this game's terms: skY turns the x axis, skX the y
// axis, so the rotation is skY and the shear skX - skY.
bool readTransform(const Json& owner, const std::string& path, LocalTransform& out, Context& ctx)
{
    const Json* t = nullptr;
    if (!JsonInput::record(owner, path, "transform", t, ctx.error))
        return false;
    // Reset before the null test, so an owner without a transform gets the default placement and
    // not whatever the caller's object held.
    out = LocalTransform();
    if (t == nullptr)
        return true;
    const std::string at = JsonInput::child(path, "transform");
    // Both angles are read into locals because rot and shear are each derived from them and not
    // stored as the file has them.
    double skX = 0.0, skY = 0.0;
    if (!JsonInput::number(*t, at, "x", 0.0, -MAX_LENGTH, MAX_LENGTH, out.x, ctx.error) ||
        !JsonInput::number(*t, at, "y", 0.0, -MAX_LENGTH, MAX_LENGTH, out.y, ctx.error) ||
        !JsonInput::number(*t, at, "skX", 0.0, -MAX_DEGREES, MAX_DEGREES, skX, ctx.error) ||
        !JsonInput::number(*t, at, "skY", 0.0, -MAX_DEGREES, MAX_DEGREES, skY, ctx.error) ||
        !JsonInput::number(*t, at, "scX", 1.0, -MAX_SCALE, MAX_SCALE, out.sx, ctx.error) ||
        !JsonInput::number(*t, at, "scY", 1.0, -MAX_SCALE, MAX_SCALE, out.sy, ctx.error))
        return false;
    // With this flag set the two angles trade places before use, so skX 30 and skY 10 give a
    // rotation of 30 and a shear of -20 degrees instead of 10 and 20.
    if (ctx.faults.skewAxesSwapped)
        std::swap(skX, skY);
    // Equal angles are a pure rotation: skX 90 and skY 90 give rot = pi/2 and shear 0. With skX 30
    // and skY 10 the rotation is 10 degrees and the shear 20.
    out.rot = skY * RADIANS_PER_DEGREE;
    out.shear = (skX - skY) * RADIANS_PER_DEGREE;
    return true;
}

// --- bones -----------------------------------------------------------------

bool readBones(const Json& armature, const std::string& path, ImportedFigure& figure, Context& ctx)
{
    // Works in three steps: read the entries, check that parent names exist, then copy the bones
    // to the figure in an order where a parent's index is lower than its child's.
    const Json* list = nullptr;
    if (!JsonInput::list(armature, path, "bone", list, ctx.error))
        return false;
    // An armature without bones is an error, unlike one without slots or skins, because slots and
    // IK constraints need a bone to refer to.
    if (list == nullptr || list->empty()) {
        ctx.error = JsonInput::child(path, "bone") + ": the armature has no bones";
        return false;
    }
    // Keeps the parent as a name until the whole list is read, since a bone may be listed before
    // its parent. The path is kept for errors found in the later steps.
    struct Read {
        ImportedBone bone;
        std::string parent;
        std::string path;
    };
    std::vector<Read> read;
    // Maps a bone's name to its position in the file's list, which is also its position in `read`
    // and `newIndex`. It is not the bone's index in the figure.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < list->size(); i++) {
        const Json& entry = (*list)[i];
        Read r;
        r.path = JsonInput::item(JsonInput::child(path, "bone"), i);
        if (!entry.is_object()) {
            ctx.error = r.path + ": is not an object";
            return false;
        }
        bool inheritTranslation = true;
        if (!requiredName(entry, r.path, r.bone.name, ctx) ||
            !JsonInput::text(entry, r.path, "parent", "", r.parent, ctx.error) ||
            !JsonInput::number(entry, r.path, "length", 0.0, -MAX_LENGTH, MAX_LENGTH, r.bone.length,
                               ctx.error) ||
            !JsonInput::flag(entry, r.path, "inheritTranslation", true, inheritTranslation,
                             ctx.error) ||
            !JsonInput::flag(entry, r.path, "inheritRotation", true, r.bone.inheritRotation,
                             ctx.error) ||
            !JsonInput::flag(entry, r.path, "inheritScale", true, r.bone.inheritScale, ctx.error) ||
            !readTransform(entry, r.path, r.bone.setup, ctx))
            return false;
        // An empty parent marks a root bone and stays empty. Other names are cleaned so that they
        // match the cleaned names in byName.
        r.parent = r.parent.empty() ? r.parent : cleanName(r.parent, ctx);
        // The flag is read just for this note; nothing is stored on the bone.
        if (!inheritTranslation)
            ctx.notes.add("bones that do not inherit their parent's translation",
                          "they follow it anyway: move them under a root bone instead");
        // Overrides whatever the file said about scale, for bones with and without the flag alike.
        if (ctx.faults.scaleNotInherited)
            r.bone.inheritScale = false;
        noteUserData(entry, ctx);
        // emplace leaves the first entry in place and reports false for a repeated name, so a
        // duplicate cannot redirect children to another bone.
        if (!byName.emplace(r.bone.name, i).second) {
            ctx.error =
                JsonInput::child(r.path, "name") + ": a second bone named '" + r.bone.name + "'";
            return false;
        }
        read.push_back(r);
    }
    // A pass of its own, because a parent may stand further down the list. Once it succeeds, the
    // byName lookups below find an entry and do not insert new ones.
    for (const Read& r : read) {
        if (!r.parent.empty() && byName.count(r.parent) == 0) {
            ctx.error = JsonInput::child(r.path, "parent") + ": names no bone '" + r.parent + "'";
            return false;
        }
    }
    // Parents before children, otherwise in the file's order.
    std::vector<int> newIndex(read.size(), -1);
    size_t placed = 0;
    // Goes over the list until everything is placed. With the file order hand, arm, root, where
    // each hangs from the next, the passes place root as 0, then arm as 1, then hand as 2. A list
    // that already has parents first needs a single pass.
    while (placed < read.size()) {
        bool progress = false;
        for (size_t i = 0; i < read.size(); i++) {
            if (newIndex[i] >= 0)
                continue;
            int parent = -1;
            if (!read[i].parent.empty()) {
                // Translates the parent from file position to figure index. A negative result
                // means the parent has not been placed, so this bone waits for a later pass.
                parent = newIndex[byName[read[i].parent]];
                if (parent < 0)
                    continue;
            }
            ImportedBone bone = read[i].bone;
            bone.parent = parent;
            // The index is taken before the push, so it is the position the bone is about to get.
            newIndex[i] = static_cast<int>(figure.bones.size());
            figure.bones.push_back(bone);
            placed++;
            progress = true;
        }
        // A pass that places nothing means the remaining bones wait for one another and no chain
        // among them reaches a root. Without this test the outer loop would not end.
        if (!progress) {
            for (size_t i = 0; i < read.size(); i++) {
                if (newIndex[i] < 0) {
                    ctx.error = JsonInput::child(read[i].path, "parent") +
                                ": the bones' parents go round in a circle through '" +
                                read[i].bone.name + "'";
                    return false;
                }
            }
        }
    }
    return true;
}

// The index of the bone, slot or constraint of that name in `list`; -1 when
// there is none.
template <class Named> int indexOf(const std::vector<Named>& list, const std::string& name)
{
    // Searches from the front and compares exactly, so callers must pass a cleaned name. The first
    // match wins.
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int boneIndex(const ImportedFigure& figure, const std::string& name)
{
    return indexOf(figure.bones, name);
}

int slotIndex(const ImportedFigure& figure, const std::string& name)
{
    return indexOf(figure.slots, name);
}

// Climbs from the bone to its root and counts a bone as its own descendant. The climb ends because
// readBones gives parents lower indices than their children; a negative bone gives false.
bool isDescendant(const ImportedFigure& figure, int bone, int ancestor)
{
    for (int b = bone; b >= 0; b = figure.bones[static_cast<size_t>(b)].parent)
        if (b == ancestor)
            return true;
    return false;
}

// --- colour ----------------------------------------------------------------

// The alpha of a colour transform; notes the parts that do not carry over.
bool readAlpha(const Json& owner, const std::string& path, double& alpha, Context& ctx)
{
    const Json* color = nullptr;
    if (!JsonInput::record(owner, path, "color", color, ctx.error))
        return false;
    // Set before the null test, so an owner without a colour is fully opaque. Slots and colour
    // keys both depend on this default.
    alpha = 1.0;
    if (color == nullptr)
        return true;
    const std::string at = JsonInput::child(path, "color");
    // Multipliers are percentages and offsets are on a 0 to 255 scale, so 100 and 0 are the values
    // that change nothing.
    double aM = 100, aO = 0, rM = 100, gM = 100, bM = 100, rO = 0, gO = 0, bO = 0;
    if (!JsonInput::number(*color, at, "aM", 100, 0, 100, aM, ctx.error) ||
        !JsonInput::number(*color, at, "aO", 0, -255, 255, aO, ctx.error) ||
        !JsonInput::number(*color, at, "rM", 100, 0, 100, rM, ctx.error) ||
        !JsonInput::number(*color, at, "gM", 100, 0, 100, gM, ctx.error) ||
        !JsonInput::number(*color, at, "bM", 100, 0, 100, bM, ctx.error) ||
        !JsonInput::number(*color, at, "rO", 0, -255, 255, rO, ctx.error) ||
        !JsonInput::number(*color, at, "gO", 0, -255, 255, gO, ctx.error) ||
        !JsonInput::number(*color, at, "bO", 0, -255, 255, bO, ctx.error))
        return false;
    // The RGB values are read although they are not kept: they are still checked against their
    // ranges, and a real tint is reported.
    if (rM != 100 || gM != 100 || bM != 100 || rO != 0 || gO != 0 || bO != 0)
        ctx.notes.add("colours with an RGB tint",
                      "dropped: the game tints no parts; only their alpha is kept");
    if (aO != 0)
        ctx.notes.add("colours with an alpha offset",
                      "approximated: the offset / 255 is added to the whole part's alpha");
    // A multiplier of 50 with an offset of 51 gives 0.5 + 0.2 = 0.7. The clamp is needed because
    // an offset can leave the range: 100 with an offset of 255 would give 2 and becomes 1.
    alpha = std::min(1.0, std::max(0.0, aM / 100.0 + aO / 255.0));
    return true;
}

// --- slots, skins, parts -----------------------------------------------------

bool readSlots(const Json& armature, const std::string& path, ImportedFigure& figure,
               std::vector<int>& setupDisplay, Context& ctx)
{
    // Fills figure.slots and, in step with it, setupDisplay. The display number cannot become a
    // part yet, because the parts are made in readSkins.
    const Json* list = nullptr;
    if (!JsonInput::list(armature, path, "slot", list, ctx.error))
        return false;
    // A figure without slots is accepted; it simply draws nothing.
    if (list == nullptr)
        return true;
    for (size_t i = 0; i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "slot"), i);
        if (!entry.is_object()) {
            ctx.error = at + ": is not an object";
            return false;
        }
        ImportedSlot slot;
        std::string parent, blend;
        // Read as a number and cut to a whole one when stored. -1 is allowed and means that the
        // slot shows nothing at first.
        double display = 0;
        if (!requiredName(entry, at, slot.name, ctx) ||
            !JsonInput::text(entry, at, "parent", "", parent, ctx.error) ||
            !JsonInput::number(entry, at, "displayIndex", 0, -1, MAX_FRAMES, display, ctx.error) ||
            !JsonInput::text(entry, at, "blendMode", "normal", blend, ctx.error) ||
            !readAlpha(entry, at, slot.alpha, ctx))
            return false;
        // The bone must already be in the figure, so readBones has to run first. A missing parent
        // reads as empty, matches no bone and ends in the error below, so a slot cannot be without
        // a bone.
        slot.bone = boneIndex(figure, cleanName(parent, ctx));
        if (slot.bone < 0) {
            ctx.error = JsonInput::child(at, "parent") + ": names no bone '" + parent + "'";
            return false;
        }
        // Checked before the push, so the slot does not find itself. Timelines and skins refer to
        // slots by name and need it to be unique.
        if (slotIndex(figure, slot.name) >= 0) {
            ctx.error = JsonInput::child(at, "name") + ": a second slot named '" + slot.name + "'";
            return false;
        }
        if (blend != "normal")
            ctx.notes.add("slots with a blend mode",
                          "drawn with normal blending: the game blends every part alike");
        noteUserData(entry, ctx);
        // The slot and its setup display are pushed together; readSkins uses one index for both
        // lists. The list order is also the setup drawing order that orderOf counts from.
        figure.slots.push_back(slot);
        setupDisplay.push_back(static_cast<int>(display));
    }
    return true;
}

// The part of one image display: its region's rectangle and the four corners
// that show it, around the pivot, in the display's own space.
bool imagePart(const Json& display, const std::string& at, const std::string& name,
               const std::string& regionName, ImportedPart& part, Context& ctx)
{
    // Does not set part.place. The caller does that, since a mesh may need another placement than
    // an image.
    const AtlasRegion* region = ctx.atlas.find(regionName);
    if (region == nullptr) {
        // The region name is the display's path or, without one, its name; the error points at
        // whichever of the two was used.
        ctx.error = JsonInput::child(at, JsonInput::find(display, "path") ? "path" : "name") +
                    ": the atlas has no region '" + regionName + "'";
        return false;
    }
    const Json* pivot = nullptr;
    if (!JsonInput::record(display, at, "pivot", pivot, ctx.error))
        return false;
    // The pivot is a fraction of the frame size, 0.5 and 0.5 being the middle. It may lie outside
    // 0 to 1, which puts the pivot off the image.
    double px = 0.5, py = 0.5;
    if (pivot != nullptr && (!JsonInput::number(*pivot, JsonInput::child(at, "pivot"), "x", 0.5,
                                                -MAX_SCALE, MAX_SCALE, px, ctx.error) ||
                             !JsonInput::number(*pivot, JsonInput::child(at, "pivot"), "y", 0.5,
                                                -MAX_SCALE, MAX_SCALE, py, ctx.error)))
        return false;
    // Atlas sizes are divided by the atlas scale to get design units: at scale 2, a region 80
    // pixels wide is drawn 40 wide.
    const double s = ctx.atlas.scale;
    const double w = region->width / s, h = region->height / s;
    // The pivot is measured on the whole frame and the region's rectangle is then shifted inside
    // it. With scale 1, a frame 100 wide, frameX -10, a region 80 wide and a pivot of 0.5, left is
    // -50 + 10 = -40 and the right edge is 40. Using the region's own width here would shift
    // trimmed images.
    const double left = -px * region->frameWidth / s - region->frameX / s;
    const double top = -py * region->frameHeight / s - region->frameY / s;
    // The upright image's corners: top-left, top-right, bottom-right, bottom-left.
    const double upright[8] = {left, top, left + w, top, left + w, top + h, left, top + h};
    part.name = name;
    part.x = region->x;
    part.y = region->y;
    if (region->rotated && !ctx.faults.rotatedRegionsUpright) {
        // Stored a quarter turn clockwise: the stored top-left pixel is the
        // image's bottom-left, and so on round.
        part.width = region->height;
        // Width and height trade places because the part's rectangle is cut from the atlas as
        // stored, while the region's sizes are those of the upright image.
        part.height = region->width;
        // Entry k is the image corner seen at stored corner k: stored top-left shows bottom-left,
        // stored top-right shows top-left, stored bottom-right shows top-right, and stored
        // bottom-left shows bottom-right.
        const int from[4] = {3, 0, 1, 2};
        for (int k = 0; k < 4; k++) {
            part.corners[2 * k] = upright[2 * from[k]];
            part.corners[2 * k + 1] = upright[2 * from[k] + 1];
        }
    } else {
        part.width = region->width;
        part.height = region->height;
        std::copy(upright, upright + 8, part.corners);
    }
    return true;
}

// A mesh without weights drawn as its image over the box around its vertices
// (which are in the bone's space); with weights, as an image display.
bool meshPart(const Json& display, const std::string& at, const std::string& name,
              const std::string& regionName, ImportedPart& part, Context& ctx)
{
    ctx.notes.add("meshes", "drawn as their image's rectangle: give the slot an image display "
                            "for an exact import");
    const Json* vertices = nullptr;
    const Json* weights = nullptr;
    if (!JsonInput::list(display, at, "vertices", vertices, ctx.error) ||
        !JsonInput::list(display, at, "weights", weights, ctx.error))
        return false;
    // Gives the part its atlas rectangle, and corners that serve as they are in the fallback cases
    // and as a pattern for the box below. It also means a mesh needs an existing region, like an
    // image.
    if (!imagePart(display, at, name, regionName, part, ctx))
        return false;
    // The presence of the list decides, even if it is empty. The vertices are not looked at in
    // this case.
    if (weights != nullptr) {
        ctx.notes.add("meshes with weights", "their bones' weights are dropped: the image moves "
                                             "with the slot's bone alone");
        return readTransform(display, at, part.place, ctx);
    }
    // No usable pairs of x and y means no box to draw over, so the mesh is placed like an image
    // display.
    if (vertices == nullptr || vertices->size() < 2 || vertices->size() % 2 != 0)
        return readTransform(display, at, part.place, ctx);
    // Index 0 is x and 1 is y. The bounds start inside out so that the first vertex replaces them.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (size_t i = 0; i < vertices->size(); i++) {
        const Json& v = (*vertices)[i];
        // isfinite is tested apart from the limit because a comparison with NaN is false and would
        // let it pass.
        if (!v.is_number() || !std::isfinite(v.get<double>()) ||
            std::fabs(v.get<double>()) > MAX_LENGTH) {
            ctx.error = JsonInput::item(JsonInput::child(at, "vertices"), i) +
                        ": is not a number within " + std::to_string(static_cast<long>(MAX_LENGTH));
            return false;
        }
        // Even positions in the flat list are x and odd ones are y. Vertices (0, 0), (40, 10),
        // (20, 30) give a box from (0, 0) to (40, 30).
        lo[i % 2] = std::min(lo[i % 2], v.get<double>());
        hi[i % 2] = std::max(hi[i % 2], v.get<double>());
    }
    // Map the image's own corners onto the box, keeping which stored corner
    // shows which image corner.
    const double box[8] = {lo[0], lo[1], hi[0], lo[1], hi[0], hi[1], lo[0], hi[1]};
    // The extent of the corners from imagePart, needed to tell which side of the image a corner is
    // on.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int k = 0; k < 4; k++) {
        minX = std::min(minX, part.corners[2 * k]);
        maxX = std::max(maxX, part.corners[2 * k]);
        minY = std::min(minY, part.corners[2 * k + 1]);
        maxY = std::max(maxY, part.corners[2 * k + 1]);
    }
    for (int k = 0; k < 4; k++) {
        // Bit 1 means right and bit 2 means bottom, as y grows downwards. The exact comparison
        // works because minX and minY are copies of corner values. For a region stored turned,
        // stored corner 0 is at the image's left and bottom, so c is 2.
        const int c =
            (part.corners[2 * k] > minX ? 1 : 0) + (part.corners[2 * k + 1] > minY ? 2 : 0);
        // Converts c to the order of `box`, which goes round the rectangle: bottom-left is 2 in c
        // but 3 in the box, and bottom-right is 3 in c but 2 in the box.
        const int boxCorner[4] = {0, 1, 3, 2}; // left-top, right-top, left-bottom, right-bottom
        part.corners[2 * k] = box[2 * boxCorner[c]];
        part.corners[2 * k + 1] = box[2 * boxCorner[c] + 1];
    }
    // The box is already where the bone wants it, so adding the display's transform would move the
    // image a second time.
    part.place = LocalTransform();
    return true;
}

bool readSkins(const Json& armature, const std::string& path, ImportedFigure& figure,
               const std::vector<int>& setupDisplay, Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(armature, path, "skin", list, ctx.error))
        return false;
    // Stays 0 when no skin is unnamed or called "default", so the first skin is then used.
    size_t chosen = 0;
    if (list != nullptr && list->size() > 1) {
        for (size_t i = 0; i < list->size(); i++) {
            std::string name;
            if (!JsonInput::text((*list)[i], JsonInput::item(JsonInput::child(path, "skin"), i),
                                 "name", "", name, ctx.error))
                return false;
            // The loop stops at the first match; skins after it are not looked at.
            if (name.empty() || name == "default") {
                chosen = i;
                break;
            }
        }
        // The count covers the skins left out: three skins give 2.
        ctx.notes.add("extra skins", "dropped: only the default skin is imported",
                      static_cast<long long>(list->size() - 1));
    }
    if (list != nullptr && !list->empty()) {
        const Json& skin = (*list)[chosen];
        const std::string skinPath = JsonInput::item(JsonInput::child(path, "skin"), chosen);
        if (!skin.is_object()) {
            ctx.error = skinPath + ": is not an object";
            return false;
        }
        // A skin need not list every slot. Slots it leaves out keep an empty displayParts and end
        // with part -1.
        const Json* slots = nullptr;
        if (!JsonInput::list(skin, skinPath, "slot", slots, ctx.error))
            return false;
        for (size_t i = 0; slots != nullptr && i < slots->size(); i++) {
            const Json& entry = (*slots)[i];
            const std::string at = JsonInput::item(JsonInput::child(skinPath, "slot"), i);
            std::string name;
            if (!requiredName(entry, at, name, ctx))
                return false;
            const int s = slotIndex(figure, name);
            if (s < 0) {
                ctx.error = JsonInput::child(at, "name") + ": names no slot '" + name + "'";
                return false;
            }
            const Json* displays = nullptr;
            if (!JsonInput::list(entry, at, "display", displays, ctx.error))
                return false;
            for (size_t d = 0; displays != nullptr && d < displays->size(); d++) {
                const Json& display = (*displays)[d];
                const std::string dat = JsonInput::item(JsonInput::child(at, "display"), d);
                std::string dname, type, resource;
                if (!display.is_object()) {
                    ctx.error = dat + ": is not an object";
                    return false;
                }
                // The name is read before the path because it is the path's default: a display
                // with no path uses the region of its own name. The name is passed on as written,
                // and only the part's name is cleaned.
                if (!JsonInput::text(display, dat, "name", "", dname, ctx.error) ||
                    !JsonInput::text(display, dat, "type", "image", type, ctx.error) ||
                    !JsonInput::text(display, dat, "path", dname, resource, ctx.error))
                    return false;
                noteUserData(display, ctx);
                ImportedPart part;
                // Stays true for images and meshes; the types that draw nothing clear it and add
                // no part.
                bool drawn = true;
                if (type == "image") {
                    if (!imagePart(display, dat, cleanName(dname, ctx), resource, part, ctx) ||
                        !readTransform(display, dat, part.place, ctx))
                        return false;
                } else if (type == "mesh") {
                    if (!meshPart(display, dat, cleanName(dname, ctx), resource, part, ctx))
                        return false;
                } else if (type == "armature") {
                    ctx.notes.add("nested armatures", "dropped: the slot shows nothing where one "
                                                      "stood; import it as a figure of its own");
                    drawn = false;
                } else if (type == "boundingBox") {
                    ctx.notes.add("bounding boxes", "dropped: they are never drawn");
                    drawn = false;
                } else {
                    ctx.error = JsonInput::child(dat, "type") + ": '" + type +
                                "' is not image, mesh, armature or boundingBox";
                    return false;
                }
                if (drawn) {
                    // The index is taken before the part is pushed, so it is the number the part
                    // is about to get.
                    figure.slots[static_cast<size_t>(s)].displayParts.push_back(
                        static_cast<int>(figure.parts.size()));
                    figure.parts.push_back(part);
                } else {
                    // The empty place must be kept, since the file picks displays by position.
                    // Image, bounding box, image gives part indices such as {0, -1, 1}, so display
                    // 2 still finds the second image.
                    figure.slots[static_cast<size_t>(s)].displayParts.push_back(-1);
                }
            }
        }
    }
    // Done after the skin has been read, when displayParts is complete. It also runs without a
    // skin, so that slot.part is set in that case too.
    for (size_t s = 0; s < figure.slots.size(); s++) {
        ImportedSlot& slot = figure.slots[s];
        const int d = setupDisplay[s];
        // A display number of -1 or one past the end of the slot's list shows nothing and is not
        // an error.
        slot.part = (d >= 0 && static_cast<size_t>(d) < slot.displayParts.size())
                        ? slot.displayParts[static_cast<size_t>(d)]
                        : -1;
    }
    return true;
}

// --- IK ----------------------------------------------------------------------

bool readIk(const Json& armature, const std::string& path, ImportedFigure& figure, Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(armature, path, "ik", list, ctx.error))
        return false;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "ik"), i);
        ImportedIk ik;
        std::string bone, target;
        bool positive = true;
        double chain = 0;
        if (!requiredName(entry, at, ik.name, ctx) ||
            !JsonInput::text(entry, at, "bone", "", bone, ctx.error) ||
            !JsonInput::text(entry, at, "target", "", target, ctx.error) ||
            !JsonInput::flag(entry, at, "bendPositive", true, positive, ctx.error) ||
            !JsonInput::number(entry, at, "chain", 0, 0, 1e6, chain, ctx.error) ||
            !JsonInput::number(entry, at, "weight", 1.0, 0.0, 1.0, ik.mix, ctx.error))
            return false;
        // Needs the finished bone list. The error below prints the name as the file has it, not
        // the cleaned one.
        const int b = boneIndex(figure, cleanName(bone, ctx));
        if (b < 0) {
            ctx.error = JsonInput::child(at, "bone") + ": names no bone '" + bone + "'";
            return false;
        }
        ik.target = boneIndex(figure, cleanName(target, ctx));
        if (ik.target < 0) {
            ctx.error = JsonInput::child(at, "target") + ": names no bone '" + target + "'";
            return false;
        }
        // With a chain the named bone is the lower one and its parent bends with it: for a forearm
        // under an upper arm, child is the forearm and bone the upper arm. Below 1 the named bone
        // turns alone and child keeps its default.
        if (chain >= 1) {
            if (chain > 1)
                ctx.notes.add("IK chains of more than two bones",
                              "approximated: only the bone and its parent bend");
            ik.child = b;
            ik.bone = figure.bones[static_cast<size_t>(b)].parent;
            // A root bone has no parent to take the upper place, so a chain cannot end at it.
            if (ik.bone < 0) {
                ctx.error = JsonInput::child(at, "chain") + ": bone '" + bone +
                            "' has no parent to bend with";
                return false;
            }
        } else {
            ik.bone = b;
        }
        // The target must stay put while the bones bend, or reaching for it would move it. ik.bone
        // is the upper of the two bones, so testing it covers the child as well; a bone aimed at
        // itself is refused too.
        if (isDescendant(figure, ik.target, ik.bone)) {
            ctx.error = JsonInput::child(at, "target") + ": '" + target +
                        "' moves with the bones it would bend";
            return false;
        }
        // A positive bend turns the child clockwise from its parent, which
        // puts the joint on the side a negative turn of the line to the
        // target reaches.
        ik.bend = positive ? -1 : 1;
        noteUserData(entry, ctx);
        figure.iks.push_back(ik);
    }
    return true;
}

// --- timelines ---------------------------------------------------------------

// How a key eases into the next, as the file says it.
struct RawEase {
    // LINEAR is the default and also covers a key without ease data. TWEEN and CURVE each use just
    // the one field marked below; emitKeys turns them into the game's own eases.
    enum Kind { LINEAR, STEPPED, TWEEN, CURVE };
    Kind kind = LINEAR;
    double amount = 0.0;        // TWEEN
    std::vector<double> points; // CURVE
};

// One frame before conversion. The time is in milliseconds from the timeline's start, and what the
// values mean depends on the timeline: x and y for moves and sizes, rotation and skew for turns.
// The ease leads from this key to the next.
struct RawKey {
    double time = 0.0;
    std::vector<double> values;
    RawEase ease;
};

bool readEase(const Json& frame, const std::string& at, RawEase& ease, Context& ctx)
{
    ease = RawEase();
    const Json* curve = nullptr;
    if (!JsonInput::list(frame, at, "curve", curve, ctx.error))
        return false;
    // A curve takes precedence: when one is present, tweenEasing is not read.
    if (curve != nullptr) {
        // An empty list is refused as well, so emitKeys can count on at least one pair.
        if (curve->size() < 2 || curve->size() % 2 != 0) {
            ctx.error = JsonInput::child(at, "curve") + ": holds " + std::to_string(curve->size()) +
                        " numbers, not pairs of x and y";
            return false;
        }
        for (size_t i = 0; i < curve->size(); i++) {
            const Json& v = (*curve)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>()) ||
                std::fabs(v.get<double>()) > MAX_CURVE) {
                ctx.error = JsonInput::item(JsonInput::child(at, "curve"), i) +
                            ": is not a number within -1000 to 1000";
                return false;
            }
            ease.points.push_back(v.get<double>());
        }
        ease.kind = RawEase::CURVE;
        return true;
    }
    // Looked up directly because absent and null mean different things: no entry is linear, null
    // holds the value until the next key.
    const auto tween = frame.find("tweenEasing");
    if (tween == frame.end())
        return true; // linear
    if (tween->is_null()) {
        ease.kind = RawEase::STEPPED;
        return true;
    }
    if (!JsonInput::number(frame, at, "tweenEasing", 0.0, -MAX_CURVE, MAX_CURVE, ease.amount,
                           ctx.error))
        return false;
    // An amount of 0 is a straight line, so it stays LINEAR and needs no cubic.
    if (ease.amount != 0.0)
        ease.kind = RawEase::TWEEN;
    return true;
}

// Reads the frames of one timeline: each frame's duration (in frames) and
// ease, and its values through `values` (false stops with ctx.error set).
template <typename ReadValues>
bool readFrames(const Json& owner, const std::string& path, const char* key,
                std::vector<RawKey>& keys, bool eased, Context& ctx, ReadValues values)
{
    // A missing list is fine and leaves `keys` empty, from which addTimeline makes no timeline.
    const Json* list = nullptr;
    if (!JsonInput::list(owner, path, key, list, ctx.error))
        return false;
    // The sum of the durations of the frames before the current one. Times come from this sum and
    // not from adding milliseconds, so rounding does not build up.
    double frames = 0.0;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& frame = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, key), i);
        if (!frame.is_object()) {
            ctx.error = at + ": is not an object";
            return false;
        }
        double duration = 1;
        RawKey raw;
        // `values` runs last and once per accepted frame. The rotation reader relies on that to
        // keep its list of turning rules in step with the keys. Without `eased`, ease data in the
        // file is neither read nor checked.
        if (!JsonInput::number(frame, at, "duration", 1, 0, MAX_FRAMES, duration, ctx.error) ||
            (eased && !readEase(frame, at, raw.ease, ctx)) || !values(frame, at, raw.values))
            return false;
        // Taken before the duration is added, since a frame starts where the earlier ones end.
        // Durations 5, 10 and 0 at 40 ms a frame give keys at 0, 200 and 600 ms. A duration of 0
        // puts the next key at the same time.
        raw.time = frames * ctx.msPerFrame;
        frames += duration;
        // Each duration has its own limit, but many of them could still add up to a huge time, so
        // the sum is limited too.
        if (frames > MAX_FRAMES) {
            ctx.error = JsonInput::child(at, "duration") + ": the timeline runs past " +
                        std::to_string(static_cast<long>(MAX_FRAMES)) + " frames";
            return false;
        }
        keys.push_back(raw);
    }
    return true;
}

// Blends two keys' values by a fraction.
std::vector<double> blend(const std::vector<double>& a, const std::vector<double>& b, double f)
{
    // Both lists must have the same length, which holds for keys of one timeline. A fraction
    // outside 0 to 1 goes past the two values, as a curve that overshoots needs.
    std::vector<double> out(a.size());
    for (size_t i = 0; i < a.size(); i++)
        out[i] = a[i] + f * (b[i] - a[i]);
    return out;
}

// Turns the file's keys into timeline keys of one cubic ease each: a tween
// amount becomes the cubic that matches its polynomial, a curve of one
// segment is kept, a curve of several Bezier segments or samples is cut into
// one key per segment.
void emitKeys(const std::vector<RawKey>& raw, Timeline& timeline)
{
    for (size_t k = 0; k < raw.size(); k++) {
        const RawKey& key = raw[k];
        TimelineKey out;
        out.time = key.time;
        out.values = key.values;
        // The last key has no following key, so there is no span that a curve of several pieces
        // could be cut over.
        const bool last = k + 1 == raw.size();
        switch (key.ease.kind) {
        case RawEase::LINEAR:
            break;
        case RawEase::STEPPED:
            out.ease.kind = KeyEase::STEPPED;
            break;
        case RawEase::TWEEN: {
            // amount e in [-1, 1]: f(t) = t + e t (1 - t) (ease out for e > 0,
            // in for e < 0); e in (1, 2]: t + (e - 1) (3t² - 2t³ - t), in and
            // out. Both are cubics with x(u) = u.
            const double e = std::max(-1.0, std::min(2.0, key.ease.amount));
            out.ease.kind = KeyEase::BEZIER;
            // Control x values at one and two thirds make x run evenly with the curve's parameter,
            // which leaves y as the wanted polynomial.
            out.ease.x1 = 1.0 / 3.0;
            out.ease.x2 = 2.0 / 3.0;
            // An amount of 0.5 gives y1 = 0.5 and y2 = 0.833. An amount of -1 gives 0 and 1/3,
            // which is t squared.
            if (e <= 1.0) {
                out.ease.y1 = (1.0 + e) / 3.0;
                out.ease.y2 = (2.0 + e) / 3.0;
            } else {
                // An amount of 1.5 gives y1 = 0.167 and y2 = 0.833; 2 gives 0 and 1, the full ease
                // in and out. The formula is linear near 1, so just above 1 the ease is almost
                // straight, not a continuation of the branch above.
                out.ease.y1 = (1.0 - (e - 1.0)) / 3.0;
                out.ease.y2 = (2.0 + (e - 1.0)) / 3.0;
            }
            break;
        }
        case RawEase::CURVE: {
            const std::vector<double>& p = key.ease.points;
            // Four numbers are the two controls of a single Bezier segment, the form a key holds
            // itself, so the key is not split.
            if (p.size() == 4) {
                out.ease.kind = KeyEase::BEZIER;
                out.ease.x1 = p[0];
                out.ease.y1 = p[1];
                out.ease.x2 = p[2];
                out.ease.y2 = p[3];
                break;
            }
            // The key is still written, after the switch, with its own values and the default
            // ease.
            if (last)
                break;
            const RawKey& next = raw[k + 1];
            const double span = next.time - key.time;
            // Anchors from (0, 0) to (1, 1) and, for Bezier segments, two
            // controls each: c1 c2 (anchor c1 c2)* has 6n - 2 numbers.
            std::vector<double> anchors{0.0, 0.0};
            std::vector<double> controls;
            // Lengths of 4, 10, 16 and so on have the Bezier layout; 4 was handled above. Other
            // even lengths, such as 6 or 8, are taken as plain sample points joined by straight
            // pieces.
            const bool bezier = (p.size() + 2) % 6 == 0;
            if (bezier) {
                // Steps by six numbers: four controls and the anchor that follows. For 10 numbers
                // the second round takes controls 6 to 9 and finds no anchor, because the curve
                // ends at (1, 1), which is added below.
                for (size_t i = 0; i < p.size(); i += 6) {
                    controls.insert(controls.end(), p.begin() + static_cast<long>(i),
                                    p.begin() + static_cast<long>(i) + 4);
                    if (i + 4 < p.size()) {
                        anchors.push_back(p[i + 4]);
                        anchors.push_back(p[i + 5]);
                    }
                }
            } else {
                anchors.insert(anchors.end(), p.begin(), p.end());
            }
            anchors.push_back(1.0);
            anchors.push_back(1.0);
            // Goes over neighbouring anchor pairs and writes a key at the start of each piece. The
            // end of the final piece is the next raw key, so it is not written here.
            for (size_t s = 0; s + 3 < anchors.size(); s += 2) {
                const double ax = anchors[s], ay = anchors[s + 1];
                const double bx = anchors[s + 2], by = anchors[s + 3];
                TimelineKey piece;
                // The anchor's x places the piece in time and its y blends the values. From 100 to
                // 500 ms with values 0 to 10, an anchor at (0.25, 0.5) becomes a key at 200 ms
                // with the value 5.
                piece.time = key.time + ax * span;
                piece.values = blend(key.values, next.values, ay);
                // A piece with no width or no rise would divide by zero below, so it keeps the
                // default ease.
                if (bezier && bx > ax && by != ay) {
                    // s moves by two numbers per anchor and each segment owns four control
                    // numbers, so s = 2 means segment 1 and controls from 4 on.
                    const size_t c = (s / 2) * 4;
                    piece.ease.kind = KeyEase::BEZIER;
                    // A key's ease runs from 0 to 1 over its own span, so the controls are
                    // rescaled from the whole curve to this piece. On a piece from x 0.5 to 1, a
                    // control at 0.75 becomes 0.5.
                    piece.ease.x1 = (controls[c] - ax) / (bx - ax);
                    piece.ease.y1 = (controls[c + 1] - ay) / (by - ay);
                    piece.ease.x2 = (controls[c + 2] - ax) / (bx - ax);
                    piece.ease.y2 = (controls[c + 3] - ay) / (by - ay);
                }
                // A sample or anchor may have a lower x than the one before it. The piece is then
                // moved up to the time of the key last written, so that it does not step back
                // behind it.
                if (!timeline.keys.empty() && piece.time < timeline.keys.back().time)
                    piece.time = timeline.keys.back().time;
                timeline.keys.push_back(piece);
            }
            // The first piece already stands for the key itself, at x 0 and y 0, so the push after
            // the switch must be skipped or the key would appear again.
            continue;
        }
        }
        timeline.keys.push_back(out);
    }
}

// Rotation keys unwrapped by each key's turning rule: 0 the short way;
// N > 0 clockwise (positive), more than 0 and at most one full turn, plus
// N - 1 more turns (so equal angles turn a full ring); N < 0 the same the
// other way.
void unwrapRotations(std::vector<RawKey>& keys, const std::vector<int>& clockwise)
{
    // Works in degrees, so it must run before the conversion to radians. `clockwise` needs one
    // rule per key. Only the rotation in values[0] changes; the skew in values[1] is left alone.
    for (size_t k = 1; k < keys.size(); k++) {
        // Already unwrapped by the previous round, so turns add up along the timeline instead of
        // falling back to one circle.
        const double before = keys[k - 1].values[0];
        // The remainder is the short way round, within -180 to 180. From 350 to 10 it is 20, so
        // the second key becomes 370 and the part does not spin back through 340 degrees.
        double turn = std::remainder(keys[k].values[0] - before, 360.0);
        // The rule is that of the key being left, so the last key's rule has no effect.
        const int rule = clockwise[k - 1];
        if (rule > 0) {
            // From 10 to 350 the short way is -20. Rule 1 makes it 340, so the key is 350; rule 2
            // adds another turn and makes it 710. Equal angles give 0, which becomes 360.
            if (turn <= 0)
                turn += 360.0;
            turn += 360.0 * (rule - 1);
        } else if (rule < 0) {
            // The mirror image: from 10 to 350 rule -1 keeps -20 and gives -10, while rule -2
            // gives -370.
            if (turn >= 0)
                turn -= 360.0;
            turn += 360.0 * (rule + 1);
        }
        keys[k].values[0] = before + turn;
    }
}

// One timeline per bone, slot or constraint: a second one would restart its
// keys' times.
bool firstTimelineOf(const ImportedAnimation& out, QuibKeyword keyword, const std::string& name,
                     const std::string& at, const char* what, Context& ctx)
{
    // Looks at the timelines added so far, so it must be called before the entry's own are added.
    // An earlier entry without keys left no timeline and does not count.
    for (const Timeline& timeline : out.timelines) {
        if (timeline.target == name && timeline.keyword == keyword) {
            ctx.error = JsonInput::child(at, "name") + ": a second timeline for " + what + " '" +
                        name + "'";
            return false;
        }
    }
    return true;
}

// The name of a timeline's bone, slot or constraint, which must be one of
// the figure's `list` (`what` names it in the error).
template <class Named>
bool targetName(const Json& entry, const std::string& at, const std::vector<Named>& list,
                const char* what, std::string& name, Context& ctx)
{
    // The name comes back cleaned, and a true result means indexOf will find it, so callers may
    // use the index without another check.
    if (!requiredName(entry, at, name, ctx))
        return false;
    if (indexOf(list, name) < 0) {
        ctx.error = JsonInput::child(at, "name") + ": names no " + what + " '" + name + "'";
        return false;
    }
    return true;
}

// Adds the timeline of `keys` (none when there are none): eased ones are
// written through emitKeys, stepped ones (pictures, drawing orders) as read.
void addTimeline(ImportedAnimation& out, QuibKeyword keyword, const std::string& target,
                 const std::vector<RawKey>& keys, bool eased)
{
    // An empty timeline would have no value to show, and the target then keeps its setup state.
    if (keys.empty())
        return;
    Timeline timeline;
    timeline.keyword = keyword;
    timeline.target = target;
    if (eased) {
        // May write more keys than it was given, since a curve can be cut into several.
        emitKeys(keys, timeline);
    } else {
        for (const RawKey& key : keys) {
            TimelineKey k;
            k.time = key.time;
            k.values = key.values;
            timeline.keys.push_back(k);
        }
    }
    out.timelines.push_back(timeline);
}

bool readBoneTimelines(const Json& animation, const std::string& path, const ImportedFigure& figure,
                       ImportedAnimation& out, Context& ctx)
{
    // Runs after readBones, whose names the entries must match.
    const Json* list = nullptr;
    if (!JsonInput::list(animation, path, "bone", list, ctx.error))
        return false;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "bone"), i);
        std::string name;
        if (!targetName(entry, at, figure.bones, "bone", name, ctx))
            return false;
        // One entry can yield three timelines, so each kind is checked before its frames are read.
        for (QuibKeyword keyword :
             {QuibKeyword::TTranslate, QuibKeyword::TRotate, QuibKeyword::TScale})
            if (!firstTimelineOf(out, keyword, name, at, "bone", ctx))
                return false;
        // Both are read just to report them; the keys' times are not changed. A scale of 0 is the
        // default for an absent entry and so needs no note.
        double scale = 0.0, offset = 0.0;
        if (!JsonInput::number(entry, at, "scale", 0.0, -MAX_SCALE, MAX_SCALE, scale, ctx.error) ||
            !JsonInput::number(entry, at, "offset", 0.0, -MAX_FRAMES, MAX_FRAMES, offset,
                               ctx.error))
            return false;
        if ((scale != 0.0 && scale != 1.0) || offset != 0.0)
            ctx.notes.add("bone timelines with a time scale or offset",
                          "dropped: their keys play at the animation's own pace");
        std::vector<RawKey> moves, turns, sizes;
        // Filled by the rotateFrame reader, one rule per frame, in step with `turns`.
        std::vector<int> clockwise;
        const bool degrees = ctx.faults.rotationInDegrees;
        if (!readFrames(
                entry, at, "translateFrame", moves, true, ctx,
                [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                    double x = 0, y = 0;
                    if (!JsonInput::number(f, fat, "x", 0, -MAX_LENGTH, MAX_LENGTH, x, ctx.error) ||
                        !JsonInput::number(f, fat, "y", 0, -MAX_LENGTH, MAX_LENGTH, y, ctx.error))
                        return false;
                    v = {x, y};
                    return true;
                }) ||
            !readFrames(entry, at, "rotateFrame", turns, true, ctx,
                        [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                            double r = 0, skew = 0, rule = 0;
                            if (!JsonInput::number(f, fat, "rotate", 0, -MAX_DEGREES, MAX_DEGREES,
                                                   r, ctx.error) ||
                                !JsonInput::number(f, fat, "skew", 0, -MAX_DEGREES, MAX_DEGREES,
                                                   skew, ctx.error) ||
                                !JsonInput::number(f, fat, "clockwise", 0, -1000, 1000, rule,
                                                   ctx.error))
                                return false;
                            v = {r, skew};
                            // A rule with a fraction is cut towards zero, so 0.5 counts as the
                            // short way.
                            clockwise.push_back(static_cast<int>(rule));
                            return true;
                        }) ||
            !readFrames(
                entry, at, "scaleFrame", sizes, true, ctx,
                [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                    double x = 1, y = 1;
                    if (!JsonInput::number(f, fat, "x", 1, -MAX_SCALE, MAX_SCALE, x, ctx.error) ||
                        !JsonInput::number(f, fat, "y", 1, -MAX_SCALE, MAX_SCALE, y, ctx.error))
                        return false;
                    v = {x, y};
                    return true;
                }))
            return false;
        // Must come before the conversion below, as it works with full turns of 360.
        unwrapRotations(turns, clockwise);
        // Converts both rotation and skew. With the flag set, the values stay in degrees.
        for (RawKey& key : turns)
            for (double& v : key.values)
                v = degrees ? v : v * RADIANS_PER_DEGREE;
        // This fixes the order in which a bone's timelines are added: move, turn, size. Kinds
        // without frames are skipped by addTimeline.
        const std::pair<QuibKeyword, std::vector<RawKey>*> kinds[3] = {
            {QuibKeyword::TTranslate, &moves},
            {QuibKeyword::TRotate, &turns},
            {QuibKeyword::TScale, &sizes}};
        for (const auto& kind : kinds)
            addTimeline(out, kind.first, name, *kind.second, true);
    }
    return true;
}

bool readSlotTimelines(const Json& animation, const std::string& path, const ImportedFigure& figure,
                       ImportedAnimation& out, Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(animation, path, "slot", list, ctx.error))
        return false;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "slot"), i);
        std::string name;
        if (!targetName(entry, at, figure.slots, "slot", name, ctx))
            return false;
        // The index cannot be -1 here, because targetName has just found the slot. The display
        // keys below need its displayParts, so readSkins must have run.
        const ImportedSlot& slot = figure.slots[static_cast<size_t>(slotIndex(figure, name))];
        if (!firstTimelineOf(out, QuibKeyword::TPart, name, at, "slot", ctx) ||
            !firstTimelineOf(out, QuibKeyword::TAlpha, name, at, "slot", ctx))
            return false;
        // Pictures switch at once and are read without ease, as there is nothing between two part
        // numbers. Alpha is eased.
        std::vector<RawKey> shows, alphas;
        if (!readFrames(
                entry, at, "displayFrame", shows, false, ctx,
                [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                    double d = 1;
                    if (!JsonInput::number(f, fat, "value", 1, -1, MAX_FRAMES, d, ctx.error))
                        return false;
                    if (JsonInput::find(f, "actions") != nullptr)
                        ctx.notes.add("display key actions",
                                      "dropped: the game starts no animations from keys");
                    const int index = static_cast<int>(d);
                    // Turns the display's position in the slot into a part index, or -1 for
                    // nothing. With displayParts {4, -1, 5}, value 2 shows part 5, while 1 and 9
                    // show nothing. dropUnshownParts renumbers these values later.
                    v = {index >= 0 && static_cast<size_t>(index) < slot.displayParts.size()
                             ? static_cast<double>(slot.displayParts[static_cast<size_t>(index)])
                             : -1.0};
                    return true;
                }) ||
            !readFrames(entry, at, "colorFrame", alphas, true, ctx,
                        [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                            double alpha = 1;
                            if (!readAlpha(f, fat, alpha, ctx))
                                return false;
                            v = {alpha};
                            return true;
                        }))
            return false;
        addTimeline(out, QuibKeyword::TPart, name, shows, false);
        addTimeline(out, QuibKeyword::TAlpha, name, alphas, true);
    }
    return true;
}

// The drawing order of one zOrder key: the listed slots move by their
// offsets from their setup places, the others fill the free places in
// their setup order.
bool orderOf(const Json& frame, const std::string& at, size_t slots, std::vector<double>& order,
             Context& ctx)
{
    const Json* pairs = nullptr;
    if (!JsonInput::list(frame, at, "zOrder", pairs, ctx.error))
        return false;
    // place[p] is the slot drawn at position p, with -1 for a free position; `moved` marks the
    // slots that have been given one.
    std::vector<int> place(slots, -1);
    std::vector<bool> moved(slots, false);
    const std::string pat = JsonInput::child(at, "zOrder");
    // Tested before the loop, which reads two entries at a time and would otherwise go past the
    // end. A missing list is accepted and gives the setup order.
    if (pairs != nullptr && pairs->size() % 2 != 0) {
        ctx.error = pat + ": holds an odd count of numbers, not slot and offset pairs";
        return false;
    }
    for (size_t i = 0; pairs != nullptr && i < pairs->size(); i += 2) {
        const Json& slotValue = (*pairs)[i];
        const Json& offsetValue = (*pairs)[i + 1];
        if (!slotValue.is_number_integer() || !offsetValue.is_number_integer()) {
            ctx.error = JsonInput::item(pat, i) + ": slot and offset must be whole numbers";
            return false;
        }
        const long long s = slotValue.get<long long>();
        // The offset counts from the slot's setup place and not from its place in the previous
        // key, so keys do not depend on one another.
        const long long to = s + offsetValue.get<long long>();
        if (s < 0 || static_cast<size_t>(s) >= slots || moved[static_cast<size_t>(s)]) {
            ctx.error =
                JsonInput::item(pat, i) + ": " + std::to_string(s) + " is not a slot listed once";
            return false;
        }
        // Two slots cannot share a position: the first would be lost and the order would no longer
        // hold every slot once.
        if (to < 0 || static_cast<size_t>(to) >= slots || place[static_cast<size_t>(to)] >= 0) {
            ctx.error = JsonInput::item(pat, i + 1) + ": moves slot " + std::to_string(s) +
                        " to a taken or missing place";
            return false;
        }
        place[static_cast<size_t>(to)] = static_cast<int>(s);
        moved[static_cast<size_t>(s)] = true;
    }
    // With four slots and the pair (3, -2), slot 3 takes place 1 and slots 0, 1 and 2 fill places
    // 0, 2 and 3, giving the order 0, 3, 1, 2.
    size_t next = 0;
    for (size_t s = 0; s < slots; s++) {
        if (moved[s])
            continue;
        // Cannot run past the end: there are as many free places as slots left to place.
        while (place[next] >= 0)
            next++;
        place[next] = static_cast<int>(s);
    }
    order.assign(place.begin(), place.end());
    // Shifts the finished order by one place when the flag is set, so 0, 3, 1, 2 becomes 3, 1, 2,
    // 0.
    if (ctx.faults.orderOffByOne && slots > 1)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    return true;
}

bool readOrderTimeline(const Json& animation, const std::string& path, const ImportedFigure& figure,
                       ImportedAnimation& out, Context& ctx)
{
    const Json* z = nullptr;
    if (!JsonInput::record(animation, path, "zOrder", z, ctx.error))
        return false;
    if (z == nullptr)
        return true;
    std::vector<RawKey> keys;
    // Each key carries the complete order, one value per slot, and is read without ease because an
    // order cannot be blended.
    if (!readFrames(*z, JsonInput::child(path, "zOrder"), "frame", keys, false, ctx,
                    [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                        return orderOf(f, fat, figure.slots.size(), v, ctx);
                    }))
        return false;
    // Without slots the orders would be empty, so no timeline is written, though the frames were
    // still checked. The order concerns the whole figure, so the timeline names no target.
    if (!figure.slots.empty())
        addTimeline(out, QuibKeyword::TOrder, std::string(), keys, false);
    return true;
}

bool readIkTimelines(const Json& animation, const std::string& path, const ImportedFigure& figure,
                     ImportedAnimation& out, Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(animation, path, "ik", list, ctx.error))
        return false;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "ik"), i);
        std::string name;
        // Matches the constraints made by readIk, so that has to run before the animations.
        if (!targetName(entry, at, figure.iks, "IK constraint", name, ctx))
            return false;
        if (!firstTimelineOf(out, QuibKeyword::TIk, name, at, "IK constraint", ctx))
            return false;
        std::vector<RawKey> keys;
        if (!readFrames(entry, at, "frame", keys, true, ctx,
                        [&](const Json& f, const std::string& fat, std::vector<double>& v) {
                            double weight = 1;
                            bool positive = true;
                            if (!JsonInput::number(f, fat, "weight", 1, 0, 1, weight, ctx.error) ||
                                !JsonInput::flag(f, fat, "bendPositive", true, positive, ctx.error))
                                return false;
                            // The values are the weight and the bend direction, in that order,
                            // with the same sign as in readIk.
                            v = {weight, positive ? -1.0 : 1.0};
                            return true;
                        }))
            return false;
        addTimeline(out, QuibKeyword::TIk, name, keys, true);
    }
    return true;
}

bool readEvents(const Json& animation, const std::string& path, ImportedFigure& figure,
                ImportedAnimation& out, Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(animation, path, "frame", list, ctx.error))
        return false;
    // Collects the events of the whole animation in a single timeline without a target.
    Timeline timeline;
    timeline.keyword = QuibKeyword::TEvent;
    // Added up like in readFrames. That helper does not fit here, because one frame can hold
    // several events or none, and events have no ease.
    double frames = 0;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& frame = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "frame"), i);
        double duration = 1;
        const Json* actions = nullptr;
        if (!JsonInput::number(frame, at, "duration", 1, 0, MAX_FRAMES, duration, ctx.error) ||
            !JsonInput::list(frame, at, "actions", actions, ctx.error))
            return false;
        for (size_t a = 0; actions != nullptr && a < actions->size(); a++) {
            const Json& action = (*actions)[a];
            const std::string aat = JsonInput::item(JsonInput::child(at, "actions"), a);
            double type = 0;
            std::string name;
            // The name is required before the type is looked at, so even an action that will be
            // dropped must have one.
            if (!JsonInput::number(action, aat, "type", 0, 0, 100, type, ctx.error) ||
                !requiredName(action, aat, name, ctx))
                return false;
            // Type 10 is an event and 11 a sound. Other types, including the 0 used when none is
            // given, are handled as requests to play an animation.
            if (type == 11) {
                ctx.notes.add("sound events", "dropped: the game plays no sounds from figures");
                continue;
            }
            if (type != 10) {
                ctx.notes.add("play actions", "dropped: the game starts no animations from keys");
                continue;
            }
            TimelineKey key;
            // Actions of one frame get the same time and keep the file's order.
            key.time = frames * ctx.msPerFrame;
            key.name = name;
            const Json* ints = nullptr;
            const Json* floats = nullptr;
            const Json* strings = nullptr;
            if (!JsonInput::list(action, aat, "ints", ints, ctx.error) ||
                !JsonInput::list(action, aat, "floats", floats, ctx.error) ||
                !JsonInput::list(action, aat, "strings", strings, ctx.error))
                return false;
            // An event without numbers carries 0 for both, so key.values has two entries in any
            // case.
            double intValue = 0, floatValue = 0;
            if (ints != nullptr && !ints->empty()) {
                const Json& v = (*ints)[0];
                // The limit is the same on both sides of zero, so -2147483648 is refused although
                // an int could hold it.
                if (!v.is_number_integer() || std::fabs(v.get<double>()) > 2147483647.0) {
                    ctx.error = JsonInput::item(JsonInput::child(aat, "ints"), 0) +
                                ": is not a whole number within int";
                    return false;
                }
                intValue = v.get<double>();
            }
            if (floats != nullptr && !floats->empty()) {
                const Json& v = (*floats)[0];
                if (!v.is_number() || !std::isfinite(v.get<double>()) ||
                    std::fabs(v.get<double>()) > 1e30) {
                    ctx.error = JsonInput::item(JsonInput::child(aat, "floats"), 0) +
                                ": is not a number within float";
                    return false;
                }
                floatValue = v.get<double>();
            }
            if (strings != nullptr && !strings->empty()) {
                const Json& v = (*strings)[0];
                if (!v.is_string()) {
                    ctx.error =
                        JsonInput::item(JsonInput::child(aat, "strings"), 0) + ": is not a string";
                    return false;
                }
                // Cleaned like a name, because commas and line breaks would also break up the line
                // the text is written on.
                key.text = cleanName(v.get<std::string>(), ctx);
            }
            if ((ints != nullptr && ints->size() > 1) ||
                (floats != nullptr && floats->size() > 1) ||
                (strings != nullptr && strings->size() > 1))
                ctx.notes.add("event values beyond the first of each kind",
                              "dropped: an event carries one int, one float and one text");
            if (JsonInput::find(action, "bone") != nullptr ||
                JsonInput::find(action, "slot") != nullptr)
                ctx.notes.add("events tied to a bone or slot",
                              "the bone or slot is dropped; the event itself is kept");
            key.values = {intValue, floatValue};
            // An event may occur many times and in several animations but is declared once on the
            // figure. This is why the figure is not const here, unlike in the other timeline
            // readers.
            bool declared = false;
            for (const ImportedEvent& event : figure.events)
                declared = declared || event.name == name;
            if (!declared)
                figure.events.push_back(ImportedEvent{name});
            timeline.keys.push_back(key);
        }
        frames += duration;
    }
    // An animation with no events gets no event timeline.
    if (!timeline.keys.empty())
        out.timelines.push_back(timeline);
    return true;
}

// Keys past the animation's end are never reached: each timeline keeps the
// first of them (the span into it still eases the last frames) and drops
// the rest; events past the end are dropped. True when any key was past it.
bool cutAtDuration(ImportedAnimation& animation)
{
    bool past = false;
    for (Timeline& timeline : animation.timelines) {
        std::vector<TimelineKey>& keys = timeline.keys;
        for (size_t k = 0; k < keys.size(); k++) {
            // A key exactly at the end is kept. The loop stops at the first later key and counts
            // on the times not going down after it.
            if (keys[k].time > animation.durationMs) {
                past = true;
                // With an end at 1000 ms, keys at 0, 500, 1200 and 1500 become 0, 500 and 1200. An
                // event timeline keeps just 0 and 500, because an event past the end has no span
                // leading to it.
                keys.resize(timeline.keyword == QuibKeyword::TEvent ? k : k + 1);
                break;
            }
        }
    }
    return past;
}

// An animation played `times` times, then held: its keys repeated.
void repeatPlays(ImportedAnimation& animation, int times)
{
    for (Timeline& timeline : animation.timelines) {
        // A copy is needed: pushing to timeline.keys while going over it would invalidate the
        // iteration and repeat the repeats.
        const std::vector<TimelineKey> once = timeline.keys;
        for (int play = 1; play < times; play++) {
            for (TimelineKey key : once) {
                // For 400 ms, keys at 0 and 200 and three plays, the keys land at 0, 200, 400,
                // 600, 800 and 1000. A key at the very end and the next play's first key share a
                // time, in that order, which makes the jump back to the start.
                key.time += play * animation.durationMs;
                timeline.keys.push_back(key);
            }
        }
    }
    // Must follow the loops, which need the length of a single play.
    animation.durationMs *= times;
}

bool readAnimations(const Json& armature, const std::string& path, ImportedFigure& figure,
                    Context& ctx)
{
    const Json* list = nullptr;
    if (!JsonInput::list(armature, path, "animation", list, ctx.error))
        return false;
    for (size_t i = 0; list != nullptr && i < list->size(); i++) {
        const Json& entry = (*list)[i];
        const std::string at = JsonInput::item(JsonInput::child(path, "animation"), i);
        if (!entry.is_object()) {
            ctx.error = at + ": is not an object";
            return false;
        }
        ImportedAnimation animation;
        // fadeIn's -1 is a default outside the allowed range; the value is used only when the file
        // has the entry.
        double duration = 1, plays = 1, fadeIn = -1;
        if (!requiredName(entry, at, animation.name, ctx) ||
            !JsonInput::number(entry, at, "duration", 1, 0, MAX_FRAMES, duration, ctx.error) ||
            !JsonInput::number(entry, at, "playTimes", 1, 0, 1e9, plays, ctx.error) ||
            !JsonInput::number(entry, at, "fadeInTime", -1, 0, 1e6, fadeIn, ctx.error))
            return false;
        for (const ImportedAnimation& other : figure.animations) {
            if (other.name == animation.name) {
                ctx.error = JsonInput::child(at, "name") + ": a second animation named '" +
                            animation.name + "'";
                return false;
            }
        }
        animation.durationMs = duration * ctx.msPerFrame;
        // 0 plays means without end. Such an animation is not written out repeatedly, as it does
        // not reach the `plays > 1` case.
        animation.looping = plays == 0;
        // The file gives seconds, so 0.3 becomes 300 ms. Without the entry fadeInMs keeps its
        // default, which leaves it distinct from an explicit value.
        if (JsonInput::find(entry, "fadeInTime") != nullptr)
            animation.fadeInMs = static_cast<int>(std::lround(fadeIn * 1000.0));
        const Json* ffd = nullptr;
        if (!JsonInput::list(entry, at, "ffd", ffd, ctx.error))
            return false;
        if (ffd != nullptr && !ffd->empty())
            ctx.notes.add("mesh deform timelines", "dropped: meshes are drawn as rectangles",
                          static_cast<long long>(ffd->size()));
        noteUserData(entry, ctx);
        // All of these append to animation.timelines, so their order here is the order of the
        // timelines. The figure's bones, slots, parts and constraints must be complete by now.
        if (!readEvents(entry, at, figure, animation, ctx) ||
            !readOrderTimeline(entry, at, figure, animation, ctx) ||
            !readBoneTimelines(entry, at, figure, animation, ctx) ||
            !readSlotTimelines(entry, at, figure, animation, ctx) ||
            !readIkTimelines(entry, at, figure, animation, ctx))
            return false;
        // Comes before repeating, because a key kept past the end would fall inside the next play
        // and mix with its keys.
        const bool runsPast = cutAtDuration(animation);
        if (plays > 1) {
            // Counted after the cut and after curves were split, so it is the number that would
            // really be written per play.
            size_t keys = 0;
            for (const Timeline& timeline : animation.timelines)
                keys += timeline.keys.size();
            // Three outcomes: keys past the end rule out a clean repeat, too many keys rule it out
            // by size, and otherwise the plays are written out. With 30 keys, 3000 plays give
            // 90000 and are written, while 4000 give 120000 and play once. Capping plays at 1e6
            // keeps the product small.
            if (runsPast)
                ctx.notes.add("animations played several times with keys past their end",
                              "approximated: they play once and hold their last pose");
            else if (keys * static_cast<size_t>(std::min(plays, 1e6)) > MAX_REPEATED_KEYS)
                ctx.notes.add("animations played too many times to write out",
                              "approximated: they play once and hold their last pose");
            else
                repeatPlays(animation, static_cast<int>(plays));
        }
        figure.animations.push_back(animation);
    }
    return true;
}

// Parts that neither a slot's setup nor any picture key shows are left out
// (nothing could ever draw them), and the rest renumbered.
void dropUnshownParts(ImportedFigure& figure)
{
    // Used in two stages: first -1 for unused and 0 as a mark for used, then the part's new index.
    // With four parts of which 1 and 3 are shown it ends as {-1, 0, -1, 1}.
    std::vector<int> renumbered(figure.parts.size(), -1);
    // Takes a double because picture keys store the part among their values. The range test lets
    // -1, for nothing shown, pass without marking.
    auto use = [&](double part) {
        if (part >= 0 && static_cast<size_t>(part) < renumbered.size())
            renumbered[static_cast<size_t>(part)] = 0;
    };
    // A part that is merely listed in displayParts is not marked; a slot's setup or a picture key
    // has to show it.
    for (const ImportedSlot& slot : figure.slots)
        use(slot.part);
    for (const ImportedAnimation& animation : figure.animations)
        for (const Timeline& timeline : animation.timelines)
            if (timeline.keyword == QuibKeyword::TPart)
                for (const TimelineKey& key : timeline.keys)
                    use(key.values[0]);
    std::vector<ImportedPart> kept;
    for (size_t p = 0; p < figure.parts.size(); p++) {
        if (renumbered[p] < 0)
            continue;
        // Overwrites the mark with the final index. Parts keep their relative order.
        renumbered[p] = static_cast<int>(kept.size());
        kept.push_back(figure.parts[p]);
    }
    // Safe for entries whose part was dropped, which become -1, and for -1 itself, which must not
    // be used as an index.
    auto now = [&](int part) { return part < 0 ? -1 : renumbered[static_cast<size_t>(part)]; };
    for (ImportedSlot& slot : figure.slots) {
        slot.part = now(slot.part);
        for (int& part : slot.displayParts)
            part = now(part);
    }
    // These parts were all marked above, so a key that showed a part still shows the same one
    // under its new number.
    for (ImportedAnimation& animation : figure.animations)
        for (Timeline& timeline : animation.timelines)
            if (timeline.keyword == QuibKeyword::TPart)
                for (TimelineKey& key : timeline.keys)
                    key.values[0] = now(static_cast<int>(key.values[0]));
    // Replaced last, once the stored indices agree with the new list.
    figure.parts = kept;
}

bool readArmature(const Json& armature, const std::string& path, double dataRate,
                  ImportedFigure& figure, Context& ctx)
{
    // The armature's own frame rate wins; the document's is the fallback.
    double rate = dataRate;
    if (!requiredName(armature, path, figure.name, ctx) ||
        !JsonInput::number(armature, path, "frameRate", dataRate, 1, 1000, rate, ctx.error))
        return false;
    // Must be set before readAnimations, which turns frames into milliseconds with it. The rate is
    // at least 1, so the division is sound.
    ctx.msPerFrame = 1000.0 / rate;
    noteUserData(armature, ctx);
    std::vector<int> setupDisplay;
    // The && and || chain fixes the order and stops at the first failure. Slots look up bones,
    // skins look up slots and need setupDisplay, IK looks up bones, and animations look up
    // everything before them.
    if (!readBones(armature, path, figure, ctx) ||
        !readSlots(armature, path, figure, setupDisplay, ctx) ||
        !readSkins(armature, path, figure, setupDisplay, ctx) ||
        !readIk(armature, path, figure, ctx) || !readAnimations(armature, path, figure, ctx))
        return false;
    // Has to wait for the animations, since a part may be shown by a picture key alone.
    dropUnshownParts(figure);
    return true;
}

} // namespace

bool DragonBonesReader::read(const Json& document, const TextureAtlas& atlas, ImportNotes& notes,
                             std::vector<ImportedFigure>& figures, std::string& error) const
{
    if (!document.is_object()) {
        error = "the file is not a JSON object";
        return false;
    }
    Context ctx{atlas, faults, notes, error};
    std::string version, compatible;
    double rate = 24;
    if (!JsonInput::text(document, "", "version", "", version, error) ||
        !JsonInput::text(document, "", "compatibleVersion", "", compatible, error) ||
        !JsonInput::number(document, "", "frameRate", 24, 1, 1000, rate, error))
        return false;
    // Either field may name 5.5, so a file written by another version passes if it declares itself
    // compatible.
    if (version != "5.5" && compatible != "5.5") {
        error = "version: '" + version + "' is not 5.5, the version quib-import reads";
        return false;
    }
    noteUserData(document, ctx);
    const Json* list = nullptr;
    if (!JsonInput::list(document, "", "armature", list, error))
        return false;
    if (list == nullptr || list->empty()) {
        error = "armature: the file has no armatures";
        return false;
    }
    for (size_t i = 0; i < list->size(); i++) {
        const Json& armature = (*list)[i];
        const std::string at = JsonInput::item("armature", i);
        if (!armature.is_object()) {
            error = at + ": is not an object";
            return false;
        }
        std::string name;
        // Read here as written in the file, so onlyArmature is compared with the uncleaned name.
        if (!JsonInput::text(armature, at, "name", "", name, error))
            return false;
        // A skipped armature is not read further, so errors inside it do not stop the import and
        // it adds no notes. An empty onlyArmature lets every armature through.
        if (!onlyArmature.empty() && name != onlyArmature)
            continue;
        ImportedFigure figure;
        if (!readArmature(armature, at, rate, figure, ctx))
            return false;
        // Compares cleaned names, so two armatures can clash here even if the file spells them
        // differently.
        for (const ImportedFigure& other : figures) {
            if (other.name == figure.name) {
                error = JsonInput::child(at, "name") + ": a second armature named '" + name + "'";
                return false;
            }
        }
        // Figures are added one by one, so after a later failure the list still holds the earlier
        // ones; callers should go by the return value.
        figures.push_back(figure);
    }
    // Reached with an empty list only when the filter matched nothing. The test looks at the whole
    // list, so the caller is expected to pass it in empty.
    if (figures.empty()) {
        error = "armature: no armature is named '" + onlyArmature + "'";
        return false;
    }
    return true;
}
