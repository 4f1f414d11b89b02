// Opening a picture file and decoding it with SDL_image, the way IMG_Load
// does (from the file, the format from its contents, else from the file's
// extension), but guarded: what is not a regular file, or is larger than
// MAX_BYTES, is refused before it is opened for reading, and a picture whose
// header declares a side longer than the caller's limit is refused before
// the decoder allocates its pixels. The header is read for PNG, JPEG, GIF,
// BMP, QOI and TGA; other formats are decoded and then measured.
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

    // Decodes the stream Open gave for path, and closes it. A side longer
    // than maxSide is refused with "Image is W x H pixels, larger than the
    // LIMIT of MAX", from the header when it can be read there, else after
    // decoding. nullptr on failure, why then says why (SDL's error text for
    // what the decoder refuses). The caller frees the surface.
    static SDL_Surface* Decode(SDL_RWops* stream, const std::string& path, int maxSide,
                               const std::string& limitName, std::string& why);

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
