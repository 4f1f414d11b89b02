// The sprite batch on the real driver: the quads each Draw form builds, where
// drawn quads land in both projections, colour multiplication, the automatic
// flush of a full array, misuse messages and replacement programs.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "render/GlslProgram.h"
#include "render/RenderTarget.h"
#include "render/Shaders.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"
#include "tests/support/GlReadBack.h"
#include "tests/support/PriorRecord.h"

namespace {

// GL rows count from the bottom while most quads here are placed from the top, so a row r from the
// top is read back as H - 1 - r, and a block of n rows at the top starts at GL row H - n.
constexpr int W = 1024;
constexpr int H = 768;
const glm::vec4 WHITE(1.0f);
// Rounded to float, so its cosine is tiny but not exactly 0. The table cases turned by it are
// therefore compared with a tolerance.
const float HALF_PI = 1.57079632679f;

// The size has to be set by hand, because createRgbaTexture hands back just the GL name and the
// batch divides source rectangles by width and height.
void makeTexture(Texture& texture, int width, int height, const std::vector<uint8_t>& rgba)
{
    texture.id = createRgbaTexture(width, height, rgba, GL_LINEAR);
    texture.width = width;
    texture.height = height;
}

// googletest builds a new fixture for each test, so a batch left with a model matrix or a flipped
// projection does not reach the next test. GL context state such as blending or the bound
// framebuffer is not reset here; a test that changes it has to put it back.
class SpriteBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorRecord();
        batch = std::make_unique<SpriteBatch>();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a batch
        // that failed to initialise.
        ASSERT_TRUE(batch->Init(W, H));
        // An opaque white texel leaves the vertex colour unchanged when multiplied, so a quad
        // drawn with WHITE reads back as lit.
        makeTexture(white, 1, 1, {255, 255, 255, 255});
        // Wipes what an earlier test left in the window; its pixels would otherwise be counted as
        // lit.
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Window pixels (GL rows, bottom first) of a block, as lit (red > 127) or not.
    static std::vector<bool> litPixels(int x, int y, int width, int height)
    {
        const std::vector<uint8_t> rgba = readPixels(x, y, width, height);
        std::vector<bool> lit;
        // Four bytes per pixel, red first. The threshold at half brightness turns a pixel into
        // covered or not covered, which suits the white quads these tests draw on a cleared
        // window.
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit.push_back(rgba[i] > 127);
        return lit;
    }

    static int countLit(int x, int y, int width, int height)
    {
        int count = 0;
        for (bool on : litPixels(x, y, width, height))
            count += on ? 1 : 0;
        return count;
    }

    std::unique_ptr<SpriteBatch> batch;
    Texture white;
};

} // namespace

