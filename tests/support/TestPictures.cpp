/*
 * Makes picture files for the tests in two ways. Real pictures pass through SDL surfaces, copied
 * row by row between the surface and a tightly packed RGBA vector. Pictures that only claim a size
 * are put together as strings from helpers that write numbers in either byte order, and go back to
 * the caller without touching the disk.
 */
#include "tests/support/TestPictures.h"

#include <SDL.h>
#include <SDL_image.h>

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    // `rgba` must hold at least width * height * 4 bytes. RGBA32 fixes the byte order in memory on
    // any machine, so rows copy without swapping, but the surface may pad them: the target steps
    // by pitch, the source by width * 4.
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
        // 0u - 1 wraps to all ones and 0u - 0 stays zero, so the constant is mixed in exactly when
        // the low bit is set.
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
    // The length counts the data alone while the checksum covers type and data: IHDR has length 13
    // and a checksum over 17 bytes. The empty IEND still gets both.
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
    // The explicit length keeps the zero bytes, at which a plain literal would end after two; the
    // header must come to 4 + 4 + 5 = 13 bytes.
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
    // Freed before the check so that a failed conversion does not leak it. The outputs are set
    // only after both steps have worked.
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

namespace {

std::string be16(unsigned v)
{
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string be32(uint32_t v)
{
    std::string out;
    putBe32(out, v);
    return out;
}
std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

std::string svg(int side)
{
    const std::string n = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n + "\" height=\"" + n +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"#c04080\"/></svg>\n";
}

// A TIFF entry: tag, type (3 SHORT, 4 LONG), one value.
std::string tiffEntry(unsigned tag, unsigned type, uint32_t value)
{
    // An entry is 2 + 2 + 4 + 4 = 12 bytes; a SHORT fills the first half of the value field and
    // zeros the rest.
    return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + le16(0) : le32(value));
}

} // namespace

std::vector<RefusedPicture> refusedPictures()
{
    // Fits the 16-bit size fields of the LBM and PCX headers. It drives the binary files alone:
    // the PNM and XPM text and the descriptions at the end spell out 20000 themselves.
    const uint32_t side = 20000;
    // An RGB image with no layers: the decoder makes the whole canvas first.
    const std::string xcf = std::string("gimp xcf file\0", 14) + be32(side) + be32(side) + be32(0) +
                            be32(0) + be32(0) + be32(0) + be32(0);
    // One strip of 8-bit RGB, uncompressed.
    const std::string tiffEntries = tiffEntry(256, 4, side) + tiffEntry(257, 4, side) +
                                    tiffEntry(258, 3, 8) + tiffEntry(259, 3, 1) +
                                    tiffEntry(262, 3, 2) + tiffEntry(273, 4, 8 + 2 + 10 * 12 + 4) +
                                    tiffEntry(277, 3, 3) + tiffEntry(278, 4, side) +
                                    tiffEntry(279, 4, 3) + tiffEntry(284, 3, 1);
    // Header 8, entry count 2, ten entries of 12 and a closing 4 put the three strip bytes at
    // offset 134, the value given under tag 273. Another entry changes both tens, and tags must
    // stay in rising order.
    const std::string tiff = "II*" + std::string(1, '\0') + le32(8) + le16(10) + tiffEntries +
                             le32(0) + std::string(3, '\x40');
    const std::string pnm = "P6\n20000 20000\n255\n" + std::string(16, '\x40');
    const std::string xpm = "/* XPM */\nstatic char *quib[] = {\n\"20000 20000 1 1\",\n"
                            "\"a c #c04080\",\n\"aaaa\"\n};\n";
    const std::string bmhd = be16(side) + be16(side) + be16(0) + be16(0) + std::string("\x18", 1) +
                             std::string(3, '\0') + be16(0) + std::string("\x01\x01", 2) +
                             be16(side) + be16(side);
    const std::string lbmBody =
        "ILBM" + std::string("BMHD") + be32(20) + bmhd + "BODY" + be32(4) + std::string(4, '\x40');
    // The FORM length leaves out its own eight bytes: 4 for ILBM, 8 + 20 for BMHD and 8 + 4 for
    // BODY make 44.
    const std::string lbm = "FORM" + be32(static_cast<uint32_t>(lbmBody.size())) + lbmBody;
    // Version 5, run-length coded, 8 bits in 3 planes.
    std::string pcx = std::string("\x0A\x05\x01\x08", 4) + le16(0) + le16(0) + le16(side - 1) +
                      le16(side - 1) + le16(72) + le16(72) + std::string(48, '\0') +
                      std::string(1, '\0') + std::string(1, '\x03') + le16(side) + le16(1);
    // The fields so far take 70 bytes, so 58 zeros fill the header to 128, where the coded data
    // begins.
    pcx += std::string(128 - pcx.size(), '\0') + std::string("\xC1\x40", 2);
    return {
        {"an SVG of 16000 x 16000", "SVG", svg(16000)},
        {"an SVG of 24000 x 24000", "SVG", svg(24000)},
        {"an XCF of 20000 x 20000", "XCF", xcf},
        {"a TIFF of 20000 x 20000", "TIFF", tiff},
        {"a PNM of 20000 x 20000", "PNM", pnm},
        {"an XPM of 20000 x 20000", "XPM", xpm},
        {"an LBM of 20000 x 20000", "LBM", lbm},
        {"a PCX of 20000 x 20000", "PCX", pcx},
    };
}
