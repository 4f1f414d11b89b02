// The off-screen target: its GL objects, re-creation at another size, drawing
// into it without touching the window, the row order of the round trip, and a
// release that makes no GL call once the context is gone.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/RenderTarget.h"
#include "render/SpriteBatch.h"
#include "tests/support/GlReadBack.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;

GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint textureLevel(GLuint id, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint textureParameter(GLuint id, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint depthFormat(GLuint renderbuffer)
{
    GLint value = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT,
                                    &value);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return value;
}

} // namespace

TEST(RenderTarget, InitCreatesACompleteFramebufferAndLeavesTheWindowBound)
{
    RenderTarget target;
    EXPECT_EQ(target.targetWidth, -1);
    EXPECT_EQ(target.targetHeight, -1);
    EXPECT_TRUE(target.Init(0, 0)); // the size it already has: nothing made
    EXPECT_EQ(target.texture.id, 0u);
    EXPECT_EQ(target.framebuffer, 0u);

    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    ASSERT_TRUE(target.Init(W, H));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);

    EXPECT_EQ(target.targetWidth, W);
    EXPECT_EQ(target.targetHeight, H);
    EXPECT_EQ(target.texture.width, W);
    EXPECT_EQ(target.texture.height, H);
    ASSERT_TRUE(glIsTexture(target.texture.id));
    EXPECT_EQ(textureLevel(target.texture.id, GL_TEXTURE_WIDTH), W);
    EXPECT_EQ(textureLevel(target.texture.id, GL_TEXTURE_HEIGHT), H);
    EXPECT_EQ(textureLevel(target.texture.id, GL_TEXTURE_ALPHA_SIZE), 8);
    EXPECT_EQ(textureParameter(target.texture.id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(target.texture.id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(target.texture.id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    ASSERT_TRUE(glIsRenderbufferEXT(target.depthBuffer));
    EXPECT_EQ(depthFormat(target.depthBuffer), GL_DEPTH_COMPONENT24);

    target.Bind();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    target.Unbind();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    glDisable(GL_TEXTURE_2D);
}

TEST(RenderTarget, SameSizeKeepsTheObjectsAndAnotherSizeReplacesThem)
{
    RenderTarget target;
    ASSERT_TRUE(target.Init(W, H));
    const GLuint texture = target.texture.id;
    const GLuint depth = target.depthBuffer;
    const GLuint framebuffer = target.framebuffer;

    ASSERT_TRUE(target.Init(W, H));
    EXPECT_EQ(target.texture.id, texture);
    EXPECT_EQ(target.depthBuffer, depth);
    EXPECT_EQ(target.framebuffer, framebuffer);

    ASSERT_TRUE(target.Init(800, 600));
    EXPECT_EQ(target.targetWidth, 800);
    EXPECT_EQ(target.targetHeight, 600);
    EXPECT_EQ(textureLevel(target.texture.id, GL_TEXTURE_WIDTH), 800);
    // The old objects are gone (unless the driver handed a name out again).
    if (target.texture.id != texture) {
        EXPECT_FALSE(glIsTexture(texture));
    }
    if (target.depthBuffer != depth) {
        EXPECT_FALSE(glIsRenderbufferEXT(depth));
    }
    if (target.framebuffer != framebuffer) {
        EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
    }
    EXPECT_TRUE(glIsFramebufferEXT(target.framebuffer));
}

TEST(RenderTarget, ClearingTheBoundTargetLeavesTheWindowUntouched)
{
    RenderTarget target;
    ASSERT_TRUE(target.Init(W, H));

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    target.Bind();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<uint8_t> inTarget = readPixels(W / 2, H / 2, 1, 1);
    target.Unbind();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);

    const std::vector<uint8_t> inWindow = readPixels(W / 2, H / 2, 1, 1);
    EXPECT_EQ(inTarget, (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(inWindow[0], 0);
    EXPECT_EQ(inWindow[2], 255);
}

TEST(RenderTarget, APictureDrawnWithYUpShowsUprightWhenDrawnBackWithYDown)
{
    RenderTarget target;
    ASSERT_TRUE(target.Init(W, H));
    auto batch = std::make_unique<SpriteBatch>();
    ASSERT_TRUE(batch->Init(W, H));
    Texture white;
    white.id = createRgbaTexture(1, 1, {255, 255, 255, 255}, GL_NEAREST);
    white.width = 1;
    white.height = 1;

    // As the frame loop does: into the target with the y-up projection ...
    target.Bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    batch->Begin(&white);
    batch->FlipProjection();
    batch->Draw(glm::vec4(0, 0, 1, 1), glm::vec4(100, 0, 50, 20), glm::vec2(0, 0), 0.0f,
                glm::vec4(1), 0);
    batch->End();
    target.Unbind();
    glDisable(GL_TEXTURE_2D);

    // ... and back onto the window with the y-down one.
    glClear(GL_COLOR_BUFFER_BIT);
    batch->FlipProjection();
    const glm::vec4 whole(0, 0, W, H);
    batch->Begin(&target.texture);
    batch->Draw(whole, whole, glm::vec2(0, 0), 0.0f, glm::vec4(1), 0);
    batch->End();

    // The quad covers drawing-unit rows 0..19: the window's top rows.
    EXPECT_EQ(readPixels(120, H - 10, 1, 1)[0], 255);
    EXPECT_EQ(readPixels(120, H - 30, 1, 1)[0], 0);
    EXPECT_EQ(readPixels(120, 10, 1, 1)[0], 0);
    EXPECT_EQ(readPixels(80, H - 10, 1, 1)[0], 0);
}

// What the target needs repainted: all of it after Init or Forget (the
// background pass is not cut), afterwards only the box the last batch drew
// over it, cut by the scissor during the background pass alone.
TEST(RenderTarget, TheBackgroundPassRepaintsOnlyWhatTheLastBatchDrewOver)
{
    RenderTarget target;
    ASSERT_TRUE(target.Init(W, H));
    auto batch = std::make_unique<SpriteBatch>();
    ASSERT_TRUE(batch->Init(W, H));
    batch->FlipProjection();
    Texture white;
    white.id = createRgbaTexture(1, 1, {255, 255, 255, 255}, GL_NEAREST);
    white.width = 1;
    white.height = 1;
    auto scissorBox = [] {
        GLint box[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        return glm::ivec4(box[0], box[1], box[2], box[3]);
    };
    // One background pass: the target cleared to the given green where it
    // is to be repainted; whether the pass was cut.
    auto background = [&](float green) {
        target.repaint.BeginBackground();
        const bool cut = glIsEnabled(GL_SCISSOR_TEST);
        glClearColor(0.0f, green, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        target.repaint.EndBackground();
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        return cut;
    };
    auto drawOver = [&](glm::vec4 rect) {
        batch->Begin(&white);
        if (rect.z > 0.0f)
            batch->Draw(glm::vec4(0, 0, 1, 1), rect, glm::vec2(0), 0.0f, glm::vec4(1), 0);
        batch->End();
        target.repaint.RecordDrawn(*batch);
    };
    auto green = [](int x, int y) { return readPixels(x, y, 1, 1)[1]; };

    target.Bind();
    EXPECT_FALSE(background(1.0f)) << "a new target is painted in full";
    drawOver(glm::vec4(100, 50, 40, 30));
    EXPECT_TRUE(target.repaint.holdsBackground);
    EXPECT_EQ(target.repaint.coveredBox, glm::ivec4(98, 48, 44, 34));

    // Repainted without green: inside the box only.
    EXPECT_TRUE(background(0.0f));
    EXPECT_EQ(scissorBox(), glm::ivec4(98, 48, 44, 34));
    EXPECT_EQ(green(120, 60), 0);
    EXPECT_EQ(green(98, 48), 0);
    EXPECT_EQ(green(141, 81), 0);
    EXPECT_EQ(green(97, 60), 255);
    EXPECT_EQ(green(120, 82), 255);
    EXPECT_EQ(green(500, 500), 255);

    // A batch that drew nothing leaves nothing to repaint.
    drawOver(glm::vec4(0));
    EXPECT_TRUE(background(1.0f));
    EXPECT_EQ(scissorBox(), glm::ivec4(0));
    EXPECT_EQ(green(120, 60), 0);

    drawOver(glm::vec4(100, 50, 40, 30));
    target.repaint.Forget();
    EXPECT_FALSE(background(1.0f)) << "after Forget";
    EXPECT_EQ(green(120, 60), 255);

    // Init at the size the target has keeps the record; another size starts afresh.
    drawOver(glm::vec4(100, 50, 40, 30));
    target.Unbind();
    ASSERT_TRUE(target.Init(W, H));
    EXPECT_TRUE(target.repaint.holdsBackground);
    ASSERT_TRUE(target.Init(W / 2, H / 2));
    EXPECT_FALSE(target.repaint.holdsBackground);
    EXPECT_EQ(target.repaint.width, W / 2);
    EXPECT_EQ(target.repaint.height, H / 2);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    white.Dispose();
    EXPECT_EQ(drainGlErrors(), 0);
}

TEST(RenderTarget, DestructionWithoutAContextMakesNoGlCall)
{
    auto target = std::make_unique<RenderTarget>();
    ASSERT_TRUE(target->Init(64, 32));
    const GLuint texture = target->texture.id;
    const GLuint depth = target->depthBuffer;
    const GLuint framebuffer = target->framebuffer;
    {
        ScopedNoGlContext noContext;
        target.reset();
    }
    // Nothing was deleted and nothing crashed; release them here instead.
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsRenderbufferEXT(depth));
    EXPECT_TRUE(glIsFramebufferEXT(framebuffer));
    glDeleteTextures(1, &texture);
    glDeleteRenderbuffersEXT(1, &depth);
    glDeleteFramebuffersEXT(1, &framebuffer);

    // With a context the destructor releases all three.
    GLuint names[3] = {};
    {
        RenderTarget scoped;
        ASSERT_TRUE(scoped.Init(64, 32));
        scoped.Bind();
        names[0] = scoped.texture.id;
        names[1] = scoped.depthBuffer;
        names[2] = scoped.framebuffer;
    }
    glDisable(GL_TEXTURE_2D);
    EXPECT_FALSE(glIsTexture(names[0]));
    EXPECT_FALSE(glIsRenderbufferEXT(names[1]));
    EXPECT_FALSE(glIsFramebufferEXT(names[2]));
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
}
