// The bitmap font: loads the grid image, reads its pixels back from the GPU,
// finds one glyph rectangle per character code 32..127 and draws text as one
// sprite-batch quad per visible character.
#include "render/Font.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/GlCompat.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"

// Indexed directly by character code; Scan_Glyphs fills entries 32 to 127 at most. The table is
// shared by every Font, so a new scan overwrites the rectangles the others draw with.
Glyph glyph_table[156];

namespace {

constexpr int FIRST_CODE = 32;
constexpr int LAST_CODE = 127;

// Smallest image the scan can walk: it tests column 3 and starts on row 4.
constexpr int MIN_WIDTH = 4;
constexpr int MIN_HEIGHT = 5;

const char* const LOAD_FAILED = "Unable to load Font Image from file";
const char* const TOO_SMALL = "Font image too small for the glyph grid";
const char* const TOO_LARGE = "Font image too large to read back";

void fail(const char* message)
{
    reportError(message);
}

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Bytes of a width x height RGBA image, or false when the count does not fit.
bool rgbaByteCount(int width, int height, size_t& bytes)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    // Dividing keeps the test itself from overflowing; h is above zero here, and a w that passes
    // makes w * h * 4 fit.
    if (w > SIZE_MAX / 4 / h)
        return false;
    bytes = w * h * 4;
    return true;
}

// One RGBA image with the key colour taken from its top-left pixel.
struct GridImage {
    const unsigned char* pixels;
    int width;
    int low[4];
    int high[4];

    GridImage(const unsigned char* p, int w) : pixels(p), width(w)
    {
        for (int i = 0; i < 4; ++i) {
            // Each channel gets a tolerance of 2: a key byte of 254 accepts 252 to 255, the upper
            // end clamped from 256.
            low[i] = clampByte(p[i] - 2);
            high[i] = clampByte(p[i] + 2);
        }
    }

    bool isKey(int x, int y) const
    {
        const unsigned char* px =
            pixels +
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        for (int i = 0; i < 4; ++i) {
            if (px[i] < low[i] || px[i] > high[i])
                return false;
        }
        return true;
    }
};

} // namespace

Font::~Font()
{
    Dispose();
}

