// An off-screen framebuffer with an RGBA colour texture and a 24-bit depth
// renderbuffer. Drawn with the sprite batch's y-up projection, its texture has
// the row order of a loaded image (first row = top of the picture).
#include "render/RenderTarget.h"

#include "platform/GfxWindow.h"
#include "render/GlCompat.h"

RenderTarget::~RenderTarget()
{
    if (targetWidth == -1 && targetHeight == -1)
        return;
    targetWidth = -1;
    targetHeight = -1;
    // The global target outlives the window; its context took the names along.
    if (GfxWindow::contextIsCurrent()) {
        glDeleteRenderbuffersEXT(1, &depthBuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &framebuffer);
    }
    depthBuffer = 0;
    framebuffer = 0;
    texture.Dispose();
}

bool RenderTarget::Init(int swidth, int sheight)
{
    if (swidth == texture.width && sheight == texture.height)
        return true;

    if (targetWidth != -1 || targetHeight != -1) {
        targetWidth = -1;
        targetHeight = -1;
        glDeleteRenderbuffersEXT(1, &depthBuffer);
        glDeleteFramebuffersEXT(1, &framebuffer);
        depthBuffer = 0;
        framebuffer = 0;
        texture.Dispose();
    }

    repaint.Reset(swidth, sheight);
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    targetWidth = swidth;
    targetHeight = sheight;
    texture.width = swidth;
    texture.height = sheight;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, swidth, sheight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              texture.id, 0);

    glGenRenderbuffersEXT(1, &depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, swidth, sheight);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // Nothing in the game draws with culling or depth testing.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);

    return status == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTarget::Bind()
{
    glActiveTexture(GL_TEXTURE0);
    glcompat::EnableTexture2D();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void RenderTarget::Unbind()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}
