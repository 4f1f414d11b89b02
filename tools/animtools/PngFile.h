// A picture saved as a PNG file by SDL_image through an AtomicFile: the file
// appears under its name only when every byte of it was written.
#pragma once

#include <cstdint>
#include <string>

class PngFile {
public:
    // rgba: width * height pixels of 4 bytes, straight alpha, rows top
    // first. False with `error` ("cannot write PATH: reason") when the file
    // could not be written; nothing is then left under `path`.
    static bool Save(const std::string& path, int width, int height, const uint8_t* rgba,
                     std::string& error);
};
