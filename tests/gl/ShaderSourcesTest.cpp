// The built-in water program drawn for real over the whole window and compared
// pixel by pixel with the same formula computed on the CPU: the waving
// waterline, the ripple, the reflection band and the distortion-only mode; then
// the render target's picture through it, as the frame loop draws it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "render/GlslProgram.h"
#include "render/RenderTarget.h"
#include "render/Shaders.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"
#include "tests/support/GlReadBack.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;
// Each texel's colour encodes its own coordinates, so every read-back pixel
// tells which texel the shader sampled: R = x & 255, G = y & 255, B = the high
// bits of both.
constexpr int TW = 1024;
constexpr int TH = 768;

struct Rgb {
    float r, g, b;
};

Rgb texelColour(int x, int y)
{
    return {static_cast<float>(x & 255), static_cast<float>(y & 255),
            static_cast<float>(((x >> 8) & 3) | (((y >> 8) & 3) << 2))};
}

std::vector<uint8_t> coordinateTexels()
{
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(TW) * TH * 4);
    for (int y = 0; y < TH; y++) {
        for (int x = 0; x < TW; x++) {
            const Rgb c = texelColour(x, y);
            rgba.insert(rgba.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                     static_cast<uint8_t>(c.b), 255});
        }
    }
    return rgba;
}

// Nearest sampling with repeat wrapping. Sets unsure when the coordinate lies
// so close to a texel edge that the GPU may pick the neighbour.
Rgb sampleNearest(float u, float v, bool& unsure)
{
    const double x = static_cast<double>(u) * TW;
    const double y = static_cast<double>(v) * TH;
    const double fx = x - std::floor(x), fy = y - std::floor(y);
    if (fx < 0.02 || fx > 0.98 || fy < 0.02 || fy > 0.98)
        unsure = true;
    const int ix = ((static_cast<int>(std::floor(x)) % TW) + TW) % TW;
    const int iy = ((static_cast<int>(std::floor(y)) % TH) + TH) % TH;
    return texelColour(ix, iy);
}

struct WaterCase {
    float timer;
    float waterTop;
    int justDistort;
};

// The water fragment shader's steps in single precision. blended tells the
// caller the result is a mix of two samples (so it may be off by rounding).
Rgb waterReference(float u0, float v0, const WaterCase& c, bool& unsure, bool& blended)
{
    const float texHeight = 128.0f / 600.0f;
    float u = u0, v = v0;
    const float waterBottom = c.waterTop + texHeight;
    Rgb colour = sampleNearest(u, v, unsure);
    blended = false;

    const float line = c.waterTop + std::cos(c.timer + u * 3.0f) * WAVE_HEIGHT;
    if (std::fabs(v - line) < 1e-5f)
        unsure = true;
    if (v > line) {
        u += std::sin(c.timer + u * 10.0f) * 0.004f;
        v += std::cos(c.timer + v * 20.0f) * 0.004f;
        colour = sampleNearest(u, v, unsure);
        if (std::fabs(v - waterBottom) < 1e-5f)
            unsure = true;
        if (!c.justDistort && v < waterBottom) {
            const float percentDown = (v - c.waterTop) / texHeight;
            const float alpha = 1.0f - percentDown;
            u = (u - 0.5f) * (1.0f - (v - c.waterTop) * 2.0f) + 0.5f;
            v = c.waterTop - (v - c.waterTop) * 2.0f;
            const Rgb mirrored = sampleNearest(u, v, unsure);
            colour = {mirrored.r * alpha + colour.r * percentDown,
                      mirrored.g * alpha + colour.g * percentDown,
                      mirrored.b * alpha + colour.b * percentDown};
            blended = true;
        }
    }
    return {std::clamp(colour.r, 0.0f, 255.0f), std::clamp(colour.g, 0.0f, 255.0f),
            std::clamp(colour.b, 0.0f, 255.0f)};
}

class WaterShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorRecord();
        batch = std::make_unique<SpriteBatch>();
        ASSERT_TRUE(batch->Init(W, H));
        // Built as start-up builds it; every uniform must survive the linker.
        ASSERT_TRUE(water.compileShadersFromSource(DEFAULT_VERTEX_SHADER, WATER_FRAGMENT_SHADER));
        water.addAttribute("position");
        water.addAttribute("color");
        water.addAttribute("UV");
        ASSERT_TRUE(water.linkShaders());
        water.transformLocation = water.getUniformLocation("transform");
        water.samplerLocation = water.getUniformLocation("sampler");
        timerLoc = water.getUniformLocation("timer");
        waterTopLoc = water.getUniformLocation("waterTop");
        justDistortLoc = water.getUniformLocation("justDistort");
        ASSERT_EQ(errorRecord, "0 errors");
    }

    void TearDown() override { batch->SetShader(nullptr); }

    // Draws source over the whole window through the water program, setting
    // its uniforms the way the frame loop does.
    void drawWater(Texture& source, glm::vec4 sourceRect, const WaterCase& c)
    {
        batch->SetShader(&water);
        batch->Begin(&source);
        batch->Draw(sourceRect, glm::vec4(0, 0, W, H), glm::vec2(0, 0), 0.0f, glm::vec4(1), 0);
        batch->shader->use();
        glUniform1f(timerLoc, c.timer);
        glUniform1f(waterTopLoc, c.waterTop);
        glUniform1i(justDistortLoc, c.justDistort);
        batch->shader->unuse();
        batch->End();
    }

    std::unique_ptr<SpriteBatch> batch;
    GlslProgram water;
    GLint timerLoc = 0, waterTopLoc = 0, justDistortLoc = 0;
};

} // namespace

