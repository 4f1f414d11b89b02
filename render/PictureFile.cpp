#include "render/PictureFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include "base/RegularFile.h"

namespace {

// A read-only SDL stream over bytes held by the caller (SDL_RWFromConstMem
// refuses an empty buffer).
struct ByteStream {
    const std::string* bytes;
    Sint64 pos;
};

ByteStream* streamOf(SDL_RWops* rw)
{
    return static_cast<ByteStream*>(rw->hidden.unknown.data1);
}

Sint64 SDLCALL streamSize(SDL_RWops* rw)
{
    return static_cast<Sint64>(streamOf(rw)->bytes->size());
}

Sint64 SDLCALL streamSeek(SDL_RWops* rw, Sint64 offset, int whence)
{
    ByteStream* s = streamOf(rw);
    const Sint64 size = static_cast<Sint64>(s->bytes->size());
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR)
        base = s->pos;
    else if (whence == RW_SEEK_END)
        base = size;
    else if (whence != RW_SEEK_SET)
        return SDL_SetError("Unknown value for 'whence'");
    // Clamped to the data, as SDL's own memory streams do.
    s->pos = std::min(std::max(base + offset, Sint64(0)), size);
    return s->pos;
}

size_t SDLCALL streamRead(SDL_RWops* rw, void* out, size_t size, size_t count)
{
    ByteStream* s = streamOf(rw);
    if (size == 0 || count == 0)
        return 0;
    const size_t left = s->bytes->size() - static_cast<size_t>(s->pos);
    const size_t whole = std::min(count, left / size);
    memcpy(out, s->bytes->data() + s->pos, whole * size);
    s->pos += static_cast<Sint64>(whole * size);
    return whole;
}

size_t SDLCALL streamWrite(SDL_RWops*, const void*, size_t, size_t)
{
    SDL_SetError("Can't write to read-only memory");
    return 0;
}

int SDLCALL streamClose(SDL_RWops* rw)
{
    SDL_FreeRW(rw);
    return 0;
}

uint32_t be16(const unsigned char* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t le16(const unsigned char* p)
{
    return (uint32_t(p[1]) << 8) | p[0];
}
uint32_t be32(const unsigned char* p)
{
    return (be16(p) << 16) | be16(p + 2);
}
uint32_t le32(const unsigned char* p)
{
    return (le16(p + 2) << 16) | le16(p);
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    return a.size() == strlen(b) && SDL_strcasecmp(a.c_str(), b) == 0;
}

// Exactly `size` bytes at `offset`.
bool readAt(SDL_RWops* rw, Sint64 offset, unsigned char* out, size_t size)
{
    return SDL_RWseek(rw, offset, RW_SEEK_SET) == offset && SDL_RWread(rw, out, size, 1) == 1;
}

// TGA has no signature: SDL_image reads any file named .tga as one, and
// checks its header's image type, pixel depth and layout before it
// allocates. A header it would refuse is left to it, so its own words say so.
bool tgaDecodable(const unsigned char* b)
{
    const unsigned type = b[2], bits = b[16], flags = b[17];
    const bool indexed = type == 1 || type == 9 || type == 3 || type == 11;
    bool ok = false;
    if (type == 1 || type == 9)
        ok = b[1] != 0 && bits == 8 && le16(b + 5) <= 256;
    else if (type == 3 || type == 11)
        ok = bits == 8;
    else if (type == 2 || type == 10)
        ok = bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (bits == 8 && !indexed)
        ok = false;
    return ok && (flags & 0xC0) == 0 && (flags & 0x10) == 0;
}

// JPEG: the frame header (SOF0 to SOF15 but DHT, JPG and DAC) holds the
// size; the segments before it are passed over by their lengths.
bool jpegSize(SDL_RWops* rw, long long& w, long long& h)
{
    Sint64 pos = 2;
    unsigned char b[9];
    while (readAt(rw, pos, b, 2)) {
        if (b[0] != 0xFF)
            return false;
        const unsigned char marker = b[1];
        if (marker == 0xFF) { // fill byte
            pos++;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end, or a scan before any frame
            return false;
        if (!readAt(rw, pos, b, 4))
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (!readAt(rw, pos, b, 9))
                return false;
            h = be16(b + 5);
            w = be16(b + 7);
            return true;
        }
        pos += 2 + be16(b + 2);
    }
    return false;
}

// GIF: SDL_image decodes the first image at the size its descriptor gives
// (the logical screen's is not allocated), found as its decoder finds it:
// extensions are passed over, any other byte but ',' and ';' skipped.
bool gifSize(SDL_RWops* rw, long long& w, long long& h)
{
    unsigned char b[13];
    if (!readAt(rw, 0, b, 13))
        return false;
    Sint64 pos = 13;
    if (b[10] & 0x80)
        pos += Sint64(3) << ((b[10] & 7) + 1); // global colour table
    if (SDL_RWseek(rw, pos, RW_SEEK_SET) != pos)
        return false;
    unsigned char c = 0;
    while (SDL_RWread(rw, &c, 1, 1) == 1) {
        if (c == ';')
            return false;
        if (c == '!') { // label, then sub-blocks up to an empty one
            if (SDL_RWread(rw, &c, 1, 1) != 1)
                return false;
            while (SDL_RWread(rw, &c, 1, 1) == 1 && c != 0)
                if (SDL_RWseek(rw, c, RW_SEEK_CUR) < 0)
                    return false;
            continue;
        }
        if (c == ',') {
            if (SDL_RWread(rw, b, 9, 1) != 1)
                return false;
            w = le16(b + 4);
            h = le16(b + 6);
            return true;
        }
    }
    return false;
}

bool headerSize(SDL_RWops* rw, const std::string& extension, long long& width, long long& height)
{
    unsigned char b[26];
    if (equalsIgnoringCase(extension, "tga")) {
        if (!readAt(rw, 0, b, 18) || !tgaDecodable(b))
            return false;
        width = le16(b + 12);
        height = le16(b + 14);
        return true;
    }
    if (!readAt(rw, 0, b, 3))
        return false;
    static const unsigned char PNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b[0] == 0x89) {
        if (!readAt(rw, 0, b, 24) || memcmp(b, PNG, 8) != 0 || memcmp(b + 12, "IHDR", 4) != 0)
            return false;
        width = be32(b + 16);
        height = be32(b + 20);
        return true;
    }
    if (b[0] == 'q') {
        if (!readAt(rw, 0, b, 14) || memcmp(b, "qoif", 4) != 0)
            return false;
        width = be32(b + 4);
        height = be32(b + 8);
        return true;
    }
    if (b[0] == 'G') {
        if (!readAt(rw, 0, b, 6) || (memcmp(b, "GIF87a", 6) != 0 && memcmp(b, "GIF89a", 6) != 0))
            return false;
        return gifSize(rw, width, height);
    }
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return jpegSize(rw, width, height);
    if (b[0] == 'B' && b[1] == 'M') {
        if (!readAt(rw, 0, b, 26))
            return false;
        if (le32(b + 14) == 12) { // OS/2 header: 16-bit sides
            width = le16(b + 18);
            height = le16(b + 20);
        } else {
            // Signed; a negative height stores the rows top first.
            width = static_cast<int32_t>(le32(b + 18));
            height = static_cast<int32_t>(le32(b + 22));
            width = width < 0 ? -width : width;
            height = height < 0 ? -height : height;
        }
        return true;
    }
    return false;
}

