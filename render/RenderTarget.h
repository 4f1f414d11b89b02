// An off-screen picture: a framebuffer object with a colour texture and a
// depth renderbuffer, the size of the window.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

#include "render/RepaintBox.h"
#include "render/Texture.h"

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool Init(int swidth, int sheight);
    void Bind();
    void Unbind();

    Texture texture;
    int targetWidth = -1;
    int targetHeight = -1;
    GLuint depthBuffer = 0;
    GLuint framebuffer = 0;

    // For whoever paints a background and draws over it (the game's frame):
    // what of the target needs repainting. A new target made by Init is
    // painted in full.
    RepaintBox repaint;
};
