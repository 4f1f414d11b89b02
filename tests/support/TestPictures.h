// PNG fixtures: writing and reading RGBA pictures, and a PNG that declares a
// size it does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an RGBA picture (rows top first) as a 32-bit PNG.
bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// The bytes of a PNG whose header declares width x height (8-bit RGBA)
// but whose pixel data is a few bytes of a zlib stream: a decoder that
// trusts the header allocates the whole picture before it runs out of data.
// 30000 x 30000 gives a 3.6 GB picture in about 60 bytes.
std::string pngDeclaring(uint32_t width, uint32_t height);

// Reads a picture file (PNG in practice) as RGBA bytes, rows top first.
bool readRgbaPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

// Small files of the formats the game refuses (SVG at 16000 and at 24000 a
// side, XCF, TIFF, PNM, XPM, LBM, PCX), each under 2 KB and each declaring
// a picture of 16000 pixels a side or more: their decoders would allocate
// gigabytes before any limit could refuse them. `format` is the name the
// refusal gives ("SVG", "XCF", ...).
struct RefusedPicture {
    std::string what;
    std::string format;
    std::string bytes;
};
std::vector<RefusedPicture> refusedPictures();