// Works on the vertex array between Begin and End, before anything goes to GL. Corners run top
// left, top right, bottom right, bottom left as seen with y down, and pos, uv and colours use that
// same order.
TEST_F(SpriteBatchTest, EachDrawFormBuildsItsCornersAndTextureCoordinates)
{
    Texture sheet; // only its size matters: nothing here is drawn
    // Texture coordinates are source pixels over this size: u runs from 16 / 64 = 0.25 to (16 +
    // 32) / 64 = 0.75, v from 32 / 128 to (32 + 64) / 128. The sizes differ so that swapping width
    // and height would show.
    sheet.width = 64;
    sheet.height = 128;
    const glm::vec4 src(16, 32, 32, 64); // u 0.25..0.75, v 0.25..0.75

    using V = glm::vec2;
    const struct {
        const char* name;
        std::function<void(SpriteBatch&)> draw;
        V pos[4];
        V uv[4];
        // True compares positions bit for bit; false allows 1e-4 for the cases that go through
        // sine and cosine. Texture coordinates are compared exactly either way.
        bool exact;
    } cases[] = {
        {"rect, angle 0 keeps any origin axis-aligned",
         [&](SpriteBatch& b) { b.Draw(src, glm::vec4(10, 20, 30, 40), V(5, 7), 0.0f, WHITE, 0); },
         {{10, 20}, {40, 20}, {40, 60}, {10, 60}},
         {{.25f, .25f}, {.75f, .25f}, {.75f, .75f}, {.25f, .75f}},
         true},
        {"flip 1 mirrors u (other bits ignored)",
         [&](SpriteBatch& b) { b.Draw(src, glm::vec4(10, 20, 30, 40), V(0, 0), 0.0f, WHITE, 5); },
         {{10, 20}, {40, 20}, {40, 60}, {10, 60}},
         {{.75f, .25f}, {.25f, .25f}, {.25f, .75f}, {.75f, .75f}},
         true},
        {"flip 2 mirrors v",
         [&](SpriteBatch& b) { b.Draw(src, glm::vec4(10, 20, 30, 40), V(0, 0), 0.0f, WHITE, 2); },
         {{10, 20}, {40, 20}, {40, 60}, {10, 60}},
         {{.25f, .75f}, {.75f, .75f}, {.75f, .25f}, {.25f, .25f}},
         true},
        {"flip 3 turns by 180 degrees",
         [&](SpriteBatch& b) { b.Draw(src, glm::vec4(10, 20, 30, 40), V(0, 0), 0.0f, WHITE, 3); },
         {{10, 20}, {40, 20}, {40, 60}, {10, 60}},
         {{.75f, .75f}, {.25f, .75f}, {.25f, .25f}, {.75f, .25f}},
         true},
        {"zero-size destination takes the texture's pixel size",
         [&](SpriteBatch& b) { b.Draw(src, glm::vec4(10, 20, 0, 40), V(0, 0), 0.0f, WHITE, 0); },
         {{10, 20}, {74, 20}, {74, 148}, {10, 148}},
         {{.25f, .25f}, {.75f, .25f}, {.75f, .75f}, {.25f, .75f}},
         true},
        {"rect turned by pi/2 about its corner",
         [&](SpriteBatch& b) {
             // A quarter turn sends an offset (x, y) to (-y, x). The bottom right offset (30, 40)
             // becomes (-40, 30), which lands on (-30, 50) after adding the position (10, 20).
             b.Draw(src, glm::vec4(10, 20, 30, 40), V(0, 0), HALF_PI, WHITE, 0);
         },
         {{10, 20}, {10, 50}, {-30, 50}, {-30, 20}},
         {{.25f, .25f}, {.75f, .25f}, {.75f, .75f}, {.25f, .75f}},
         false},
        {"scale (1, 1) keeps a zero-size source: zero area",
         [&](SpriteBatch& b) {
             // With scale (1, 1) the size stays 0 x 0, so all four corners fall on the position,
             // and u = 16 / 64 and v = 32 / 128 are the same at each.
             b.Draw(glm::vec4(16, 32, 0, 0), V(10, 20), V(0, 0), V(1, 1), 0.0f, WHITE, 0);
         },
         {{10, 20}, {10, 20}, {10, 20}, {10, 20}},
         {{.25f, .25f}, {.25f, .25f}, {.25f, .25f}, {.25f, .25f}},
         true},
        {"scale (2, 2) with a zero-size source: whole texture doubled",
         [&](SpriteBatch& b) {
             // Unlike the scale (1, 1) case, the texture's 64 x 128 stands in for the missing
             // size, giving 128 x 256 after scaling. The texture coordinates still come from the
             // empty source, so all four stay at 0.
             b.Draw(glm::vec4(0, 0, 0, 0), V(10, 20), V(0, 0), V(2, 2), 0.0f, WHITE, 0);
         },
         {{10, 20}, {138, 20}, {138, 276}, {10, 276}},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
         true},
        {"scale (2, 2) turned by pi/2 about the scaled origin",
         [&](SpriteBatch& b) { b.Draw(src, V(10, 20), V(4, 0), V(2, 2), HALF_PI, WHITE, 0); },
         {{18, 12}, {18, 76}, {-110, 76}, {-110, 12}},
         {{.25f, .25f}, {.75f, .25f}, {.75f, .75f}, {.25f, .75f}},
         false},
        {"corner form: corners relative to the position",
         [&](SpriteBatch& b) {
             b.Draw(src, V(100, 200), V(0, 0), V(10, 1), V(11, 12), V(-1, 10), WHITE, 0);
         },
         {{100, 200}, {110, 201}, {111, 212}, {99, 210}},
         {{.25f, .25f}, {.75f, .25f}, {.75f, .75f}, {.25f, .75f}},
         true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        batch->Begin(&sheet);
        c.draw(*batch);
        // Fatal, because the loop below reads four vertices that would be stale or unset if Draw
        // had added none.
        ASSERT_EQ(batch->vertexCount, 4);
        for (int i = 0; i < 4; i++) {
            const Vertex& v = batch->vertices[i];
            if (c.exact) {
                EXPECT_EQ(v.position, c.pos[i]) << "corner " << i;
            } else {
                // The scaled and turned case pivots on position plus scaled origin: (10, 20) + (4
                // * 2, 0) = (18, 20). Its first corner lies 8 left of that pivot, and the quarter
                // turn puts it 8 lower in y, at (18, 12).
                EXPECT_NEAR(v.position.x, c.pos[i].x, 1e-4) << "corner " << i;
                EXPECT_NEAR(v.position.y, c.pos[i].y, 1e-4) << "corner " << i;
            }
            EXPECT_EQ(v.uv, c.uv[i]) << "corner " << i;
            EXPECT_EQ(v.color, WHITE);
        }
        batch->vertexCount = 0; // nothing to draw for this fake texture
        // Still needed with no vertices left: it clears begun, without which the next Begin would
        // be refused and the batch would keep its old state.
        batch->End();
    }

    // The per-corner form gives each corner its own colour, in vertex order.
    const glm::vec4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, .5f}};
    batch->Begin(&sheet);
    batch->Draw(src, V(0, 0), V(0, 0), V(1, 1), 0.0f, colours[0], colours[1], colours[2],
                colours[3], 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(batch->vertices[i].color, colours[i]);
    batch->vertexCount = 0;
    batch->End();
}

