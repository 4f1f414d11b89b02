// The font on the real GL context: building from the game's font image,
// the quads Draw_String submits to a real sprite batch, and the help text as
// it appears in the window.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/Game.h"
#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Font.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace {

const glm::vec4 GREEN(0.0f, 1.0f, 0.1f, 1.0f);

// A font over a hand-made glyph table and a 100 x 50 texture without pixels:
// enough for Draw_String, which only reads the table and the texture's size.
class FontDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::fill(std::begin(glyph_table), std::end(glyph_table), Glyph{});
        glyph_table[' '] = {2, 2, 9, 18, 7, 16, 3.5f};
        glyph_table['A'] = {13.7f, 2.4f, 20.2f, 18.9f, 6.5f, 16.5f, 3.25f};
        glyph_table['B'] = {24, 2, 30, 18, 6, 16, 3};
        glyph_table['C'] = {35, 2, 43, 18, 8, 16, 4};
        glyph_table[127] = {2, 42, 9, 48, 7, 6, 3.5f};
        font.texture = new Texture();
        font.texture->width = 100;
        font.texture->height = 50;
        font.loaded = true;
        font.average_width = 8.0f;
        ASSERT_TRUE(batch->Init(1024, 768));
    }

    // Draws text at (100, 50) and returns the number of quads submitted.
    int draw(const std::string& text, Font& f)
    {
        Texture* target = f.texture != nullptr ? f.texture : &spare;
        batch->Begin(target);
        f.Draw_String(batch.get(), text, glm::vec2(100.0f, 50.0f), GREEN);
        const int quads = batch->vertexCount / 4;
        batch->End();
        return quads;
    }

    // Pen at the first character 100 + 8 / 2; advance (3.5 + 8) * 0.5 * 0.5;
    // line step (18 - 2 - 2) * 0.5; glyph height 16 * 0.5.
    static constexpr float PEN0 = 104.0f;
    static constexpr float ADVANCE = 2.875f;
    static constexpr float LINE_STEP = 7.0f;
    static constexpr float GLYPH_H = 8.0f;

    std::unique_ptr<SpriteBatch> batch = std::make_unique<SpriteBatch>();
    Font font;
    Texture spare;
};

void expectQuad(const Vertex* v, float left, float top, float width, float height, glm::vec4 uv)
{
    const glm::vec2 corners[4] = {
        {left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}};
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        EXPECT_FLOAT_EQ(v[i].position.x, corners[i].x);
        EXPECT_FLOAT_EQ(v[i].position.y, corners[i].y);
        EXPECT_FLOAT_EQ(v[i].uv.x, uvs[i].x);
        EXPECT_FLOAT_EQ(v[i].uv.y, uvs[i].y);
        EXPECT_EQ(v[i].color, GREEN);
    }
}

} // namespace

TEST_F(FontDraw, TwoLinesOfText)
{
    ASSERT_EQ(draw("AB\nC", font), 3);
    const Vertex* v = batch->vertices;
    // A: centred on the first pen at its own width, source truncated to
    // (13, 2, 7, 16) on the 100 x 50 texture.
    {
        SCOPED_TRACE("A");
        expectQuad(v, PEN0 - 1.625f, 50.0f, 3.25f, GLYPH_H, {0.13f, 0.04f, 0.20f, 0.36f});
    }
    {
        SCOPED_TRACE("B");
        expectQuad(v + 4, PEN0 + ADVANCE - 1.5f, 50.0f, 3.0f, GLYPH_H,
                   {0.24f, 0.04f, 0.30f, 0.36f});
    }
    // C: the new line starts at position.x, without the half average width.
    {
        SCOPED_TRACE("C");
        expectQuad(v + 8, 100.0f - 2.0f, 50.0f + LINE_STEP, 4.0f, GLYPH_H,
                   {0.35f, 0.04f, 0.43f, 0.36f});
    }
}

TEST_F(FontDraw, InvisibleBytesAdvanceWithoutDrawing)
{
    struct Case {
        const char* text;
        int quads;
        float lastCentreX;
        float lastTop;
    } cases[] = {
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {" A", 1, PEN0 + ADVANCE, 50},
        {"\tA", 1, PEN0 + ADVANCE, 50},
        {"\x01"
         "A",
         1, PEN0 + ADVANCE, 50},
        {"\x80\xff"
         "A",
         1, PEN0 + 2 * ADVANCE, 50},
        {"\x7f", 1, PEN0, 50},
        {"A\rB", 2, 100, 50 + LINE_STEP},
        {"\r\nA", 1, 100, 50 + 2 * LINE_STEP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        ASSERT_EQ(draw(c.text, font), c.quads);
        if (c.quads == 0)
            continue;
        const Vertex* last = batch->vertices + (c.quads - 1) * 4;
        EXPECT_FLOAT_EQ((last[0].position.x + last[1].position.x) * 0.5f, c.lastCentreX);
        EXPECT_FLOAT_EQ(last[0].position.y, c.lastTop);
    }
}

TEST_F(FontDraw, NothingAfterDispose)
{
    font.Dispose();
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_EQ(draw("AB", font), 0);
    font.Dispose(); // twice is harmless
    EXPECT_EQ(font.texture, nullptr);
}

TEST(FontBuild, MissingImageFailsAndKeepsTheTexture)
{
    resetErrorRecord();
    Font f;
    LogCapture capture;
    EXPECT_FALSE(f.Build_Font_From_Image("Images/NoSuchFont.png"));
    const std::string printed = capture.stop();
    EXPECT_NE(printed.find("\"Unable to load Font Image from file\"\n"), std::string::npos)
        << printed;
    EXPECT_TRUE(errorRecordHoldsFailure());
    EXPECT_NE(f.texture, nullptr);
    EXPECT_FALSE(f.loaded);
    resetErrorRecord();
}

TEST(FontBuild, TinyImageIsRejected)
{
    TempDir dir;
    ASSERT_TRUE(writeRgbaPng(dir.file("tiny.png"), 3, 8, std::vector<uint8_t>(3 * 8 * 4, 255)));
    resetErrorRecord();
    Font f;
    LogCapture capture;
    EXPECT_FALSE(f.Build_Font_From_Image(dir.file("tiny.png")));
    EXPECT_EQ(capture.stop(), "\"Font image too small for the glyph grid\"\n");
    EXPECT_EQ(errorRecord, "Font image too small for the glyph grid");
    EXPECT_FALSE(f.loaded);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    resetErrorRecord();
}

// The committed font image, built as start-up builds it.
class GameFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorRecord();
        std::fill(std::begin(glyph_table), std::end(glyph_table), Glyph{});
        LogCapture capture;
        built = f.Build_Font_From_Image("Images/FontTexture.png");
        printed = capture.stop();
        ASSERT_TRUE(built);
    }

    ScopedChdir inAssets{QUIB_ASSETS_DIR};
    Font f;
    bool built = false;
    std::string printed;
};

