#include "render/Font.h"
Glyph glyph_table[156];
Font::~Font() { Dispose(); }
bool Font::Build_Font_From_Image(std::string) { return false; }
void Font::Draw_String(SpriteBatch*, std::string, glm::vec2, glm::vec4) {}
glm::vec2 Font::Measure_String(std::string) { return glm::vec2(0.0f); }
void Font::Set_Scale(float) {}
void Font::Dispose() {}
