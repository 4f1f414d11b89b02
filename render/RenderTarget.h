// An off-screen picture: a framebuffer object with a colour texture and a
// depth renderbuffer, the size of the window.
#pragma once

#include <GL/glew.h>
#include <glm/glm.hpp>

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

    // Kept by whoever paints a background and draws over it (the game's
    // frame): true once the whole target holds the background, and the box
    // drawn over it since (x, y from the bottom left, width, height, in
    // framebuffer pixels), which is all that needs repainting. A new target
    // made by Init starts with holdsBackground false, so it is painted in full.
    bool holdsBackground = false;
    glm::ivec4 coveredBox{0, 0, 0, 0};
};
