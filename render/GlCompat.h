// The few points where the browser's WebGL 2 differs from the desktop's
// compatibility context, kept in one place. On the desktop every helper here
// makes exactly the GL call the rendering classes always made; the browser
// build (emscripten) gets what WebGL offers instead.
#pragma once

#include <string>

#include <GL/glew.h>
#include <SDL_pixels.h>

namespace glcompat {

#ifdef __EMSCRIPTEN__
constexpr bool BROWSER = true;

// WebGL 2 knows only the core framebuffer entry points, which take the same
// arguments and enum values as the extension ones.
#define glGenFramebuffersEXT glGenFramebuffers
#define glBindFramebufferEXT glBindFramebuffer
#define glDeleteFramebuffersEXT glDeleteFramebuffers
#define glFramebufferTexture2DEXT glFramebufferTexture2D
#define glGenRenderbuffersEXT glGenRenderbuffers
#define glBindRenderbufferEXT glBindRenderbuffer
#define glDeleteRenderbuffersEXT glDeleteRenderbuffers
#define glRenderbufferStorageEXT glRenderbufferStorage
#define glFramebufferRenderbufferEXT glFramebufferRenderbuffer
#else
constexpr bool BROWSER = false;
#endif

// The game's GLSL 3.30 text rewritten for GLSL ES 3.00: the version line
// becomes "#version 300 es" followed by a default float precision, and every
// integer literal outside the preprocessor lines and array subscripts becomes
// a float literal, because GLSL ES converts no int to float on its own. The
// game's shaders compute in floats only, so this keeps their meaning.
std::string ToGlslEs300(const char* source);

// The text handed to glShaderSource: as written on the desktop, rewritten by
// ToGlslEs300 in the browser.
inline std::string ShaderSourceForContext(const char* source)
{
    if constexpr (BROWSER)
        return ToGlslEs300(source);
    return source;
}

// The sprite batch's indices. The desktop draws them from client memory; WebGL
// cannot, so there they go once into an element buffer that `vao` records.
// Returns that buffer's name, 0 on the desktop (nothing is made).
GLuint MakeIndexBuffer(GLuint vao, const void* indices, GLsizeiptr bytes);

// The index argument of glDrawElements: the client array on the desktop, the
// start of the element buffer in the browser.
inline const void* IndexSource(const void* indices)
{
    return BROWSER ? nullptr : indices;
}

// Level 0 of texture `id` (width x height) as RGBA bytes, first row first:
// glGetTexImage on the bound texture on the desktop; WebGL has no texture
// read-back, so the browser reads it through a framebuffer instead.
void ReadTextureRgba(GLuint id, int width, int height, unsigned char* pixels);

// Surface layout and GL format of image uploads. The desktop converts to
// packed ARGB8888 (B, G, R, A in memory) and uploads BGRA; WebGL takes no
// BGRA, so the browser converts to ABGR8888 (R, G, B, A) and uploads RGBA.
constexpr Uint32 UPLOAD_SURFACE_FORMAT =
    BROWSER ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
constexpr GLenum UPLOAD_PIXEL_FORMAT = BROWSER ? GL_RGBA : GL_BGRA;

// glEnable(GL_TEXTURE_2D) is fixed-function state that WebGL does not have.
inline void EnableTexture2D()
{
    if constexpr (!BROWSER)
        glEnable(GL_TEXTURE_2D);
}

} // namespace glcompat
