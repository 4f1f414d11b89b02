/*
 * Wraps a few raw OpenGL and SDL calls on whatever context is current: reading pixels, emptying
 * the error flags, uploading a texture, and giving the context up for a scope.
 */
#include "tests/support/GlReadBack.h"

#include <GL/glew.h>
#include <SDL.h>

std::vector<uint8_t> readPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Rows are packed without padding, which matches the width * height * 4 bytes allocated above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int drainGlErrors()
{
    int count = 0;
    // The cap ends the loop where glGetError keeps returning an error, as it can with no current
    // context.
    while (glGetError() != GL_NO_ERROR && count < 100)
        count++;
    return count;
}
ScopedNoGlContext::ScopedNoGlContext()
{
    // Both must be read before the release below, since SDL reports no current context afterwards.
    window = SDL_GL_GetCurrentWindow();
    context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), nullptr);
}

ScopedNoGlContext::~ScopedNoGlContext()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}

unsigned createRgbaTexture(int width, int height, const std::vector<uint8_t>& rgba, int filter)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Only level 0 is uploaded, so a mipmap filter here would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}
