// One OpenGL 2D texture and the pixel size of the image it was made from.
#pragma once

#include <string>

#include <GL/glew.h>

class Texture {
public:
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Loads a PNG (any format SDL_image reads) as RGBA; false on failure,
    // also for a path that is not a regular file, a picture larger than the
    // driver's GL_MAX_TEXTURE_SIZE (refused from its header before decoding
    // where PictureFile reads it) or an upload that leaves a GL error. A
    // failed load leaves the texture as it was.
    bool Load(std::string path);
    void Dispose();

    GLuint id = 0;
    int width = 0;
    int height = 0;

private:
    // Records "Can't load " + path, prints why, returns false.
    static bool refuse(const std::string& path, const char* why);
};
