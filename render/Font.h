// A bitmap font cut from one grid image at start-up; draws monospaced lines of
// text through the sprite batch.
#pragma once

#include <string>

#include <glm/glm.hpp>

class SpriteBatch;
class Texture;

// One glyph's rectangle on the font image, in pixels, y from the top row.
struct Glyph {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float half_w = 0.0f;
};

// Glyphs by character code, shared by every font of the process.
extern Glyph glyph_table[156];

class Font {
public:
    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool Build_Font_From_Image(std::string path);
    // Finds the glyph cells in an RGBA image (rows top first, 4 bytes a
    // pixel, width * height pixels) and fills glyph_table; false when the
    // image is too small to hold the grid.
    bool Scan_Glyphs(const unsigned char* pixels, int width, int height);
    void Draw_String(SpriteBatch* batch, std::string text, glm::vec2 position, glm::vec4 colour);
    glm::vec2 Measure_String(std::string text);
    void Set_Scale(float s);
    void Dispose();

    Texture* texture = nullptr;
    float char_width = 0.0f;
    float char_height = 0.0f;
    bool loaded = false;
    float scale = 0.5f;
    float average_width = 0.0f;
};