TEST_F(SpriteBatchTest, QuadsLandOnThePixelsOfBothProjectionsShiftedByHalfAUnit)
{
    // Edges at x 100.75..120.75 shift to 100.25..120.25: columns 100 to 119
    // (unshifted they would cover 101 to 120). Rows likewise, counted from the
    // top in the y-down projection and from the bottom in the y-up one.
    const struct {
        bool yUp;
        // Lowest GL row of the quad. With y down it covers rows 50 to 59 from the top, and row 59
        // is GL row H - 1 - 59 = H - 60; with y up the rows already count from the bottom, so it
        // is 50.
        int firstGlRow;
    } cases[] = {{false, H - 60}, {true, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yUp ? "y up" : "y down");
        glClear(GL_COLOR_BUFFER_BIT);
        // FlipProjection toggles, so it is called just when the mode differs. The loop ends in
        // y-up mode, which is why a single flip afterwards returns to y down.
        if (c.yUp != batch->yUp)
            batch->FlipProjection();
        batch->Begin(&white);
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(100.75f, 50.75f, 20, 10), glm::vec2(0, 0),
                    0.0f, WHITE, 0);
        batch->End();

        // The block is larger than the 20 x 10 quad, with at least 10 pixels spare on each side,
        // so a quad that is shifted or too large fails as well as one with holes.
        const int x0 = 90, y0 = c.firstGlRow - 10, size = 40;
        const std::vector<bool> lit = litPixels(x0, y0, size, size);
        for (int row = 0; row < size; row++) {
            for (int col = 0; col < size; col++) {
                const int x = x0 + col, y = y0 + row;
                const bool inside =
                    x >= 100 && x < 120 && y >= c.firstGlRow && y < c.firstGlRow + 10;
                ASSERT_EQ(lit[static_cast<size_t>(row) * size + col], inside)
                    << "pixel " << x << ", " << y;
            }
        }
    }

    // The whole drawing area maps to the window shifted by half a pixel.
    batch->FlipProjection();
    ASSERT_FALSE(batch->yUp);
    const glm::vec4 topLeft = batch->projection * glm::vec4(0, 0, 0, 1);
    const glm::vec4 bottomRight = batch->projection * glm::vec4(W, H, 0, 1);
    // Clip space runs from -1 to 1, so (x + 1) / 2 * W gives window pixels; for y, 1 - y counts
    // from the top instead. The origin lands at -0.5, half a pixel outside the window.
    EXPECT_NEAR((topLeft.x + 1) / 2 * W, -0.5, 1e-3);
    EXPECT_NEAR((1 - topLeft.y) / 2 * H, -0.5, 1e-3);
    EXPECT_NEAR((bottomRight.x + 1) / 2 * W, W - 0.5, 1e-3);
    EXPECT_NEAR((1 - bottomRight.y) / 2 * H, H - 0.5, 1e-3);
}

