// Opening a picture file and decoding it with SDL_image, guarded: what is
// not a regular file, or is larger than MAX_BYTES, is refused before it is
// opened for reading; the format is found from the file's first bytes,
// whatever its name, and only formats whose header is read here (PNG, JPEG,
// GIF, BMP, QOI, and TGA, which has no signature and is known by its name)
// are decoded, each once its header's size is within the caller's limit.
// Any other format the image library knows (SVG, XCF, TIFF, PNM, XPM, ...)
// is refused before its decoder can allocate the picture it claims.
#pragma once

#include <cstddef>
#include <string>

struct SDL_RWops;
struct SDL_Surface;

class PictureFile {
public:
    // Largest picture file opened: 256 MiB.
    static constexpr size_t MAX_BYTES = size_t(256) << 20;

    // A stream over the file, for Decode. nullptr with why set (and SDL's
    // error text set to it) when it is missing, not a regular file, larger
    // than MAX_BYTES or cannot be opened; a missing file gives the text
    // IMG_Load gives.
    static SDL_RWops* Open(const std::string& path, std::string& why);

    // The formats decoded, as the refusal of another one lists them.
    static const char* const READ_FORMATS;

    // Decodes the stream Open gave for path, and closes it. A format that
    // is not decoded is refused with "PATH is an SVG picture; the game reads
    // PNG, JPEG, GIF, BMP, QOI and TGA pictures" (naming the format found),
    // or the image library's "Unsupported image format" for bytes that are
    // no picture it knows. A side longer than maxSide is refused with "Image
    // is W x H pixels, larger than the LIMIT of MAX", from the header when it
    // can be read there, else after decoding. nullptr on failure, why then
    // says why (SDL's error text for what the decoder refuses); SDL's error
    // is set to the same text. The caller frees the surface.
    static SDL_Surface* Decode(SDL_RWops* stream, const std::string& path, int maxSide,
                               const std::string& limitName, std::string& why);

    // The format the stream's first bytes show, as Decode finds it: "PNG",
    // "JPEG", "GIF", "BMP", "QOI", "TGA" for those decoded, "SVG", "XCF",
    // "TIFF", ... for those refused, "" for none the image library knows.
    // `extension` (without the dot) is the file name's, for TGA. Leaves the
    // stream at its start.
    static std::string FormatOf(SDL_RWops* stream, const std::string& extension);

    // The width and height a picture's header declares, for the formats
    // whose header is read; false for anything else or a header cut short.
    // TGA has no signature: it is read only when extension (without the dot)
    // says so, as SDL_image decides. Reads from the stream's start and
    // leaves it there.
    static bool HeaderSize(SDL_RWops* stream, const std::string& extension, long long& width,
                           long long& height);
    // The same for bytes in memory.
    static bool HeaderSize(const std::string& bytes, const std::string& extension, long long& width,
                           long long& height);
};
