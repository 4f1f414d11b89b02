#include "tools/animtools/SheetCheck.h"

#include <SDL.h>

#include <sys/stat.h>

#include "render/PictureFile.h"

namespace {

// Longest side decoded without a GL context to ask: the GL_MAX_TEXTURE_SIZE
// of Mesa's drivers and of most others, so a sheet beyond it would not load
// in the game either on most machines.
constexpr int MAX_SIDE = 16384;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Something is there; whether it is a picture file is the decoder's to say.
// Only stat(): opening a FIFO to find out would wait for a writer.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

bool SheetCheck::Run(const std::string& path, QuibDiagnostics& diagnostics, std::string& found,
                     int& width, int& height)
{
    found.clear();
    width = 0;
    height = 0;
    const std::string& name = diagnostics.sheet_file;
    const std::string own = folderOf(path) + name;
    const std::string above = folderOf(path) + "../" + name;
    if (exists(own))
        found = own;
    else if (exists(above))
        found = above;
    if (found.empty()) {
        diagnostics.Add_Warning(1, diagnostics.sheet_keyword,
                                "sheet \"" + name +
                                    "\" is neither beside the file nor in the folder above it");
        return false;
    }
    std::string why;
    SDL_Surface* image = nullptr;
    if (SDL_RWops* file = PictureFile::Open(found, why))
        image = PictureFile::Decode(file, found, MAX_SIDE, "limit", why);
    if (image == nullptr) {
        diagnostics.Add_Warning(1, diagnostics.sheet_keyword,
                                "sheet \"" + found + "\" does not load: " + why);
        return false;
    }
    width = image->w;
    height = image->h;
    SDL_FreeSurface(image);
    return true;
}
