// The font's grid scan on pixel buffers made here (no GPU): cell and line
// detection, the height search, partial grids, tiny images and arbitrary
// content; and Set_Scale before any build.
#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/Font.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

const Rgba MAGENTA{255, 0, 255, 255};
const Rgba CLEAR{255, 255, 255, 0};

// An RGBA image of exactly width * height pixels (so a read past its end is
// a heap overflow under ASan), background `fill`.
struct Image {
    int width;
    int height;
    std::vector<unsigned char> px;

    Image(int w, int h, Rgba fill) : width(w), height(h), px(static_cast<size_t>(w) * h * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
    }
    void set(int x, int y, Rgba c)
    {
        unsigned char* p = &px[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    void column(int x, Rgba c)
    {
        for (int y = 0; y < height; ++y)
            set(x, y, c);
    }
    void row(int y, Rgba c)
    {
        for (int x = 0; x < width; ++x)
            set(x, y, c);
    }
};

// Lines every pitchX columns and pitchY rows, starting at 0, plus a line on
// the last column and row.
Image grid(int cellsX, int cellsY, int pitchX, int pitchY, Rgba key = MAGENTA)
{
    Image img(cellsX * pitchX + 1, cellsY * pitchY + 1, CLEAR);
    for (int x = 0; x < img.width; x += pitchX)
        img.column(x, key);
    for (int y = 0; y < img.height; y += pitchY)
        img.row(y, key);
    return img;
}

class FontScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorRecord();
        std::fill(std::begin(glyph_table), std::end(glyph_table), Glyph{});
    }

    bool scan(const Image& img)
    {
        LogCapture capture;
        const bool ok = font.Scan_Glyphs(img.px.data(), img.width, img.height);
        printed = capture.stop();
        return ok;
    }

    Font font;
    std::string printed;
};

void expectGlyph(int code, float x0, float y0, float x1, float y1)
{
    SCOPED_TRACE("code " + std::to_string(code));
    const Glyph& g = glyph_table[code];
    EXPECT_FLOAT_EQ(g.x0, x0);
    EXPECT_FLOAT_EQ(g.y0, y0);
    EXPECT_FLOAT_EQ(g.x1, x1);
    EXPECT_FLOAT_EQ(g.y1, y1);
    EXPECT_FLOAT_EQ(g.w, x1 - x0);
    EXPECT_FLOAT_EQ(g.h, y1 - y0);
    EXPECT_FLOAT_EQ(g.half_w, (x1 - x0) * 0.5f);
}

} // namespace

TEST_F(FontScan, FullGridOfElevenByTwentyCells)
{
    const Image img = grid(16, 6, 11, 20);
    ASSERT_TRUE(scan(img));
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(font.loaded);

    // Line height 18: the first row's rectangles end at 4 + 18 - 4.
    expectGlyph(32, 2, 2, 9, 18);
    expectGlyph(33, 13, 2, 20, 18);
    expectGlyph(47, 167, 2, 174, 18);
    // The second row starts at column 1 and is scanned at y = 24.
    expectGlyph(48, 2, 22, 9, 38);
    expectGlyph(127, 167, 102, 174, 118);

    EXPECT_FLOAT_EQ(font.average_width, (1.0f + 96 * 7.0f) / 95.0f);
    EXPECT_FLOAT_EQ(font.char_width, 7 * 0.5f);
    EXPECT_FLOAT_EQ(font.char_height, 14 * 0.5f);
    EXPECT_EQ(errorRecord, "0 errors");
}

