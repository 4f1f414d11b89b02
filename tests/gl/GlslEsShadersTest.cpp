// The built-in programs as the browser compiles them (rewritten to GLSL ES
// 3.00) build on the desktop driver too, which holds them to the ES rules: no
// implicit int-to-float conversion, a precision for floats. Drawn there, they
// give the desktop programs' pixels (but for the rounding of the reflection's
// blend), reading the pictures' level 0 only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ErrorRecord.h"
#include "render/GlCompat.h"
#include "render/GlslProgram.h"
#include "render/Shaders.h"
#include "render/SpriteBatch.h"
#include "render/Texture.h"
#include "tests/support/GlReadBack.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;

// A program of the two texts as the game builds it.
bool build(GlslProgram& program, const std::string& vertex, const std::string& fragment)
{
    if (!program.compileShadersFromSource(vertex.c_str(), fragment.c_str()))
        return false;
    program.addAttribute("position");
    program.addAttribute("color");
    program.addAttribute("UV");
    if (!program.linkShaders())
        return false;
    program.transformLocation = program.getUniformLocation("transform");
    program.samplerLocation = program.getUniformLocation("sampler");
    return true;
}

// The desktop's text and the browser's, of one fragment shader.
struct Forms {
    GlslProgram desktop;
    GlslProgram browser;

    bool Build(const char* fragment)
    {
        return build(desktop, DEFAULT_VERTEX_SHADER, fragment) &&
               build(browser, glcompat::ToGlslEs300(DEFAULT_VERTEX_SHADER),
                     glcompat::ToGlslEs300(fragment));
    }
    ~Forms()
    {
        desktop.dispose();
        browser.dispose();
    }
};

struct WaterUniforms {
    float timer;
    float waterTop;
    int justDistort;
};

// `picture` over the whole window through `program`; with `water`, its
// uniforms set as the frame loop sets them. Returns the window's pixels.
std::vector<uint8_t> drawThrough(SpriteBatch& batch, GlslProgram& program, Texture& picture,
                                 glm::vec4 sourceRect, const WaterUniforms* water)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch.SetShader(&program);
    batch.Begin(&picture);
    batch.Draw(sourceRect, glm::vec4(0, 0, W, H), glm::vec2(0, 0), 0.0f, glm::vec4(1), 0);
    if (water != nullptr) {
        program.use();
        glUniform1f(program.getUniformLocation("timer"), water->timer);
        glUniform1f(program.getUniformLocation("waterTop"), water->waterTop);
        glUniform1i(program.getUniformLocation("justDistort"), water->justDistort);
        program.unuse();
    }
    batch.End();
    batch.SetShader(nullptr);
    return readPixels(0, 0, W, H);
}

// How two window pictures differ: pixels that differ at all outside the
// reflection band below `waterTop` (none for a program without one), and the
// largest difference of a colour channel anywhere.
struct Difference {
    int outsideBand = 0;
    int largest = 0;
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                   const WaterUniforms* water)
{
    // The band the reflection blends two reads in, with the ripple's and
    // the wave's reach about it; v runs downwards in this projection.
    const float bandTop = water != nullptr ? water->waterTop - WAVE_HEIGHT - 0.01f : 0.0f;
    const float bandBottom = water != nullptr ? water->waterTop + 128.0f / 600.0f + 0.01f : 0.0f;
    Difference d;
    for (int row = 0; row < H; row++) {
        const float v = static_cast<float>(H - row) / H;
        const bool inBand =
            water != nullptr && !water->justDistort && v > bandTop && v < bandBottom;
        for (int col = 0; col < W; col++) {
            const size_t i = (static_cast<size_t>(row) * W + col) * 4;
            int largest = 0;
            for (int k = 0; k < 3; k++)
                largest = std::max(largest, std::abs(a[i + k] - b[i + k]));
            d.largest = std::max(d.largest, largest);
            if (largest > 0 && !inBand)
                d.outsideBand++;
        }
    }
    return d;
}

} // namespace

TEST(GlslEsShaders, BuiltInProgramsCompileAndLinkAsGlslEs300)
{
    resetErrorRecord();
    for (const char* fragment : {DEFAULT_FRAGMENT_SHADER, WATER_FRAGMENT_SHADER}) {
        Forms forms;
        ASSERT_TRUE(forms.Build(fragment)) << errorRecord;
    }
    // The untouched water text is not valid GLSL ES, so the rewrite is what
    // makes it build.
    const std::string raw = std::string(WATER_FRAGMENT_SHADER);
    const std::string esVersionOnly =
        "#version 300 es\nprecision highp float;" + raw.substr(raw.find('\n'));
    const std::string vertex = glcompat::ToGlslEs300(DEFAULT_VERTEX_SHADER);
    GlslProgram program;
    EXPECT_FALSE(program.compileShadersFromSource(vertex.c_str(), esVersionOnly.c_str()));
    program.dispose();
    resetErrorRecord();
}