TEST_F(WaterShaderTest, EveryPixelMatchesTheFormulaComputedOnTheCpu)
{
    Texture coordinates;
    coordinates.id = createRgbaTexture(TW, TH, coordinateTexels(), GL_NEAREST);
    coordinates.width = TW;
    coordinates.height = TH;
    // A quarter-texel offset keeps the unshifted lookups off texel edges.
    const glm::vec4 sourceRect(0.25f, 0.25f, TW, TH);

    const WaterCase cases[] = {
        {0.0f, WATER_TOP, 0},  // the frame loop's first frame
        {2.5f, 0.6f, 0},       // another phase and waterline
        {1.05f, WATER_TOP, 1}, // distortion only: no reflection band
    };
    for (const WaterCase& c : cases) {
        SCOPED_TRACE("timer " + std::to_string(c.timer) + " justDistort " +
                     std::to_string(c.justDistort));
        drawWater(coordinates, sourceRect, c);
        const std::vector<uint8_t> pixels = readPixels(0, 0, W, H);

        int checked = 0, mismatches = 0, blendedPixels = 0, rippled = 0;
        std::string firstMismatches;
        // The quad spans -0.5 .. W - 0.5: the last column and the bottom row
        // have their centres on its far edges and are not drawn.
        for (int row = 1; row < H; row++) {
            const int fromTop = H - 1 - row;
            for (int col = 0; col < W - 1; col++) {
                // Fragment centres sit one drawing unit past the pixel index
                // (the half-unit shift); v runs downwards in this projection.
                const float u = (0.25f + static_cast<float>(col + 1)) / TW;
                const float v = (0.25f + static_cast<float>(fromTop + 1)) / TH;
                bool unsure = false, blended = false;
                const Rgb want = waterReference(u, v, c, unsure, blended);
                if (unsure)
                    continue;
                checked++;
                blendedPixels += blended ? 1 : 0;
                bool dummy = false;
                const Rgb plain = sampleNearest(u, v, dummy);
                if (!blended && (plain.r != want.r || plain.g != want.g))
                    rippled++;

                const uint8_t* got = &pixels[(static_cast<size_t>(row) * W + col) * 4];
                const float tolerance = blended ? 1.5f : 0.0f;
                if (std::fabs(got[0] - std::round(want.r)) > tolerance ||
                    std::fabs(got[1] - std::round(want.g)) > tolerance ||
                    std::fabs(got[2] - std::round(want.b)) > tolerance) {
                    if (++mismatches <= 5)
                        firstMismatches +=
                            " (" + std::to_string(col) + "," + std::to_string(fromTop) + ")";
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "first at column,row-from-top:" << firstMismatches;
        EXPECT_GT(checked, W * H * 8 / 10);
        EXPECT_GT(rippled, 10000); // the ripple really moved samples
        if (c.justDistort)
            EXPECT_EQ(blendedPixels, 0);
        else
            EXPECT_GT(blendedPixels, 50000);
    }

    // With timer 0 the line at the left edge lies at v 0.74: the row just above
    // shows its own texel, the row just below does not.
    drawWater(coordinates, sourceRect, {0.0f, 0.73f, 0});
    const int rowAbove = 567; // v = 568.25 / 768 = 0.73991
    const std::vector<uint8_t> above = readPixels(0, H - 1 - rowAbove, 1, 1);
    const std::vector<uint8_t> below = readPixels(0, H - 1 - (rowAbove + 1), 1, 1);
    EXPECT_EQ(above[1], (rowAbove + 1) & 255);
    EXPECT_EQ(above[0], 1);
    EXPECT_NE(below[1], (rowAbove + 2) & 255);
}

TEST_F(WaterShaderTest, TheTargetPictureReflectsBelowTheWaterlineUnlessOnlyDistorted)
{
    RenderTarget target;
    ASSERT_TRUE(target.Init(W, H));
    Texture white;
    white.id = createRgbaTexture(1, 1, {255, 255, 255, 255}, GL_NEAREST);
    white.width = 1;
    white.height = 1;

    // A red band 40..60 drawing units above the waterline (v 0.73 = row 560.6).
    const float bandTop = 0.73f * H - 60.0f;
    target.Bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch->Begin(&white);
    batch->FlipProjection();
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(0, bandTop, W, 20), glm::vec2(0, 0), 0.0f,
                glm::vec4(1, 0, 0, 1), 0);
    batch->End();
    target.Unbind();
    glDisable(GL_TEXTURE_2D);
    batch->FlipProjection();

    const glm::vec4 whole(0, 0, W, H);
    for (int justDistort = 0; justDistort < 2; justDistort++) {
        SCOPED_TRACE(justDistort);
        drawWater(target.texture, whole, {0.0f, 0.73f, justDistort});

        // Strongest red in column 512, just above and in the top of the band.
        auto maxRed = [](int firstFromTop, int lastFromTop) {
            int best = 0;
            for (int r = firstFromTop; r <= lastFromTop; r++)
                best = std::max<int>(best, readPixels(W / 2, H - 1 - r, 1, 1)[0]);
            return best;
        };
        EXPECT_GT(maxRed(static_cast<int>(bandTop) + 5, static_cast<int>(bandTop) + 15), 250);
        const int line = static_cast<int>(0.73f * H);
        const int reflection = maxRed(line + 8, line + 40); // mirrored at half height
        if (justDistort)
            EXPECT_LT(reflection, 5);
        else
            EXPECT_GT(reflection, 180);
        EXPECT_LT(maxRed(line + 60, H - 1), 5); // the band mirrors nothing else red
    }
}
