// Plays the built keys frame by frame on the game's own clock (PlaybackClock:
// the runtime's QuibPlayer), blends every channel of the key pair it is on,
// and paints the parts as textured quads with Cairo.
#include "PosePreview.h"

#include <cmath>

#include <cairo.h>

#include "PlaybackClock.h"
#include "PngWriter.h"
#include "SceneArt.h"

namespace {

// Turns each built animation into one strip of ten pictures spread evenly over its cycle. Write
// first converts the packed sheet and the scene into Cairo surfaces that the strips share. For
// each animation it steps one clock from picture to picture, lays down the cropped scene, has
// Paint_Frame draw the parts and adds a ground line. The strip is then read back as bytes for
// PngWriter. The animations must come in the order of rig.animations, since one index reads both.
const double ORIGIN_X = 492.0;
const double ORIGIN_Y = 354.0;
// The crop is in scene pixels and puts the figure origin 130 px from its left edge (492 - 362) and
// 104 px down (354 - 250).
const int CROP_X = 362, CROP_Y = 250, CROP_W = 260, CROP_H = 320;

// ox and oy place the figure origin on the strip. Later parts in draw_order cover earlier ones,
// and the save and restore around each part keep its transform and clip from reaching the next.
void Paint_Frame(cairo_t* cr, cairo_surface_t* sheet_surface, const RigDescription& rig,
                 const SheetPacker& sheet, const AnimationDef& def, const BuiltAnimation& anim,
                 const PlaybackClock& clock, double ox, double oy)
{
    const BuiltKey& a = anim.keys[clock.Current_Key()];
    const BuiltKey& b = anim.keys[clock.Next_Key()];
    const double f = clock.Blend();
    for (int slot : rig.draw_order) {
        const Placement& pa = a.parts[slot];
        const Placement& pb = b.parts[slot];
        // Visibility is not blended: the current key decides it alone, whatever the next key says.
        if (!pa.visible)
            continue;
        const PackedPart& part = sheet.parts[slot];
        const double k = rig.rescale;
        // The blended position is in design px and needs the rescale, while the offset is added in
        // screen px. With f 0.25, x going from 10 to 20 and k 2, px is 25 plus the offset.
        const double px = ((1 - f) * pa.pos.x + f * pb.pos.x) * k + def.offset.x;
        const double py = ((1 - f) * pa.pos.y + f * pb.pos.y) * k + def.offset.y;
        // Angles blend as plain numbers, not the short way round: halfway between 3 and -3 radians
        // is 0.
        const double rot = (1 - f) * pa.rot + f * pb.rot;
        const double sx = (1 - f) * pa.scale.x + f * pb.scale.x;
        const double sy = (1 - f) * pa.scale.y + f * pb.scale.y;
        // Sheet pixel (u, v) -> screen: origin + P + R * S * (M1 + (u - x, v - y) * k / s).
        cairo_save(cr);
        cairo_translate(cr, ox + px, oy + py);
        cairo_rotate(cr, rot);
        cairo_scale(cr, sx * k, sy * k);
        cairo_translate(cr, part.corners[0].x, part.corners[0].y);
        cairo_scale(cr, 1.0 / rig.sheet_scale, 1.0 / rig.sheet_scale);
        cairo_rectangle(cr, 0, 0, part.width, part.height);
        // The source is the whole sheet, shifted so that this part starts at 0, 0. Without the
        // clip its neighbours would be painted too.
        cairo_clip(cr);
        cairo_set_source_surface(cr, sheet_surface, -part.x, -part.y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

} // namespace

bool PosePreview::Write(const std::string& dir, const RigDescription& rig,
                        const SheetPacker& sheet, const std::vector<BuiltAnimation>& animations,
                        const std::vector<uint8_t>& scene)
{
    // Cairo wants premultiplied pixels; the sheet holds straight alpha.
    cairo_surface_t* sheet_surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet.width, sheet.height);
    {
        unsigned char* data = cairo_image_surface_get_data(sheet_surface);
        const int stride = cairo_image_surface_get_stride(sheet_surface);
        for (int y = 0; y < sheet.height; y++)
            for (int x = 0; x < sheet.width; x++) {
                const uint8_t* p = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
                const uint32_t a = p[3];
                // ARGB32 is one 32-bit word in native byte order, so shifts build it. A red of 200
                // at alpha 128 becomes 200 * 128 / 255 = 100.
                const uint32_t v = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) |
                                   (p[2] * a / 255);
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = v;
            }
        cairo_surface_mark_dirty(sheet_surface);
    }
    cairo_surface_t* scene_surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, SceneArt::WIDTH, SceneArt::HEIGHT);
    {
        unsigned char* data = cairo_image_surface_get_data(scene_surface);
        const int stride = cairo_image_surface_get_stride(scene_surface);
        for (int y = 0; y < SceneArt::HEIGHT; y++)
            for (int x = 0; x < SceneArt::WIDTH; x++) {
                const uint8_t* p = &scene[(static_cast<size_t>(y) * SceneArt::WIDTH + x) * 4];
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
                    (p[0] << 16) | (p[1] << 8) | p[2];
            }
        cairo_surface_mark_dirty(scene_surface);
    }

