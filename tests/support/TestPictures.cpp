#include "tests/support/TestPictures.h"

#include <SDL.h>
#include <SDL_image.h>

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return false;
    for (int y = 0; y < height; y++) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* dst =
            static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        std::copy(src, src + static_cast<size_t>(width) * 4, dst);
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

namespace {

uint32_t pngCrc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void putPngChunk(std::string& png, const char* type, const std::string& data)
{
    putBe32(png, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    putBe32(png, pngCrc(body));
}

} // namespace

std::string pngDeclaring(uint32_t width, uint32_t height)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBe32(header, width);
    putBe32(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    putPngChunk(png, "IHDR", header);
    // A stored deflate block of four zero bytes: the first filter byte and
    // three samples of the first row, then nothing.
    putPngChunk(png, "IDAT", std::string("\x78\x01\x01\x04\x00\xfb\xff\x00\x00\x00\x00", 11));
    putPngChunk(png, "IEND", std::string());
    return png;
}

bool readRgbaPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr)
        return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (converted == nullptr)
        return false;
    width = converted->w;
    height = converted->h;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    for (int y = 0; y < height; y++) {
        const uint8_t* src = static_cast<const uint8_t*>(converted->pixels) +
                             static_cast<size_t>(y) * converted->pitch;
        std::copy(src, src + row, rgba.data() + row * static_cast<size_t>(y));
    }
    SDL_FreeSurface(converted);
    return true;
}