TEST_F(GameFont, BuildsAFullMonospacedGlyphTable)
{
    EXPECT_EQ(printed, "");
    EXPECT_EQ(errorRecord, "0 errors");
    EXPECT_TRUE(f.loaded);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    const Glyph& space = glyph_table[32];
    for (int c = 32; c <= 127; ++c) {
        SCOPED_TRACE("code " + std::to_string(c));
        EXPECT_GT(glyph_table[c].w, 0.0f);
        EXPECT_GT(glyph_table[c].h, 0.0f);
        // Every glyph is drawn at the space cell's height: the cells match.
        EXPECT_EQ(glyph_table[c].w, space.w);
        EXPECT_EQ(glyph_table[c].h, space.h);
    }
    EXPECT_GT(f.char_width, 0.0f);
    EXPECT_GT(f.char_height, 0.0f);
}

// Inside every glyph rectangle and the one-pixel ring around it that linear
// filtering can reach, the image is white with alpha coverage: no grid line
// and no dark fringe can show up in drawn text.
TEST_F(GameFont, GlyphRectanglesHoldOnlyWhiteCoverage)
{
    const int w = f.texture->width;
    const int h = f.texture->height;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, f.texture->id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    int inked = 0;
    for (int c = 32; c <= 127; ++c) {
        const Glyph& g = glyph_table[c];
        int bad = 0;
        for (int y = int(g.y0) - 1; y <= int(g.y1); ++y) {
            for (int x = int(g.x0) - 1; x <= int(g.x1); ++x) {
                const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                if (p[0] != 255 || p[1] != 255 || p[2] != 255)
                    ++bad;
                if (p[3] > 0)
                    ++inked;
                // The ring itself stays transparent.
                const bool ring =
                    x < int(g.x0) || y < int(g.y0) || x == int(g.x1) || y == int(g.y1);
                if (ring && p[3] != 0)
                    ++bad;
            }
        }
        EXPECT_EQ(bad, 0) << "code " << c;
    }
    EXPECT_GT(inked, 5000);
}

TEST_F(GameFont, HelpTextLandsInTheTopLeftCornerInItsColour)
{
    auto batch = std::make_unique<SpriteBatch>();
    ASSERT_TRUE(batch->Init(1024, 768));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch->Begin(f.texture);
    f.Draw_String(batch.get(), HELP_TEXT, glm::vec2(10.0f, 10.0f), GREEN);
    batch->End();
    const std::vector<uint8_t> px = readPixels(0, 0, 1024, 768);

    // The text's own box: from the window's corner to its measured width,
    // one glyph height below y = 10.
    const glm::vec2 size = f.Measure_String(HELP_TEXT);
    const int right = static_cast<int>(10.0f + size.x + f.char_width);
    const int bottom = static_cast<int>(10.0f + size.y) + 1;
    int inside = 0, outside = 0, offColour = 0;
    for (int row = 0; row < 768; ++row) {
        const int y = 767 - row; // GL rows go bottom up
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(row) * 1024 + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            if (x >= 10 && x < right && y >= 10 && y < bottom)
                ++inside;
            else
                ++outside;
            if (p[0] > 2 || std::abs(p[2] - p[1] / 10) > 2)
                ++offColour;
        }
    }
    EXPECT_GT(inside, 3000);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(offColour, 0);
    // Readable size: the line of text is at least 16 pixels high.
    EXPECT_GE(size.y, 16.0f);
}

TEST_F(GameFont, BuildingAgainAfterDisposeMakesANewTexture)
{
    f.Dispose();
    EXPECT_EQ(f.texture, nullptr);
    EXPECT_TRUE(f.loaded);
    EXPECT_GT(glyph_table[65].w, 0.0f); // the table outlives the font's texture

    ASSERT_TRUE(f.Build_Font_From_Image("Images/FontTexture.png"));
    ASSERT_NE(f.texture, nullptr);
    EXPECT_NE(f.texture->id, 0u);
    EXPECT_TRUE(glIsTexture(f.texture->id));
}