// The formats decoded, each with the image library's own test of a file's
// first bytes (the one IMG_Load picks its decoder by) and the decoder that
// test leads to. Each one's size is read from its header (headerSize above)
// before its decoder runs.
struct Decodable {
    const char* name;
    int(SDLCALL* is)(SDL_RWops*);
    SDL_Surface*(SDLCALL* load)(SDL_RWops*);
};
const Decodable DECODABLE[] = {
    {"PNG", IMG_isPNG, IMG_LoadPNG_RW}, {"JPEG", IMG_isJPG, IMG_LoadJPG_RW},
    {"GIF", IMG_isGIF, IMG_LoadGIF_RW}, {"BMP", IMG_isBMP, IMG_LoadBMP_RW},
    {"QOI", IMG_isQOI, IMG_LoadQOI_RW},
};
const Decodable TGA = {"TGA", nullptr, IMG_LoadTGA_RW};

// Formats the image library would also decode, by their first bytes
// whatever the file's name, but whose size is not read from their header
// here: their decoders allocate what the header claims (an SVG drawn at
// 24000 x 24000, a 90-byte XCF or a 1 KB TIFF at several GB) before any
// limit could refuse it. Named, with their article, for the refusal.
struct Refused {
    const char* name; // with its article
    int(SDLCALL* is)(SDL_RWops*);
};
const Refused REFUSED[] = {
    {"an SVG", IMG_isSVG},    {"an XCF", IMG_isXCF}, {"a TIFF", IMG_isTIF},
    {"a PNM", IMG_isPNM},     {"an XPM", IMG_isXPM}, {"an LBM", IMG_isLBM},
    {"a PCX", IMG_isPCX},     {"an ICO", IMG_isICO}, {"a CUR", IMG_isCUR},
    {"a WebP", IMG_isWEBP},   {"an XV", IMG_isXV},   {"an AVIF", IMG_isAVIF},
    {"a JPEG XL", IMG_isJXL},
};

// The image library's text for a file it has no decoder for.
const char* const UNSUPPORTED = "Unsupported image format";

