// Entry of QuibOpenGL Game: start-up, the frame loop, shut-down.
#include <SDL.h>

#include "app/Game.h"

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

    bool quit = false;
    float waterTimer = 0.0f;

    if (InitGame() && LoadContent()) {
        while (!quit)
            RunFrame(quit, waterTimer);
    }
    ShutDown();
    return 0;
}
