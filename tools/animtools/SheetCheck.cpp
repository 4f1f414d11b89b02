#include "tools/animtools/SheetCheck.h"

#include <cstdio>

#include <SDL.h>
#include <SDL_image.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    fclose(file);
    return true;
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
    if (isFile(own))
        found = own;
    else if (isFile(above))
        found = above;
    if (found.empty()) {
        diagnostics.Add_Warning(1, diagnostics.sheet_keyword,
                                "sheet \"" + name +
                                    "\" is neither beside the file nor in the folder above it");
        return false;
    }
    SDL_Surface* image = IMG_Load(found.c_str());
    if (image == nullptr) {
        diagnostics.Add_Warning(1, diagnostics.sheet_keyword,
                                "sheet \"" + found + "\" does not load: " + SDL_GetError());
        return false;
    }
    width = image->w;
    height = image->h;
    SDL_FreeSurface(image);
    return true;
}