TEST_F(SpriteBatchTest, VertexColourMultipliesTheTexelsAlphaIncluded)
{
    Texture texel;
    makeTexture(texel, 1, 1, {200, 100, 50, 128});
    RenderTarget target; // has an alpha channel, unlike the window
    ASSERT_TRUE(target.Init(W, H));
    target.Bind();
    glDisable(GL_BLEND); // read back what the shader wrote

    const struct {
        glm::vec4 colour;
        // Products of texel and vertex colour: 200 * 0.5 = 100 and 128 * 0.5 = 64. Blue gives 50 *
        // 0.25 = 12.5, which may round either way, hence the tolerance of 1 below.
        int expected[4];
    } cases[] = {
        {WHITE, {200, 100, 50, 128}},
        {glm::vec4(0.5f, 1.0f, 0.25f, 0.5f), {100, 100, 12, 64}},
    };
    for (const auto& c : cases) {
        batch->Begin(&texel);
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(10.5f, 10.5f, 4, 4), glm::vec2(0, 0), 0.0f,
                    c.colour, 0);
        batch->End();
        // The half-unit shift moves the quad's edges from 10.5..14.5 to 10..14, so column 11 and
        // row 11 from the top (GL row H - 12) lie inside it, away from its edges.
        const std::vector<uint8_t> pixel = readPixels(11, H - 12, 1, 1);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(pixel[i], c.expected[i], 1) << "channel " << i;
    }

    // Blending and the bound framebuffer belong to the GL context, not to the batch, so the
    // fixture would not restore them for the next test.
    glEnable(GL_BLEND);
    target.Unbind();
}

TEST_F(SpriteBatchTest, The2048thQuadDrawsTheFullArrayAndThe2049thStartsAFreshOne)
{
    // One 1 x 1 quad per pixel of a 64 x 32 block at the window's top left.
    batch->Begin(&white);
    for (int i = 0; i < SpriteBatch::MAX_QUADS; i++) {
        const float x = static_cast<float>(i % 64), y = static_cast<float>(i / 64);
        // The added 0.5 cancels the projection's half-unit shift, so each quad covers exactly one
        // pixel. 64 columns by 32 rows make 2048 quads with no overlap, so a lost quad shows up in
        // the count.
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(x + 0.5f, y + 0.5f, 1, 1), glm::vec2(0, 0),
                    0.0f, WHITE, 0);
        // After the 2047th quad there is room for one more and nothing may have been drawn. The
        // last Draw of the loop then empties the array itself, without End, and the batch stays
        // open.
        if (i == SpriteBatch::MAX_QUADS - 2) {
            EXPECT_EQ(batch->vertexCount, SpriteBatch::MAX_VERTICES - 4);
            EXPECT_EQ(countLit(0, H - 32, 64, 32), 0); // nothing drawn yet
        }
    }
    EXPECT_TRUE(batch->begun);
    EXPECT_EQ(batch->vertexCount, 0);
    EXPECT_EQ(countLit(0, H - 32, 64, 32), 64 * 32);

    // Placed at column 200, clear of the 64-wide block, so its own pixel shows that it waits in
    // the array until End.
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(200.5f, 0.5f, 1, 1), glm::vec2(0, 0), 0.0f, WHITE,
                0);
    EXPECT_EQ(batch->vertexCount, 4);
    EXPECT_EQ(batch->vertices[0].position, glm::vec2(200.5f, 0.5f));
    EXPECT_EQ(batch->texture, &white);
    EXPECT_EQ(countLit(200, H - 1, 1, 1), 0);
    batch->End();
    EXPECT_FALSE(batch->begun);
    EXPECT_EQ(countLit(200, H - 1, 1, 1), 1);
}