    bool ok = true;
    for (size_t i = 0; i < animations.size() && ok; i++) {
        const BuiltAnimation& anim = animations[i];
        const AnimationDef& def = rig.animations[i];
        const int frames = 10;
        // Cycle length in game frames: a last key at 800 ms, rate 1 and 16.666666 ms per frame
        // give 48. Picture 5 then shows frame 24 and picture 9 frame 43.
        const double cycle = anim.keys.back().time / (def.rate * rig.frame_ms);
        cairo_surface_t* strip =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, CROP_W * frames, CROP_H);
        cairo_t* cr = cairo_create(strip);
        std::vector<int> times;
        for (const BuiltKey& key : anim.keys)
            times.push_back(key.time);
        PlaybackClock clock(times, anim.looping, def.rate);
        int played = 0;
        for (int n = 0; n < frames; n++) {
            const int frame = static_cast<int>(std::round(n * cycle / frames));
            for (; played < frame; played++)
                clock.Step();
            const double ox = n * CROP_W;
            cairo_save(cr);
            cairo_rectangle(cr, ox, 0, CROP_W, CROP_H);
            cairo_clip(cr);
            cairo_set_source_surface(cr, scene_surface, ox - CROP_X, -CROP_Y);
            cairo_paint(cr);
            Paint_Frame(cr, sheet_surface, rig, sheet, def, anim, clock, ox + ORIGIN_X - CROP_X,
                        ORIGIN_Y - CROP_Y);
            // The ground line every animation should stand on.
            cairo_move_to(cr, ox, ORIGIN_Y + rig.ground * rig.rescale - CROP_Y + 0.5);
            cairo_line_to(cr, ox + CROP_W, ORIGIN_Y + rig.ground * rig.rescale - CROP_Y + 0.5);
            cairo_set_source_rgba(cr, 1, 0, 0, 0.4);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        // Cairo must finish pending drawing before the pixels are read directly.
        cairo_surface_flush(strip);
        std::vector<uint8_t> rgba(static_cast<size_t>(CROP_W) * frames * CROP_H * 4, 255);
        const unsigned char* data = cairo_image_surface_get_data(strip);
        const int stride = cairo_image_surface_get_stride(strip);
        for (int y = 0; y < CROP_H; y++)
            for (int x = 0; x < CROP_W * frames; x++) {
                const uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
                uint8_t* o = &rgba[(static_cast<size_t>(y) * CROP_W * frames + x) * 4];
                o[0] = v >> 16;
                o[1] = v >> 8;
                o[2] = v;
            }
        cairo_surface_destroy(strip);
        ok = PngWriter::Write(dir + "/preview-" + anim.name + ".png", CROP_W * frames, CROP_H,
                              rgba, false);
    }
    cairo_surface_destroy(sheet_surface);
    cairo_surface_destroy(scene_surface);
    return ok;
}