// Reuses the Texture of an earlier call. A failure keeps it allocated until Dispose or the next
// call.
bool Font::Build_Font_From_Image(std::string path)
{
    if (texture == nullptr)
        texture = new Texture();
    if (!texture->Load(path)) {
        fail(LOAD_FAILED);
        return false;
    }

    size_t bytes = 0;
    if (!rgbaByteCount(texture->width, texture->height, bytes)) {
        fail(texture->width > 0 && texture->height > 0 ? TOO_LARGE : TOO_SMALL);
        return false;
    }
    std::vector<unsigned char> pixels(bytes);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glcompat::ReadTextureRgba(texture->id, texture->width, texture->height, pixels.data());
    const bool scanned = Scan_Glyphs(pixels.data(), texture->width, texture->height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return scanned;
}

// Measures the cell height first, then visits the cells left to right and top to bottom, numbering
// them from 32. Their order in the image therefore decides which character each one is.
bool Font::Scan_Glyphs(const unsigned char* pixels, int width, int height)
{
    if (pixels == nullptr || width < MIN_WIDTH || height < MIN_HEIGHT) {
        fail(TOO_SMALL);
        return false;
    }
    const GridImage image(pixels, width);
    loaded = true;
    average_width = 1.0f;

    // Cell height: walk down column 3 to the next grid line.
    int y = 2;
    for (;; ++y) {
        if (y >= height - 1) {
            logPrint("Error finding font hieght\n");
            break;
        }
        if (image.isKey(3, y))
            break;
    }
    // A key pixel on row 18 gives 16. When none was found, y stopped at height - 1 and the whole
    // image counts as one row of cells.
    const int lineHeight = y - 2;

    // Cells: walk along a row four pixels below each horizontal grid line.
    int x = 0;
    y = 4;
    int c = FIRST_CODE;
    bool endOfRow = false;
    for (;;) {
        if (image.isKey(x, y)) {
            ++x;
        } else {
            Glyph& g = glyph_table[c];
            // The cell's borders are trimmed: pixels from x = 1 up to a key pixel at 12 give x0 =
            // 2, x1 = 10 and a width of 8.
            g.x0 = static_cast<float>(x + 1);
            g.y0 = static_cast<float>(y - 2);
            for (;;) {
                ++x;
                if (x >= width - 1) {
                    endOfRow = true;
                    break;
                }
                if (image.isKey(x, y))
                    break;
            }
            g.x1 = static_cast<float>(x - 2);
            g.y1 = static_cast<float>(y + lineHeight - 4);
            g.w = g.x1 - g.x0;
            g.h = g.y1 - g.y0;
            g.half_w = g.w * 0.5f;
            average_width += g.w;
            ++c;
        }
        // The right edge closes a cell as a key pixel would. With a cell height of 16, the next
        // row is read at y = 4 + 18 = 22.
        if (x >= width - 1 || endOfRow) {
            endOfRow = false;
            x = 1;
            y += lineHeight + 2;
            // An image with fewer cells stops here, and the remaining table entries keep what they
            // held.
            if (y >= height)
                break;
        }
        // Tested before the next write, so c never indexes past 127.
        if (c > LAST_CODE)
            break;
    }

    const Glyph& space = glyph_table[FIRST_CODE];
    char_width = (space.x1 - space.x0) * scale;
    char_height = (space.y1 - space.y0 - 2.0f) * scale;
    average_width = average_width / 95.0f;
    return true;
}

void Font::Draw_String(SpriteBatch* batch, std::string text, glm::vec2 position, glm::vec4 colour)
{
    if (texture == nullptr)
        return;

    const Glyph& space = glyph_table[FIRST_CODE];
    float penX = average_width * 0.5f + position.x;
    float penY = position.y;
    // The pen moves by the same step whatever the glyph's own width: a space 8 wide, an average of
    // 10 and scale 1 give (4 + 10) * 0.5 = 7.
    const float advance = (space.w * 0.5f + average_width) * scale * 0.5f;
    const float lineStep = (space.y1 - space.y0 - 2.0f) * scale;
    const float glyphHeight = space.h * scale;

    // Unsigned, so bytes above 127 leave a gap instead of indexing the table with a negative
    // number.
    for (unsigned char c : text) {
        if (c == '\n' || c == '\r') {
            penX = position.x;
            penY += lineStep;
        } else if (c < 33 || c > LAST_CODE) {
            penX += advance;
        } else {
            const Glyph& e = glyph_table[c];
            const float hw = e.half_w * scale;
            const int x0 = static_cast<int>(e.x0);
            const int y0 = static_cast<int>(e.y0);
            const int x1 = static_cast<int>(e.x1);
            const int y1 = static_cast<int>(e.y1);
            batch->Draw(glm::vec4(x0, y0, x1 - x0, y1 - y0),
                        glm::vec4(penX - hw, penY, 2.0f * hw, glyphHeight), glm::vec2(0.0f, 0.0f),
                        0.0f, colour, 0);
            penX += advance;
        }
    }
}

// Takes the text as one line: a line break counts as a character and adds no height. The bracket
// equals Draw_String's advance, so with a step of 7 and a space 8 wide, three characters give 3 *
// 7 + 4 = 25.
glm::vec2 Font::Measure_String(std::string text)
{
    const float n = static_cast<float>(text.size());
    return glm::vec2(n * (average_width * scale * 0.5f + char_width * 0.25f) + char_width * 0.5f,
                     glyph_table[FIRST_CODE].h * scale);
}

void Font::Set_Scale(float s)
{
    // Before a scan there is no space glyph to derive the sizes from, so the scale stays as it is.
    if (!loaded)
        return;
    scale = s;
    const Glyph& space = glyph_table[FIRST_CODE];
    char_width = (space.x1 - space.x0) * scale;
    char_height = (space.y1 - space.y0 - 2.0f) * scale;
}

void Font::Dispose()
{
    if (texture != nullptr) {
        texture->Dispose();
        delete texture;
    }
    // Cleared so that a second Dispose, such as the destructor's, does nothing and Draw_String
    // returns at once.
    texture = nullptr;
}
