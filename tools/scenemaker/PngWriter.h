// Writes 8-bit PNG files with straight (not premultiplied) alpha, always with
// the same settings and no time stamp, so the same pixels give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PngWriter {
public:
    // rgba: width * height pixels, 4 bytes each, rows top first. With
    // keep_alpha false the alpha bytes are dropped and an RGB file is written.
    // The file appears only when complete; false with `error` ("cannot write
    // PATH: reason") otherwise.
    static bool Write(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba, bool keep_alpha, std::string& error);
};