// The pixels the last batch can touch, for repainting them: two pixels to
// spare, clamped to the target. A corner far off the target or at infinity
// pushes the box to the edge on its side while its other coordinate still
// counts; one that is not a number makes it the whole target.
TEST_F(SpriteBatchTest, DrawnBoundsCoverEveryVertexClampedToTheTarget)
{
    // The box is made of ints, and converting an infinite, NaN or too large float to int is
    // undefined in C++. A NaN also compares false with everything, so a plain min or max could
    // pass over it.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using V = glm::vec2;
    const struct {
        const char* name;
        V c0, c1, c2, c3;
        // Left, bottom or top edge, then width and height, not a second corner. For "inside", x
        // runs from 10.5 rounded down less 2 = 8 to 30 + 2 = 32, so the width is 24.
        glm::ivec4 box;
    } cases[] = {
        {"inside", V(10.5f, 20.25f), V(30, 20.25f), V(30, 40), V(10.5f, 40),
         glm::ivec4(8, 18, 24, 24)},
        {"over the bottom left corner", V(-50, -60), V(10, -60), V(10, 10.5f), V(-50, 10.5f),
         glm::ivec4(0, 0, 12, 13)},
        {"over the top right corner", V(1000, 700), V(1030, 700), V(1030, 780), V(1000, 780),
         glm::ivec4(998, 698, 26, 70)},
        {"one corner far right and below the rest", V(100, 100), V(200, 100), V(2e9f, 700),
         V(100, 200), glm::ivec4(98, 98, 926, 604)},
        {"at infinity", V(100, 100), V(inf, 100), V(inf, 200), V(100, 200),
         glm::ivec4(98, 98, 926, 104)},
        {"at the lowest float and minus infinity", V(-inf, 50), V(50, 50), V(50, 60),
         V(-3.4e38f, 60), glm::ivec4(0, 48, 52, 14)},
        {"not a number", V(100, 100), V(nan, 100), V(200, 200), V(100, 200),
         glm::ivec4(0, 0, W, H)},
        {"wholly right of the target", V(2000, 100), V(2100, 100), V(2100, 200), V(2000, 200),
         glm::ivec4(0)},
        {"left of the target within the margin", V(-10, 5), V(-1.5f, 5), V(-1.5f, 6), V(-10, 6),
         glm::ivec4(0, 3, 1, 5)},
        {"left of the target beyond the margin", V(-10, 5), V(-2, 5), V(-2, 6), V(-10, 6),
         glm::ivec4(0)},
    };
    for (const auto& c : cases) {
        batch->Begin(&white);
        // The position is zero, so the corner offsets are the vertex positions themselves.
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec2(0.0f), c.c0, c.c1, c.c2, c.c3, WHITE, 0);
        batch->End();
        // Asked after End, so the bounds have to outlast the batch, and each case also checks that
        // nothing of the previous box is carried over.
        EXPECT_EQ(batch->DrawnBounds(W, H), c.box) << c.name;
    }

    // Two quads: the box around both.
    batch->Begin(&white);
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(10, 10, 5, 5), glm::vec2(0), 0.0f, WHITE, 0);
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(300, 400, 5, 5), glm::vec2(0), 0.0f, WHITE, 0);
    batch->End();
    EXPECT_EQ(batch->DrawnBounds(W, H), glm::ivec4(8, 8, 299, 399));

    // An empty batch must report an empty box, not the one of the two quads before it.
    batch->Begin(&white);
    batch->End();
    EXPECT_EQ(batch->DrawnBounds(W, H), glm::ivec4(0)) << "nothing drawn";
    EXPECT_EQ(drainGlErrors(), 0);
}

TEST_F(SpriteBatchTest, EndRightAfterBeginOrAFlushUploadsAndDrawsNothing)
{
    batch->Begin(&white);
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(0.5f, 0.5f, 1, 1), glm::vec2(0, 0), 0.0f, WHITE,
                0);
    batch->End();
    GLint uploaded = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batch->vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &uploaded);
    // Four vertices of 32 bytes: two floats of position, four of colour and two of texture
    // coordinates. The upload holds the vertices in use, not the whole array.
    EXPECT_EQ(uploaded, 4 * 32);
    // Removes the quad just drawn at the top left, so a lit pixel there later could only come from
    // the empty batch.
    glClear(GL_COLOR_BUFFER_BIT);

    batch->Begin(&white);
    batch->End();
    EXPECT_FALSE(batch->begun);
    GLint after = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batch->vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &after);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(after, uploaded); // no new upload
    EXPECT_EQ(countLit(0, H - 8, 8, 8), 0);

    // A batch of exactly 2048 quads is drawn by its last Draw; End then ends it.
    batch->Begin(&white);
    for (int i = 0; i < SpriteBatch::MAX_QUADS; i++)
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(0.5f, 0.5f, 1, 1), glm::vec2(0, 0), 0.0f,
                    WHITE, 0);
    // The full array was already drawn, so End finds no vertices, yet it still has to clear begun.
    EXPECT_EQ(batch->vertexCount, 0);
    batch->End();
    EXPECT_FALSE(batch->begun);
    EXPECT_EQ(batch->vertexCount, 0);
}

