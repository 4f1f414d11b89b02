// Entry of QuibOpenGL Game: start-up, the frame loop, shut-down.
#include <SDL.h>

#include "app/Game.h"

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    bool quit = false;
    float waterTimer = 0.0f;
    // The game ends with status 0 whatever happens, a lost display too.
    gfx_window.displayLostStatus = 0;

    if (InitGame() && LoadContent()) {
        while (!quit)
            RunFrame(quit, waterTimer);
    }
    ShutDown();
    return 0;
}
