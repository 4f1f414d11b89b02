// Loads an image file through SDL_image into an RGBA GL texture (rows top
// first) with repeat wrapping and linear filtering, and releases it.
#include "render/Texture.h"

#include <cstdio>

#include <SDL.h>
#include <SDL_image.h>

#include "app/ErrorRecord.h"
#include "platform/GfxWindow.h"

Texture::~Texture()
{
    Dispose();
}

bool Texture::Load(std::string path)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    // Packed ARGB8888 lies in memory as B, G, R, A on little-endian machines,
    // hence the GL_BGRA upload below.
    SDL_Surface* converted =
        loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (converted == nullptr) {
        if (loaded != nullptr)
            SDL_FreeSurface(loaded);
        // Overwrites on purpose: the record names the image even when it
        // already held an earlier failure.
        errorRecord = "Can't load " + path;
        printf("Error: \"%s\"\n", SDL_GetError());
        return false;
    }

    // Loading again replaces the old texture instead of leaking its name.
    Dispose();

    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    width = loaded->w;
    height = loaded->h;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 converted->pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    SDL_FreeSurface(loaded);
    SDL_FreeSurface(converted);
    return true;
}

void Texture::Dispose()
{
    if (id == 0)
        return;
    if (GfxWindow::contextIsCurrent())
        glDeleteTextures(1, &id);
    id = 0;
}