// The decoder for the stream's contents, or nullptr with `refused` naming
// what it is instead ("" when it is nothing the image library knows). A TGA
// has no signature: it is taken for one when `extension` says so and its
// first bytes are no other decodable format's, as IMG_Load does, unless its
// header is one the TGA decoder would refuse and another format claims it.
const Decodable* decoderFor(SDL_RWops* rw, const std::string& extension, std::string& refused)
{
    refused.clear();
    for (const Decodable& format : DECODABLE)
        if (format.is(rw) != 0)
            return &format;
    const bool tga = equalsIgnoringCase(extension, "tga");
    unsigned char header[18];
    const bool tgaHeader = tga && readAt(rw, 0, header, sizeof header) && tgaDecodable(header);
    SDL_RWseek(rw, 0, RW_SEEK_SET);
    if (tgaHeader)
        return &TGA;
    for (const Refused& format : REFUSED)
        if (format.is(rw) != 0) {
            refused = format.name;
            return nullptr;
        }
    return tga ? &TGA : nullptr;
}

} // namespace

const char* const PictureFile::READ_FORMATS = "PNG, JPEG, GIF, BMP, QOI and TGA";

std::string PictureFile::FormatOf(SDL_RWops* stream, const std::string& extension)
{
    std::string refused;
    const Decodable* decoder = decoderFor(stream, extension, refused);
    SDL_RWseek(stream, 0, RW_SEEK_SET);
    if (decoder != nullptr)
        return decoder->name;
    if (refused.empty())
        return std::string();
    return refused.substr(refused.find(' ') + 1);
}

bool PictureFile::HeaderSize(SDL_RWops* stream, const std::string& extension, long long& width,
                             long long& height)
{
    const bool known = headerSize(stream, extension, width, height);
    SDL_RWseek(stream, 0, RW_SEEK_SET);
    return known;
}

bool PictureFile::HeaderSize(const std::string& bytes, const std::string& extension,
                             long long& width, long long& height)
{
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr)
        return false;
    ByteStream stream{&bytes, 0};
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    const bool known = HeaderSize(rw, extension, width, height);
    SDL_RWclose(rw);
    return known;
}

SDL_RWops* PictureFile::Open(const std::string& path, std::string& why)
{
    RegularFile::Result result = RegularFile::Result::Read;
    const int fd = RegularFile::openBounded(path, MAX_BYTES, result);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (fd >= 0 && file == nullptr) {
        close(fd);
        result = RegularFile::Result::CannotOpen;
    }
    // A stdio stream, as IMG_Load reads through (the browser build looks up
    // the pictures it decoded ahead of time by it).
    SDL_RWops* stream = file == nullptr ? nullptr : SDL_RWFromFP(file, SDL_TRUE);
    if (stream != nullptr)
        return stream;
    switch (result) {
    case RegularFile::Result::Read: // SDL_RWFromFP failed and said why
        fclose(file);
        why = SDL_GetError();
        return nullptr;
    case RegularFile::Result::NotRegular:
        why = "Couldn't open " + path + ": not a regular file";
        break;
    case RegularFile::Result::TooLarge:
        why = "Couldn't open " + path + ": larger than " + std::to_string(MAX_BYTES >> 20) + " MiB";
        break;
    default:
        why = "Couldn't open " + path; // SDL_RWFromFile's words, which IMG_Load prints
        break;
    }
    SDL_SetError("%s", why.c_str());
    return nullptr;
}

SDL_Surface* PictureFile::Decode(SDL_RWops* stream, const std::string& path, int maxSide,
                                 const std::string& limitName, std::string& why)
{
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    auto tooLarge = [&](long long w, long long h) -> SDL_Surface* {
        why = "Image is " + std::to_string(w) + " x " + std::to_string(h) +
              " pixels, larger than the " + limitName + " of " + std::to_string(maxSide);
        SDL_SetError("%s", why.c_str());
        return nullptr;
    };

    // Only what is known from its first bytes to be a format whose size is
    // read below is decoded, whatever the file's name.
    std::string refused;
    const Decodable* decoder = decoderFor(stream, extension, refused);
    if (decoder == nullptr) {
        SDL_RWclose(stream);
        why = refused.empty() ? UNSUPPORTED
                              : path + " is " + refused + " picture; the game reads " +
                                    READ_FORMATS + " pictures";
        SDL_SetError("%s", why.c_str());
        return nullptr;
    }
    long long w = 0, h = 0;
    // The header is read as the format found: a PNG named .tga is a PNG.
    const std::string as = decoder == &TGA ? "tga" : "";
    if (HeaderSize(stream, as, w, h) && (w > maxSide || h > maxSide)) {
        SDL_RWclose(stream);
        return tooLarge(w, h);
    }
    SDL_Surface* surface = decoder->load(stream);
    SDL_RWclose(stream);
    if (surface == nullptr) {
        why = SDL_GetError();
        return nullptr;
    }
    if (surface->w > maxSide || surface->h > maxSide) {
        w = surface->w;
        h = surface->h;
        SDL_FreeSurface(surface);
        return tooLarge(w, h);
    }
    return surface;
}