TEST_F(SpriteBatchTest, MisuseIsReportedWithItsOwnMessage)
{
    const glm::vec4 rect(0, 0, 1, 1);
    LogCapture out;
    // The refused Begin leaves the batch closed, so the four Draw forms and End below each fail in
    // turn. The expected log lists their messages in call order.
    batch->Begin(nullptr);
    batch->Draw(rect, rect, glm::vec2(0, 0), 0.0f, WHITE, 0);
    batch->Draw(rect, glm::vec2(0, 0), glm::vec2(0, 0), glm::vec2(1, 1), 0.0f, WHITE, 0);
    batch->Draw(rect, glm::vec2(0, 0), glm::vec2(0, 0), glm::vec2(1, 1), 0.0f, WHITE, WHITE, WHITE,
                WHITE, 0);
    batch->Draw(rect, glm::vec2(0, 0), glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1),
                glm::vec2(0, 1), WHITE, 0);
    batch->End();
    EXPECT_EQ(out.stop(), "Batch Begin aborted because texture == nullptr\n"
                          "BEGIN not called before batch Draw. Draw aborted.\n"
                          "BEGIN not called before batch Draw. Draw aborted.\n"
                          "BEGIN not called before batch Draw. Draw aborted.\n"
                          "BEGIN not called before Batch Draw. Draw aborted.\n"
                          "call to END without begin called. Aborting End.");
    EXPECT_EQ(batch->vertexCount, 0);
    // Misuse goes to the log alone and does not count as an error in the record.
    EXPECT_EQ(errorRecord, "0 errors");

    // A second Begin keeps the running batch: its texture and its vertices.
    Texture other;
    makeTexture(other, 1, 1, {0, 0, 0, 255});
    batch->Begin(&white);
    batch->Draw(rect, rect, glm::vec2(0, 0), 0.0f, WHITE, 0);
    // Started after the valid Begin and Draw, so it holds the second Begin's message alone.
    LogCapture again;
    batch->Begin(&other);
    EXPECT_EQ(again.stop(), "Batch Begin already called.\n");
    EXPECT_EQ(batch->texture, &white);
    EXPECT_EQ(batch->vertexCount, 4);
    batch->End();
}

TEST_F(SpriteBatchTest, BeginBeforeInitRecordsAndPrintsOnlyAFirstFailure)
{
    const std::string message = "Cannot begin spritebatch before Init.\n";
    // The printed form wraps the message in quotes and spells its newline as a backslash and an n,
    // then ends with a real newline; the record gets the plain message.
    const std::string quoted = "\"Cannot begin spritebatch before Init.\\n\"\n";
    for (const PriorRecord& prior : PriorRecord::all()) {
        SCOPED_TRACE(prior.text);
        // The fixture's batch is already initialised, so each prior state gets a new one that
        // never had Init called.
        auto fresh = std::make_unique<SpriteBatch>();
        prior.set();
        LogCapture out;
        fresh->Begin(&white);
        EXPECT_EQ(out.stop(), prior.earlierFailure ? "" : quoted);
        EXPECT_EQ(errorRecord, prior.afterFirstFailure(message));
        EXPECT_FALSE(fresh->begun);
        EXPECT_EQ(fresh->texture, nullptr);
    }
}

