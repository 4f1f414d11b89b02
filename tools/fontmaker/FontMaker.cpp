// quib_fontmaker: renders the game's font image, a 16 x 6 grid of cells for
// the character codes 32..127 cut apart by magenta lines, with DejaVu Sans
// Mono Bold glyphs in anti-aliased white on a transparent background.
//
//   quib_fontmaker <output.png>
//
// The font scanner takes each glyph's rectangle one pixel inside the cell's
// left and top line and two pixels short of its right and bottom line, and the
// game draws the rectangles at half size with linear filtering; the glyphs are
// clipped to a further margin inside the rectangle so neither the magenta
// lines nor a neighbour's ink can bleed into a drawn glyph.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/animtools/AtomicFile.h"

namespace {

const char* const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

constexpr double EM_PIXELS = 36.0; // drawn at the default scale 0.5: 18 px
constexpr int COLUMNS = 16;
constexpr int ROWS = 6; // 96 cells: codes 32..127
constexpr int FIRST_CODE = 32;
constexpr int RECT_INSET_LEAD = 2; // cell line to glyph rectangle, left/top
constexpr int RECT_INSET_TAIL = 2; // glyph rectangle to next line, right/bottom
constexpr int INK_MARGIN = 2;      // transparent border inside the rectangle

const unsigned char KEY[4] = {255, 0, 255, 255};

// The scanner draws every glyph at its rectangle's width w but advances the
// pen by (w / 2 + average width) / 2 per character at scale 1, the average
// being (1 + 96 w) / 95 for 96 equal cells. Choose w so that advance matches
// the font's own.
int rectWidthFor(double advance)
{
    const double perW = (0.5 + 96.0 / 95.0) * 0.5;
    return static_cast<int>(std::ceil((advance - 0.5 / 95.0) / perW));
}

// libpng's output goes through an AtomicFile: the picture appears only
// when complete.
void writeBytes(png_structp png, png_bytep data, png_size_t size)
{
    if (!static_cast<AtomicFile*>(png_get_io_ptr(png))->Write(data, size))
        png_error(png, "write failed");
}

void flushNothing(png_structp) {}

bool writePng(const char* path, int width, int height, const std::vector<unsigned char>& rgba)
{
    AtomicFile file;
    if (!file.Open(path)) {
        fprintf(stderr, "%s\n", file.error.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (!file.error.empty())
            fprintf(stderr, "%s\n", file.error.c_str());
        else
            fprintf(stderr, "PNG encoding failed for %s\n", path);
        return false;
    }
    png_set_write_fn(png, &file, writeBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (!file.Commit()) {
        fprintf(stderr, "%s\n", file.error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, FONT_FILE, 0, &face) != 0) {
        fprintf(stderr, "Cannot open the font %s\n", FONT_FILE);
        return 1;
    }
    // Cairo may keep the face in its caches; it closes the FreeType face when
    // it lets go of the font face.
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t faceKey{};
    cairo_font_face_set_user_data(fontFace, &faceKey, face,
                                  [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });

    // Plain outlines, no hinting: the result depends on the font file and
    // the rasteriser only.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);

    // Measure on a scratch surface to size the cells.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, EM_PIXELS);
    cairo_set_font_options(cr, options);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    cairo_text_extents_t m;
    cairo_text_extents(cr, "M", &m);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    const double advance = m.x_advance;
    // Two spare rows: "_" and "|" reach the font's descent line.
    const int inkHeight = static_cast<int>(std::ceil(fontExtents.ascent + fontExtents.descent)) + 2;
    const int rectW = rectWidthFor(advance);
    const int rectH = inkHeight + 2 * INK_MARGIN;
    const int pitchX = rectW + RECT_INSET_LEAD + RECT_INSET_TAIL;
    const int pitchY = rectH + RECT_INSET_LEAD + RECT_INSET_TAIL;
    const int width = COLUMNS * pitchX + 1;
    const int height = ROWS * pitchY + 1;

    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cr = cairo_create(coverage);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, EM_PIXELS);
    cairo_set_font_options(cr, options);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);

    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        const int code = FIRST_CODE + i;
        const int inkX = (i % COLUMNS) * pitchX + RECT_INSET_LEAD + INK_MARGIN;
        const int inkY = (i / COLUMNS) * pitchY + RECT_INSET_LEAD + INK_MARGIN;
        const int inkW = rectW - 2 * INK_MARGIN;
        cairo_save(cr);
        cairo_rectangle(cr, inkX, inkY, inkW, inkHeight);
        cairo_clip(cr);
        if (code == 127) {
            // DEL has no glyph: a plain box marks its cell.
            cairo_rectangle(cr, inkX + 3.5, inkY + 6.5, inkW - 7.0, inkHeight - 13.0);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        } else {
            const char text[2] = {static_cast<char>(code), '\0'};
            const double penX = std::round(inkX + (inkW - advance) * 0.5);
            const double baseline =
                std::round(inkY + (inkHeight - fontExtents.ascent - fontExtents.descent) * 0.5 +
                           fontExtents.ascent);
            cairo_move_to(cr, penX, baseline);
            cairo_show_text(cr, text);
        }
        cairo_restore(cr);
    }
    cairo_surface_flush(coverage);

    // White everywhere, alpha from the coverage, so a text colour tints it and
    // linear filtering at a glyph's edge never mixes in a dark colour.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    const unsigned char* alpha = cairo_image_surface_get_data(coverage);
    const int stride = cairo_image_surface_get_stride(coverage);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* px = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (x % pitchX == 0 || y % pitchY == 0) {
                for (int k = 0; k < 4; ++k)
                    px[k] = KEY[k];
            } else {
                px[0] = px[1] = px[2] = 255;
                px[3] = alpha[y * stride + x];
            }
        }
    }

    cairo_destroy(cr);
    cairo_surface_destroy(coverage);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(fontFace);

    if (!writePng(argv[1], width, height, rgba))
        return 1;
    printf("%s: %d x %d, cells %d x %d, glyph rectangles %d x %d\n", argv[1], width, height, pitchX,
           pitchY, rectW, rectH);
    return 0;
}