TEST_F(FontScan, HeightSearchStopsAtTheLastRowWithItsMessage)
{
    struct Case {
        const char* name;
        int height;
        int secondLine; // -1: no second horizontal line
        bool message;
        float lineHeight;
    } cases[] = {
        {"line found above the last row", 22, 20, false, 18},
        {"line on the last row still reports", 21, 20, true, 18},
        {"no line in column 3", 30, -1, true, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(34, c.height, CLEAR);
        for (int x : {0, 11, 22, 33})
            img.column(x, MAGENTA);
        img.row(0, MAGENTA);
        if (c.secondLine >= 0)
            img.row(c.secondLine, MAGENTA);
        ASSERT_TRUE(scan(img));
        EXPECT_EQ(printed, c.message ? "Error finding font hieght\n" : "");
        EXPECT_FLOAT_EQ(glyph_table[32].y1, 4 + c.lineHeight - 4);
    }
}

TEST_F(FontScan, FewerOrMoreCellsThanCharacters)
{
    glyph_table[35].w = 99.0f;
    glyph_table[128].w = 99.0f;

    // One row of three cells: codes 32..34 only, the rest untouched.
    ASSERT_TRUE(scan(grid(3, 1, 11, 20)));
    expectGlyph(34, 24, 2, 31, 18);
    EXPECT_FLOAT_EQ(glyph_table[35].w, 99.0f);
    EXPECT_FLOAT_EQ(font.average_width, (1.0f + 3 * 7.0f) / 95.0f);

    // Eight rows of 16: the cells past code 127 are ignored.
    ASSERT_TRUE(scan(grid(16, 8, 11, 20)));
    expectGlyph(127, 167, 102, 174, 118);
    EXPECT_FLOAT_EQ(glyph_table[128].w, 99.0f);
    EXPECT_FLOAT_EQ(font.average_width, (1.0f + 96 * 7.0f) / 95.0f);
}

TEST_F(FontScan, KeyColourMatchesWithinTwoOnEveryChannel)
{
    const Rgba key{255, 0, 128, 255};
    struct Case {
        Rgba line;
        bool matches;
    } cases[] = {
        {{253, 2, 126, 253}, true},  {{255, 0, 130, 255}, true},  {{252, 0, 128, 255}, false},
        {{255, 3, 128, 255}, false}, {{255, 0, 125, 255}, false}, {{255, 0, 128, 252}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.line.r) << "," << int(c.line.g) << ","
                                          << int(c.line.b) << "," << int(c.line.a));
        std::fill(std::begin(glyph_table), std::end(glyph_table), Glyph{});
        Image img = grid(3, 1, 11, 20, key);
        img.column(11, c.line); // the line between the first two cells
        ASSERT_TRUE(scan(img));
        // Matched: the first cell ends at column 11; otherwise it runs to 22.
        EXPECT_FLOAT_EQ(glyph_table[32].x1, c.matches ? 9.0f : 20.0f);
    }
}

TEST_F(FontScan, ImagesTooSmallForTheGridAreRejected)
{
    const struct {
        int width, height;
    } sizes[] = {{3, 40}, {40, 4}, {1, 1}, {0, 0}, {-4, 10}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
        resetErrorRecord();
        std::vector<unsigned char> px(
            s.width > 0 && s.height > 0 ? static_cast<size_t>(s.width) * s.height * 4 : 1, 255);
        LogCapture capture;
        EXPECT_FALSE(font.Scan_Glyphs(px.data(), s.width, s.height));
        EXPECT_EQ(capture.stop(), "\"Font image too small for the glyph grid\"\n");
        EXPECT_EQ(errorRecord, "Font image too small for the glyph grid");
        EXPECT_FALSE(font.loaded);
        EXPECT_FLOAT_EQ(glyph_table[32].w, 0.0f);
    }
    // The smallest image the scan can walk is accepted.
    EXPECT_TRUE(scan(Image(4, 5, MAGENTA)));
}

// Any content and size: every read stays inside the buffer (checked by the
// sanitizer build) and only the entries 32..127 are written.
TEST_F(FontScan, ArbitraryContentStaysInsideTheImage)
{
    std::mt19937 rng(7);
    const Rgba palette[] = {MAGENTA, CLEAR, {255, 255, 255, 255}, {254, 1, 253, 255}};
    const Glyph untouched{-5, -5, -5, -5, -5, -5, -5};
    for (int height = 5; height <= 40; height += 5) {
        for (int width = 4; width <= 60; width += 7) {
            Image img(width, height, CLEAR);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    img.set(x, y, palette[rng() % 4]);
            std::fill(std::begin(glyph_table), std::end(glyph_table), untouched);
            ASSERT_TRUE(scan(img)) << width << " x " << height;
            for (int code : {0, 31, 128, 155})
                EXPECT_EQ(glyph_table[code].x0, untouched.x0) << "code " << code;
        }
    }
}

TEST(FontScale, OnlyAMeasuredFontChangesScale)
{
    Font never;
    never.Set_Scale(2.0f);
    EXPECT_FLOAT_EQ(never.scale, 0.5f);
    EXPECT_FLOAT_EQ(never.char_width, 0.0f);
    EXPECT_FLOAT_EQ(never.char_height, 0.0f);

    std::fill(std::begin(glyph_table), std::end(glyph_table), Glyph{});
    Image img = grid(16, 6, 11, 20);
    Font built;
    LogCapture capture;
    ASSERT_TRUE(built.Scan_Glyphs(img.px.data(), img.width, img.height));
    capture.stop();
    built.Set_Scale(2.0f);
    EXPECT_FLOAT_EQ(built.scale, 2.0f);
    EXPECT_FLOAT_EQ(built.char_width, 14.0f);
    EXPECT_FLOAT_EQ(built.char_height, 28.0f);
}