TEST_F(SpriteBatchTest, FlipProjectionTogglesAndResetsTheModelMatrix)
{
    const glm::mat4 yDown = batch->projection;
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0));

    // The matrix must differ from the identity, or the reset made by the flip could not be seen.
    batch->SetModelMatrix(moved);
    batch->FlipProjection();
    EXPECT_TRUE(batch->yUp);
    EXPECT_EQ(batch->model, glm::mat4(1.0f));
    // y up: drawing-unit y 0 is the bottom edge, half a unit below it.
    const glm::vec4 origin = batch->projection * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR((origin.y + 1) / 2 * H, -0.5, 1e-3);

    batch->SetModelMatrix(moved);
    batch->FlipProjection();
    EXPECT_FALSE(batch->yUp);
    // Exact equality: two flips have to give back the same matrix, not one that drifts by
    // rounding.
    EXPECT_EQ(batch->projection, yDown);
    EXPECT_EQ(batch->model, glm::mat4(1.0f));
}

TEST_F(SpriteBatchTest, TheModelMatrixActsAfterTheProjection)
{
    // A translation by half the clip-space width moves the quad 256 pixels
    // right; applied before the projection it would move it half a pixel.
    batch->SetModelMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0, 0)));
    batch->Begin(&white);
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(10.5f, 10.5f, 4, 4), glm::vec2(0, 0), 0.0f, WHITE,
                0);
    batch->End();
    // Clip space is 2 units wide over 1024 pixels, so 0.5 is 256 pixels. The original 4 x 4 place
    // must be empty and all 16 pixels must appear at column 266.
    EXPECT_EQ(countLit(10, H - 14, 4, 4), 0);
    EXPECT_EQ(countLit(10 + 256, H - 14, 4, 4), 16);
}

TEST_F(SpriteBatchTest, AReplacementProgramDrawsWithTheSecondTextureAndStaysSet)
{
    // fragColor and fragUV have to match the outputs of the default vertex shader, or the program
    // would not link.
    const char* const twoTextures = R"(#version 330
uniform sampler2D sampler;
uniform sampler2D second;
in vec4 fragColor;
in vec2 fragUV;
out vec4 color;
void main() { color = fragColor * texture(sampler, fragUV) * texture(second, fragUV); }
)";
    GlslProgram program;
    ASSERT_TRUE(program.compileShadersFromSource(DEFAULT_VERTEX_SHADER, twoTextures));
    program.addAttribute("position");
    program.addAttribute("color");
    program.addAttribute("UV");
    ASSERT_TRUE(program.linkShaders());
    // Uniform locations exist only once the program is linked, so these lookups must follow
    // linkShaders.
    program.transformLocation = program.getUniformLocation("transform");
    program.samplerLocation = program.getUniformLocation("sampler");
    program.secondSamplerLocation = program.getUniformLocation("second");
    ASSERT_EQ(errorRecord, "0 errors");

    Texture first, second;
    // Green is halved by the first texture alone and red by the second alone, so 128, 128, 255
    // proves both were sampled. If both samplers read the first, red would stay 255 and green drop
    // to about 64.
    makeTexture(first, 1, 1, {255, 128, 255, 255});
    makeTexture(second, 1, 1, {128, 255, 255, 255});
    batch->SetShader(&program);
    batch->SetSecondTexture(&second);
    // Nothing is set again for the second pass, so it shows that the program and the second
    // texture survive End.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        glClear(GL_COLOR_BUFFER_BIT);
        batch->Begin(&first);
        batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(10.5f, 10.5f, 4, 4), glm::vec2(0, 0), 0.0f,
                    WHITE, 0);
        batch->End();

        const std::vector<uint8_t> pixel = readPixels(11, H - 12, 1, 1);
        EXPECT_NEAR(pixel[0], 128, 1);
        EXPECT_NEAR(pixel[1], 128, 1);
        EXPECT_EQ(pixel[2], 255);

        // The starting values are wrong on purpose: a query that wrote nothing would fail the
        // checks.
        GLint current = -1, enabled = 1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
        for (GLuint i = 0; i < 3; i++) {
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ(enabled, 0) << "array " << i;
        }
        EXPECT_EQ(batch->shader, &program);
    }

    // The program and the textures are locals of this test, while the batch lives on in the
    // fixture, so its pointers to them are dropped before they are destroyed.
    batch->SetShader(nullptr);
    batch->SetSecondTexture(nullptr);
    // Texture binds act on the active unit, so unit 0 is selected again for whatever binds a
    // texture next.
    glActiveTexture(GL_TEXTURE0);
}
