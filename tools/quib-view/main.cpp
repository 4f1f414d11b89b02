// quib-view FILE [--background PICTURE]: plays the animations of a figure
// file live, reloading it whenever it changes on disk.
#include <algorithm>
#include <cstdio>
#include <string>

#include <SDL.h>

#include "anim/QuibMotion.h"
#include "tools/quib-view/Viewer.h"

namespace {

const char* const USAGE =
    "usage: quib-view FILE [--background PICTURE]\n"
    "  Plays every animation of every figure in the animation FILE; press h in the\n"
    "  window for the keys. The file and its sheet are reloaded when they change.\n"
    "  --background PICTURE starts on the game's stage over PICTURE (v toggles the\n"
    "  stage, over the game's own background). Exit status 1 when the file never\n"
    "  loaded. --version prints the version.\n";

// The window's keys for --help (and so for the manual page): a two-column
// table, the key apart from what it does by two spaces at least.
void printKeys(FILE* out)
{
    fputs("\nKeys in the window:\n", out);
    std::string line;
    for (const char* c = Viewer::Keys();; c++) {
        if (*c != '\n' && *c != '\0') {
            line += *c;
            continue;
        }
        std::string key = line.substr(0, std::min<size_t>(11, line.size()));
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        const std::string what = line.size() > 11 ? line.substr(11) : std::string();
        fprintf(out, "  %-12s%s\n", key.c_str(), what.c_str());
        line.clear();
        if (*c == '\0')
            break;
    }
}

// One of the game's pictures (the font, the background): installed beside
// the tools (PREFIX/share/games/quib-game), else the source tree's assets.
std::string assetPath(const std::string& relative)
{
    if (char* base = SDL_GetBasePath()) {
        const std::string installed = std::string(base) + QUIB_INSTALLED_DATA_FROM_BIN + relative;
        SDL_free(base);
        if (File_Exists(installed))
            return installed;
    }
    return std::string(QUIB_ASSETS_DIR) + "/" + relative;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file, background;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--background" && i + 1 < argc) {
            background = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            fputs(USAGE, stdout);
            printKeys(stdout);
            return 0;
        } else if (arg == "--version") {
            printf("quib-view %s\n", QUIB_VERSION);
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            fputs(USAGE, stderr);
            return 2;
        }
    }
    if (file.empty()) {
        fputs(USAGE, stderr);
        return 2;
    }

    Viewer viewer;
    const bool ok = viewer.Init(file, background, assetPath("Images/FontTexture.png"),
                                assetPath("Images/background.png"));
    if (ok)
        viewer.Run();
    // Window and context go before main returns, never from an exit handler.
    viewer.Dispose();
    // A file that never loaded is a failure, however the window was closed.
    return ok && viewer.Ever_Loaded() ? 0 : 1;
}
