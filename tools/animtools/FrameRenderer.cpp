// Off-screen drawing of one pose: the player draws into the sprite batch,
// the batch into a framebuffer object, and the rows are read back and turned
// top side up.
#include "tools/animtools/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GL/glew.h>

#include "anim/DrawnParts.h"
#include "anim/QuibMotion.h"
#include "anim/QuibPlayer.h"
#include "render/CornerBox.h"
#include "render/SpriteBatch.h"
#include "tools/animtools/FrameSteps.h"

FrameRenderer::FrameRenderer() = default;

FrameRenderer::~FrameRenderer()
{
    Dispose();
}

bool FrameRenderer::Init(int width, int height)
{
    Dispose();
    batch.reset(new SpriteBatch);
    target.reset(new RenderTarget);
    if (!batch->Init(width, height) || !target->Init(width, height)) {
        Dispose();
        return false;
    }
    this->width = width;
    this->height = height;
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
}

void FrameRenderer::Draw(QuibPlayer& player, QuibMotion& set, int left, int top,
                         std::vector<uint8_t>& rgba)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    SpriteBatch* const savedBatch = player.batch;
    const glm::vec2 savedPosition = player.position;
    player.batch = batch.get();
    player.position = glm::vec2(static_cast<float>(-left), static_cast<float>(-top));

    target->Bind();
    glViewport(0, 0, width, height);
    // Over transparent black, colour blends as in the game and coverage adds
    // up: the target holds colour already multiplied by its alpha, which the
    // read-back below divides out again for a straight-alpha picture.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    batch->Begin(&set.sheet);
    player.Draw();
    batch->End();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    target->Unbind();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    player.batch = savedBatch;
    player.position = savedPosition;

    // GL rows run bottom up; pictures top down.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * height);
    for (int y = 0; y < height; y++)
        memcpy(&rgba[rowBytes * y], &pixels[rowBytes * (height - 1 - y)], rowBytes);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        if (alpha == 0 || alpha == 255)
            continue;
        for (size_t c = i; c < i + 3; c++)
            rgba[c] = static_cast<uint8_t>(std::min(255u, (rgba[c] * 255u + alpha / 2) / alpha));
    }
}

void FrameRenderer::Dispose()
{
    // The batch and the target delete their own GL names.
    batch.reset();
    target.reset();
    width = 0;
    height = 0;
}

bool FrameRenderer::Bounds(FrameSteps& frames, CornerBox& corners, int& left, int& top, int& width,
                           int& height)
{
    corners = CornerBox();
    return Measure(frames, corners) && Box(corners, left, top, width, height);
}

bool FrameRenderer::Measure(FrameSteps& frames, CornerBox& corners)
{
    while (frames.Next())
        addDrawnCorners(corners, frames.player);
    return !frames.stopped;
}

bool FrameRenderer::Box(const CornerBox& corners, int& left, int& top, int& width, int& height)
{
    if (corners.notFinite > 0 || corners.farAway > 0)
        return false;
    glm::vec2 lo = corners.lo, hi = corners.hi;
    if (corners.Empty()) {
        // Nothing drawn: a small empty picture.
        lo = glm::vec2(0.0f);
        hi = glm::vec2(1.0f);
    }
    // Within reach every number here is a small whole float.
    left = static_cast<int>(std::floor(lo.x)) - 1;
    top = static_cast<int>(std::floor(lo.y)) - 1;
    width = static_cast<int>(std::ceil(hi.x)) + 1 - left;
    height = static_cast<int>(std::ceil(hi.y)) + 1 - top;
    return width <= MAX_SIZE && height <= MAX_SIZE;
}
