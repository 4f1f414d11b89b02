#include "tools/animtools/SheetCheck.h"

#include <SDL.h>

#include <sys/stat.h>

#include "render/PictureFile.h"

namespace {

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

// MAX_SIDE is the GL_MAX_TEXTURE_SIZE of Mesa's drivers and of most others,
// so a sheet beyond it would not load in the game either on most machines.
bool SheetCheck::Run(const std::string& path, QuibDiagnostics& diagnostics, std::string& found,
                     int& width, int& height, bool refuse)
{
    auto report = [&](const std::string& message) {
        if (refuse)
            diagnostics.Add_Error(1, diagnostics.sheet_keyword, message,
                                  "Can't load " + diagnostics.sheet_path);
        else
            diagnostics.Add_Warning(1, diagnostics.sheet_keyword, message);
    };
    found.clear();
    width = 0;
    height = 0;
    const std::string& name = diagnostics.sheet_file;
    if (name.empty()) {
        report("names no sheet: the game loads its parts from the picture named here");
        return false;
    }
    const std::string own = folderOf(path) + name;
    const std::string above = folderOf(path) + "../" + name;
    if (exists(own))
        found = own;
    else if (exists(above))
        found = above;
    if (found.empty()) {
        report("sheet \"" + name + "\" is neither beside the file nor in the folder above it");
        return false;
    }
    std::string why;
    SDL_Surface* image = nullptr;
    if (SDL_RWops* file = PictureFile::Open(found, why))
        image = PictureFile::Decode(file, found, MAX_SIDE,
                                    "GL_MAX_TEXTURE_SIZE of Mesa and most drivers (no driver "
                                    "asked)",
                                    why);
    if (image == nullptr) {
        report("sheet \"" + found + "\" does not load: " + why);
        return false;
    }
    width = image->w;
    height = image->h;
    SDL_FreeSurface(image);
    return true;
}
