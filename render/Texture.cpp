// Loads an image file through SDL_image into an RGBA GL texture (rows top
// first) with repeat wrapping and linear filtering, and releases it. The file
// is opened and its size checked by PictureFile before anything is decoded.
#include "render/Texture.h"

#include <cstdio>

#include <SDL.h>

#include "base/ErrorRecord.h"
#include "base/LogSink.h"
#include "platform/GfxWindow.h"
#include "render/GlCompat.h"
#include "render/PictureFile.h"

Texture::~Texture()
{
    Dispose();
}

bool Texture::Load(std::string path)
{
    std::string why;
    SDL_RWops* file = PictureFile::Open(path, why);
    if (file == nullptr)
        return refuse(path, why.c_str());

    // A picture the driver cannot hold would upload nothing and draw black.
    // Refused from its header where it can be read, so its pixels are never
    // allocated.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    SDL_Surface* loaded = PictureFile::Decode(file, path, maxSize, "GL limit", why);
    if (loaded == nullptr)
        return refuse(path, why.c_str());

    // Converted to the byte order the upload below names (GlCompat.h).
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, glcompat::UPLOAD_SURFACE_FORMAT, 0);
    if (converted == nullptr) {
        SDL_FreeSurface(loaded);
        return refuse(path, SDL_GetError());
    }

    // Errors left by earlier calls are not this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, loaded->w, loaded->h, 0, glcompat::UPLOAD_PIXEL_FORMAT,
                 GL_UNSIGNED_BYTE, converted->pixels);
    const GLenum uploadError = glGetError();
    if (uploadError != GL_NO_ERROR) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &name);
        char why[64];
        snprintf(why, sizeof why, "Image upload failed with GL error 0x%04X", uploadError);
        SDL_FreeSurface(loaded);
        SDL_FreeSurface(converted);
        return refuse(path, why);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Loading again replaces the old texture instead of leaking its name.
    Dispose();
    id = name;
    width = loaded->w;
    height = loaded->h;

    SDL_FreeSurface(loaded);
    SDL_FreeSurface(converted);
    return true;
}

bool Texture::refuse(const std::string& path, const char* why)
{
    // Overwrites on purpose: the record names the image even when it already
    // held an earlier failure.
    overwriteError("Can't load " + path);
    logPrint("Error: \"%s\"\n", why);
    return false;
}

void Texture::Dispose()
{
    if (id == 0)
        return;
    if (GfxWindow::contextIsCurrent())
        glDeleteTextures(1, &id);
    id = 0;
}