TEST(GlslEsShaders, TheBrowsersTextDrawsTheDesktopsPixels)
{
    resetErrorRecord();
    SpriteBatch batch;
    ASSERT_TRUE(batch.Init(W, H));
    // A busy picture filtered linearly, as the game's pictures are; drawn
    // a little shifted and scaled so that the samples fall between texels.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5),
                                     static_cast<uint8_t>((x ^ y) * 3), 255});
    Texture picture;
    picture.id = createRgbaTexture(W, H, rgba, GL_LINEAR);
    picture.width = W;
    picture.height = H;
    const glm::vec4 sourceRect(0.3f, 0.6f, W - 3.0f, H - 2.0f);

    {
        Forms sprite;
        ASSERT_TRUE(sprite.Build(DEFAULT_FRAGMENT_SHADER)) << errorRecord;
        const std::vector<uint8_t> desktop =
            drawThrough(batch, sprite.desktop, picture, sourceRect, nullptr);
        const Difference d = compare(
            desktop, drawThrough(batch, sprite.browser, picture, sourceRect, nullptr), nullptr);
        EXPECT_EQ(d.largest, 0) << "sprite";
    }
    Forms water;
    ASSERT_TRUE(water.Build(WATER_FRAGMENT_SHADER)) << errorRecord;
    const WaterUniforms cases[] = {
        {0.0f, WATER_TOP, 0},
        {2.5f, 0.6f, 0},
        {1.05f, WATER_TOP, 1},
    };
    for (const WaterUniforms& c : cases) {
        const std::vector<uint8_t> desktop =
            drawThrough(batch, water.desktop, picture, sourceRect, &c);
        const Difference d =
            compare(desktop, drawThrough(batch, water.browser, picture, sourceRect, &c), &c);
        SCOPED_TRACE("water, timer " + std::to_string(c.timer) + " justDistort " +
                     std::to_string(c.justDistort));
        // The blend of the reflection band may round the other way in the
        // ES compile; nothing else may differ.
        EXPECT_EQ(d.outsideBand, 0);
        EXPECT_LE(d.largest, 1);
    }
    picture.Dispose();
    batch.Dispose();
    EXPECT_EQ(errorRecord, "0 errors");
}

// A picture whose level 1 differs from its level 0, drawn at a quarter of its
// size: texture() picks level 1 there, the browser's reads stay on level 0.
TEST(GlslEsShaders, TheBrowsersTextReadsLevelZeroOnly)
{
    resetErrorRecord();
    SpriteBatch batch;
    ASSERT_TRUE(batch.Init(W, H));
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const std::vector<uint8_t> green(64 * 64 * 4, 0), red(32 * 32 * 4, 0);
    std::vector<uint8_t> level0 = green, level1 = red;
    for (size_t i = 0; i < level0.size(); i += 4)
        level0[i + 1] = level0[i + 3] = 255;
    for (size_t i = 0; i < level1.size(); i += 4)
        level1[i] = level1[i + 3] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    Texture picture;
    picture.id = id;
    picture.width = 64;
    picture.height = 64;

    for (const char* fragment : {DEFAULT_FRAGMENT_SHADER, WATER_FRAGMENT_SHADER}) {
        Forms forms;
        ASSERT_TRUE(forms.Build(fragment)) << errorRecord;
        const WaterUniforms dry{0.0f, 2.0f, 1}; // the waterline below the window
        const bool isWater = fragment == WATER_FRAGMENT_SHADER;
        for (GlslProgram* program : {&forms.desktop, &forms.browser}) {
            // 64 texels over the 16 pixels about the window's centre.
            glClear(GL_COLOR_BUFFER_BIT);
            batch.SetShader(program);
            batch.Begin(&picture);
            batch.Draw(glm::vec4(0, 0, 64, 64), glm::vec4(W / 2 - 8, H / 2 - 8, 16, 16),
                       glm::vec2(0, 0), 0.0f, glm::vec4(1), 0);
            if (isWater) {
                program->use();
                glUniform1f(program->getUniformLocation("timer"), dry.timer);
                glUniform1f(program->getUniformLocation("waterTop"), dry.waterTop);
                glUniform1i(program->getUniformLocation("justDistort"), dry.justDistort);
                program->unuse();
            }
            batch.End();
            batch.SetShader(nullptr);
            const std::vector<uint8_t> px = readPixels(W / 2 - 2, H / 2 - 2, 1, 1);
            const bool browser = program == &forms.browser;
            EXPECT_EQ(px[0], browser ? 0 : 255) << (isWater ? "water" : "sprite") << browser;
            EXPECT_EQ(px[1], browser ? 255 : 0) << (isWater ? "water" : "sprite") << browser;
        }
    }
    picture.Dispose();
    batch.Dispose();
    EXPECT_EQ(errorRecord, "0 errors");
}
