// SDL_image writes through an SDL_RWops; this one hands every write to the
// AtomicFile, which keeps the first failure and its reason.
#include "tools/animtools/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include "tools/animtools/AtomicFile.h"

namespace {

size_t writeToFile(SDL_RWops* stream, const void* data, size_t size, size_t count)
{
    AtomicFile* file = static_cast<AtomicFile*>(stream->hidden.unknown.data1);
    // The callback reports how many objects were written, not bytes, so a failed Write is reported
    // as 0.
    return file->Write(data, size * count) ? count : 0;
}

int closeStream(SDL_RWops* stream)
{
    // Only the SDL_RWops is freed; the AtomicFile lives on Save's stack and is committed or
    // discarded there.
    SDL_FreeRW(stream);
    return 0;
}

} // namespace

bool PngFile::Save(const std::string& path, int width, int height, const uint8_t* rgba,
                   std::string& error)
{
    AtomicFile file;
    if (!file.Open(path)) {
        error = file.error;
        return false;
    }
    // The surface borrows the pixels without copying them, so rgba must stay valid until the
    // encoding is done; hence also the const_cast.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba), width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
    SDL_RWops* stream = surface != nullptr ? SDL_AllocRW() : nullptr;
    if (stream == nullptr) {
        if (surface != nullptr)
            SDL_FreeSurface(surface);
        file.Fail(SDL_GetError());
        file.Discard();
        error = file.error;
        return false;
    }
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &file;
    stream->write = writeToFile;
    stream->close = closeStream;
    // The final 1 makes SDL_image close the stream, which ends in closeStream, so the stream must
    // not be freed again below.
    const bool encoded = IMG_SavePNG_RW(surface, stream, 1) == 0;
    SDL_FreeSurface(surface);
    if (!encoded)
        file.Fail(SDL_GetError());
    if (!encoded || !file.Commit()) {
        file.Discard();
        error = file.error;
        return false;
    }
    error.clear();
    return true;
}
