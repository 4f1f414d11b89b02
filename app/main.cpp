// Entry of QuibOpenGL Game: start-up, the frame loop, shut-down.
//
//   quib-game [--from-desktop]
//
// --from-desktop (the desktop entry passes it) also shows a failed start-up
// in a message box, since nobody sees the console there.
#include <cstdio>
#include <memory>
#include <string>

#include <SDL.h>

#include "app/FailureBox.h"
#include "app/Game.h"
#include "render/PictureFile.h"

namespace {

const char* const USAGE =
    "usage: quib-game [--from-desktop]\n"
    "Walk Cider along the lake: Left / Right arrows walk, w / q walk faster /\n"
    "slower, b blinks, Escape quits.\n"
    "\n"
    "  --from-desktop  a failed start-up is also shown in a message box\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n";

// The desktop entry's StartupWMClass.
const char* const WINDOW_CLASS = "quib-game";
// The desktop entry's icon, in the game's working folder.
const char* const ICON_FILE = "Images/quib-game.png";
constexpr int ICON_MAX_SIDE = 512;

// The window's icon; a missing or broken icon file leaves the window
// without one and is not an error.
void loadWindowIcon()
{
    std::string why;
    SDL_RWops* stream = PictureFile::Open(ICON_FILE, why);
    SDL_Surface* icon = stream != nullptr
                            ? PictureFile::Decode(stream, ICON_FILE, ICON_MAX_SIDE, "icon", why)
                            : nullptr;
    gfx_window.setIcon(icon);
    SDL_FreeSurface(icon);
    SDL_ClearError();
}

} // namespace

int main(int argc, char* argv[])
{
    bool fromDesktop = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--from-desktop") {
            fromDesktop = true;
        } else if (arg == "--version") {
            printf("quib-game %s\n", QUIB_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else {
            fprintf(stderr, "quib-game: unknown argument %s\n%s", arg.c_str(), USAGE);
            return 2;
        }
    }

    // Started from the desktop: the console's text is kept for a message box.
    std::unique_ptr<FailureBox> failureBox;
    if (fromDesktop)
        failureBox = std::make_unique<FailureBox>();

    bool quit = false;
    float waterTimer = 0.0f;
    // The game ends with status 0 whatever happens, a lost display too.
    gfx_window.displayLostStatus = 0;
    gfx_window.windowClass = WINDOW_CLASS;

    bool started = InitGame();
    if (started) {
        loadWindowIcon();
        started = LoadContent();
    }
    if (started) {
        // Only a failed start-up goes into the box; what the running game
        // prints goes to the console alone and is not kept.
        failureBox.reset();
        while (!quit)
            RunFrame(quit, waterTimer);
    }
    ShutDown(failureBox.get());
    return 0;
}
